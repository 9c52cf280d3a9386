#!/bin/sh
# Builds a MIPS32 release 1 kernel for the emulated Malta board of
# scripts/system-check.sh: Debian's own kernels for mipsel need release 2,
# while the JZ4740 and JZ4725B consoles (a 4Kc under QEMU) are release 1.
# The source is Debian's linux-source package; the configuration is
# malta_defconfig switched to CPU_MIPS32_R1 with every driver the check uses
# built in (no modules, no initramfs tools needed).
#
#   scripts/system-kernel.sh          prints the kernel's path
#
# The kernel is cached in $VORTUXE_CACHE/system/kernel-r1/VERSION-CONFIG
# (VORTUXE_CACHE defaults to /var/cache/vortuxe), keyed by the source's
# version and a hash of the configuration below; the first build takes
# about 5 minutes on 8 cores (JOBS=N, default 8).
set -e
cd "$(dirname "$0")/.."
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
jobs="${JOBS:-8}"

# Options set on top of malta_defconfig: the release 1 core, the console of
# a framebuffer, the PC keyboard, the two sound cards with ALSA and its OSS
# emulation, loop-mounted SquashFS (the OPK), the initramfs and devtmpfs.
OPTIONS="
CPU_MIPS32_R1=y
CPU_MIPS32_R2=n
PCI=y
FB=y
FB_CIRRUS=y
FRAMEBUFFER_CONSOLE=y
VT=y
VT_CONSOLE=y
INPUT_EVDEV=y
SERIO_I8042=y
KEYBOARD_ATKBD=y
SOUND=y
SND=y
SND_PCI=y
SND_ENS1370=y
SND_INTEL8X0=y
SND_PCM_OSS=y
SND_OSSEMUL=y
BLK_DEV_LOOP=y
SQUASHFS=y
SQUASHFS_ZLIB=y
BLK_DEV_INITRD=y
RD_GZIP=y
DEVTMPFS=y
DEVTMPFS_MOUNT=y
TMPFS=y
UNIX=y
MODULES=n
"

src=$(sh scripts/debian-binary.sh amd64 linux-source-6.1)
version=$(basename "$(dirname "$src")")
key=$(echo "$OPTIONS" | sha256sum | cut -c1-12)
out="$cache/system/kernel-r1/$version-$key"
if [ -f "$out/vmlinux" ]; then
    echo "$out/vmlinux"
    exit 0
fi

work="$cache/system/kernel-r1/work-$version-$key"
rm -rf "$work"
mkdir -p "$work"
log() { echo "system-kernel: $*" >&2; }
log "building $version ($key) in $work"
tar -xf "$src"/usr/src/linux-source-*.tar.xz -C "$work"
tree=$(echo "$work"/linux-source-*)
make_k() { nice make -C "$tree" ARCH=mips CROSS_COMPILE=mipsel-linux-gnu- "$@"; }
make_k malta_defconfig >"$work/config.log" 2>&1
for o in $OPTIONS; do
    name=${o%%=*}
    case ${o#*=} in
    y) "$tree/scripts/config" --file "$tree/.config" --enable "$name" ;;
    n) "$tree/scripts/config" --file "$tree/.config" --disable "$name" ;;
    esac
done
make_k olddefconfig >>"$work/config.log" 2>&1
# Every option must have held: olddefconfig drops what a dependency refuses.
for o in $OPTIONS; do
    name=${o%%=*}
    case ${o#*=} in
    y) grep -qx "CONFIG_$name=y" "$tree/.config" ;;
    n) ! grep -q "^CONFIG_$name=" "$tree/.config" ;;
    esac || { log "CONFIG_$name did not stay ${o#*=}"; exit 1; }
done
if ! make_k -j"$jobs" vmlinux >"$work/build.log" 2>&1; then
    tail -30 "$work/build.log" >&2
    log "the build failed (log: $work/build.log)"
    exit 1
fi
mkdir -p "$out"
cp "$tree/vmlinux" "$tree/.config" "$out/"
rm -rf "$work"
echo "$out/vmlinux"
