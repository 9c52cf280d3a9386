#!/bin/sh
# Installs the Debian packages that building, playing and testing need,
# skipping what is already there. With --cross, also what the handheld's
# cross-build, its package and its emulation need.
set -e
PKGS="cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libbulletml-dev
libpugixml-dev libpng-dev libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick python3
clang libclang-rt-dev desktop-file-utils dpkg-dev"
[ "$1" = --cross ] && PKGS="$PKGS g++-mipsel-linux-gnu qemu-user squashfs-tools"
missing=""
for p in $PKGS; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
