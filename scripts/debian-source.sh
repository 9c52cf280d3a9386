#!/bin/sh
# Fetches Debian source packages into the console build's cache: apt runs
# with a private state whose only sources are deb-src entries for the host's
# own suite (its updates and security suites too), so nothing on the host
# changes and the sources match the binaries Debian ships for this release.
#
#   scripts/debian-source.sh PACKAGE[=VERSION] ...
#
# Each source package is unpacked once, with Debian's patches applied, into
# $VORTUXE_CACHE/src/PACKAGE_VERSION (VORTUXE_CACHE defaults to
# /var/cache/vortuxe); the folder of each is printed, one a line. A package
# whose newest version cannot be fetched from the mirror is pinned with
# =VERSION.
set -e
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
apt="$cache/apt-src"
. "$(dirname "$0")/common.sh"
mkdir -p "$cache/src"
# One fetch at a time: builds of several targets start together.
exec 8>"$cache/.debian-source.lock"
flock 8
private_apt_debian_src "$apt"
export APT_CONFIG="$apt/apt.conf"
# The lists are read again once a day at most.
if [ -z "$(find "$apt/lists" -name '*Sources*' -mtime -1 2>/dev/null)" ]; then
    apt-get -q update >"$apt/update.log" 2>&1 || { cat "$apt/update.log" >&2; exit 1; }
fi

for want in "$@"; do
    name="${want%%=*}"
    version=""
    [ "$name" != "$want" ] && version="${want#*=}"
    if [ -z "$version" ]; then
        version="$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -V | tail -1)"
        [ -n "$version" ] || { echo "debian-source: no source package $name" >&2; exit 1; }
    fi
    dir="$cache/src/${name}_$(echo "$version" | tr ':' '_')"
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        (cd "$dir" && apt-get -q source --download-only "$name=$version" >fetch.log 2>&1) ||
            { cat "$dir/fetch.log" >&2; exit 1; }
        (cd "$dir" && dpkg-source --no-check -x ./*.dsc tree >extract.log 2>&1) ||
            { cat "$dir/extract.log" >&2; exit 1; }
        touch "$dir/.done"
    fi
    echo "$dir/tree"
done
