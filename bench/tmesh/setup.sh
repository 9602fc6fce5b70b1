#!/bin/sh
# Installs what the TMesh benchmark needs beyond the main build: Debian's CGAL.
set -e
if ! dpkg -s libcgal-dev >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y -qq libcgal-dev || { $sudo apt-get update -qq && $sudo apt-get install -y -qq libcgal-dev; }
fi
