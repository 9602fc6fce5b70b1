#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#     bash scripts/setup.sh          what building and running need (the program, the example,
#                                    scripts/render.sh)
#     bash scripts/setup.sh tests    that and what the tests need (GoogleTest, clang for the fuzz
#                                    targets, an X server and its tools for the screen tests:
#                                    Xvfb, xdotool, xwd); scripts/run-tests.sh runs this
set -euo pipefail
packages=(cmake g++ make libsqlite3-dev libfreetype-dev libpng-dev libx11-dev fonts-dejavu-core libegl-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri python3 python3-ezdxf python3-matplotlib python3-pil)
case "${1:-}" in
  "") ;;
  tests) packages+=(libgtest-dev libgmock-dev clang libclang-rt-14-dev xvfb xdotool x11-apps) ;;
  *) echo "usage: bash scripts/setup.sh [tests]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "setup: need root to install ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
