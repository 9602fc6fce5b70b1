#!/bin/sh
# Installs what the reduction benchmark needs beyond the main build: Debian's meshoptimizer.
set -e
if ! dpkg -s libmeshoptimizer-dev >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y -qq libmeshoptimizer-dev || { $sudo apt-get update -qq && $sudo apt-get install -y -qq libmeshoptimizer-dev; }
fi
