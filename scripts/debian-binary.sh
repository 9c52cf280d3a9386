#!/bin/sh
# Fetches Debian binary packages of another architecture (kernels, busybox,
# ALSA's data for the emulated machines of scripts/system-check.sh) and
# unpacks each once: apt runs with a private state whose only sources are
# the host's own suite, its updates and security suites for ARCH, so nothing
# on the host changes.
#
#   scripts/debian-binary.sh ARCH PACKAGE ...
#
# Each package's newest version is unpacked with dpkg-deb -x into
# $VORTUXE_CACHE/system/ARCH/PACKAGE_VERSION (VORTUXE_CACHE defaults to
# /var/cache/vortuxe); the folder of each is printed, one a line. A package
# given by a metapackage's name (linux-image-arm64) is followed to the
# kernel package it depends on.
set -e
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
arch="$1"
shift
apt="$cache/system/apt-$arch"
. "$(dirname "$0")/common.sh"
private_apt_debian "$apt" deb "$arch" \
    "APT::Architecture \"$arch\";" "APT::Architectures { \"$arch\"; };"
export APT_CONFIG="$apt/apt.conf"
# The lists are read again once a day at most.
if [ -z "$(find "$apt/lists" -name '*Packages*' -mtime -1 2>/dev/null)" ]; then
    apt-get -q update >"$apt/update.log" 2>&1 || { cat "$apt/update.log" >&2; exit 1; }
fi

for want in "$@"; do
    name=$want
    # A kernel metapackage stands for the image it depends on.
    case "$name" in
    linux-image-[0-9]*.*) ;;
    linux-image-*)
        name=$(apt-cache depends "$name" | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -1)
        [ -n "$name" ] || { echo "debian-binary: no kernel behind $want" >&2; exit 1; }
        ;;
    esac
    version="$(apt-cache show "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)"
    [ -n "$version" ] || { echo "debian-binary: no package $name for $arch" >&2; exit 1; }
    dir="$cache/system/$arch/${name}_$(echo "$version" | tr ':' '_')"
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir"
        mkdir -p "$dir/deb"
        (cd "$dir/deb" && apt-get -q download "$name=$version" >../fetch.log 2>&1) ||
            { cat "$dir/fetch.log" >&2; exit 1; }
        dpkg-deb -x "$dir"/deb/*.deb "$dir/tree"
        rm -rf "$dir/deb"
        touch "$dir/.done"
    fi
    # A kernel's modules get their dependency lists once, here, before the
    # machines that load them boot in parallel.
    for mods in "$dir"/tree/lib/modules/*/; do
        [ -d "$mods" ] && [ ! -f "$mods/.depmod" ] || continue
        depmod -b "$dir/tree" "$(basename "$mods")"
        touch "$mods/.depmod"
    done
    echo "$dir/tree"
done
