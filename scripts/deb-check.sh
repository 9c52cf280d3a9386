#!/bin/bash
# Builds the Debian package and checks it on this machine, as root: apt-get
# installs it with its dependencies, "vortuxe" started from another folder
# plays up to the title, and removing the package takes every file it
# installed. CI runs it; it changes the system, so the test suite only
# inspects the package (tests/e2e_install.sh).
#
# usage: scripts/deb-check.sh [BUILD_DIR]       (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "deb-check: run as root (it installs and removes the package)" >&2
    exit 2
fi
if dpkg -s vortuxe >/dev/null 2>&1; then
    echo "deb-check: a vortuxe package is installed already; remove it first" >&2
    exit 2
fi

TMP=$(mktemp -d /tmp/vortuxe-deb-XXXXXX)
. tests/e2elib.sh
trap 'dpkg -s vortuxe >/dev/null 2>&1 && apt-get purge -y vortuxe >/dev/null 2>&1; cleanup' EXIT

(cd "$TMP" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$TMP/deb") >"$TMP/cpack.log" 2>&1 ||
    { cat "$TMP/cpack.log"; exit 1; }
DEB=$(ls "$TMP"/deb/vortuxe_*_"$(dpkg --print-architecture)".deb)
echo "package: $(basename "$DEB")"

DEBIAN_FRONTEND=noninteractive apt-get install -y "$DEB" >"$TMP/apt.log" 2>&1 ||
    { cat "$TMP/apt.log"; exit 1; }
dpkg -L vortuxe | while read -r f; do [ -f "$f" ] && echo "$f"; done >"$TMP/files.txt"
echo "installed $(wc -l <"$TMP/files.txt") files"

mkdir -p "$TMP/elsewhere" "$TMP/home"
cd "$TMP/elsewhere"
version=$(vortuxe --version)
echo "vortuxe --version: $version"
HOME=$TMP/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy vortuxe >"$TMP/game.log" 2>&1 &
GPID=$!
if ! wait_for_file "$TMP/home/.vortuxe/vortuxe.prf" "$GPID"; then
    echo "deb-check: the installed game did not reach its title" >&2
    cat "$TMP/game.log" >&2
    exit 1
fi
kill "$GPID"
wait "$GPID" 2>/dev/null || true
GPID=
echo "the installed game reached its title from $TMP/elsewhere"
cd /

DEBIAN_FRONTEND=noninteractive apt-get remove -y vortuxe >"$TMP/apt.log" 2>&1 ||
    { cat "$TMP/apt.log"; exit 1; }
left=0
while read -r f; do
    if [ -e "$f" ]; then
        echo "deb-check: left after removal: $f" >&2
        left=$((left + 1))
    fi
done <"$TMP/files.txt"
[ -e /usr/share/vortuxe ] && { echo "deb-check: /usr/share/vortuxe is left" >&2; left=$((left + 1)); }
[ "$left" -eq 0 ] || exit 1
echo "deb-check passed: installed, played, removed without a trace"
