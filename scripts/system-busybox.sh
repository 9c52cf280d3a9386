#!/bin/sh
# Builds busybox for the release 1 Malta boot of scripts/system-check.sh:
# Debian's busybox-static for mipsel needs release 2, which a 4Kc (the
# JZ4740 and JZ4725B class) does not run. Debian's busybox source, its
# default configuration, linked statically with the console's own musl
# toolchain (MIPS32 release 1, soft float: scripts/console-toolchain.sh).
#
#   scripts/system-busybox.sh          prints the folder holding bin/busybox
#
# Cached in $VORTUXE_CACHE/system/busybox-r1/VERSION-TOOLCHAIN
# (VORTUXE_CACHE defaults to /var/cache/vortuxe); the first build takes
# about a minute (JOBS=N, default 8).
set -e
cd "$(dirname "$0")/.."
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
jobs="${JOBS:-8}"
toolchain=$(./scripts/console-toolchain.sh)
src=$(./scripts/debian-source.sh busybox)
out="$cache/system/busybox-r1/$(basename "$(dirname "$src")")-$(basename "$toolchain")"
if [ -x "$out/bin/busybox" ]; then
    echo "$out"
    exit 0
fi
work="$out.work"
rm -rf "$work"
mkdir -p "$(dirname "$out")"
cp -a "$src" "$work"
log="$out.log"
build() { nice make -C "$work" CROSS_COMPILE="$toolchain/bin/mipsel-linux-musl-" "$@" >>"$log" 2>&1; }
: >"$log"
build defconfig
# Static; without the applets that need what musl lacks.
sed -i -e 's/^# CONFIG_STATIC is not set/CONFIG_STATIC=y/' \
    -e 's/^CONFIG_\(TC\|FEATURE_HAVE_RPC\|FEATURE_INETD_RPC\|SELINUX\|PAM\)=y/# CONFIG_\1 is not set/' \
    "$work/.config"
yes "" | build oldconfig
if ! build -j"$jobs" busybox; then
    tail -30 "$log" >&2
    echo "system-busybox: the build failed (log: $log)" >&2
    exit 1
fi
mkdir -p "$out/bin"
cp "$work/busybox" "$out/bin/"
rm -rf "$work"
echo "$out"
