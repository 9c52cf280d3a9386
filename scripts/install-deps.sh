#!/bin/sh
# Installs the Debian packages that building, playing and testing need
# (scripts/debian-packages.txt), skipping what is already there. With
# --cross, also what the handheld's cross-build, its package and its
# emulation need.
set -e
LIST="$(dirname "$0")/debian-packages.txt"
if [ "$1" = --cross ]; then
    PKGS=$(sed -e 's/#.*//' -e 's/[[:space:]]cross[[:space:]]*$//' "$LIST")
else
    PKGS=$(sed -e 's/#.*//' -e '/[[:space:]]cross[[:space:]]*$/d' "$LIST")
fi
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
