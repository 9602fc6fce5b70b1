#!/bin/sh
# Installs what the TIN benchmark needs beyond the main build: Debian's CGAL.
set -e
if ! dpkg -s libcgal-dev >/dev/null 2>&1; then
    apt-get install -y libcgal-dev
fi
