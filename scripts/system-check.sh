#!/bin/bash
# Boots the packages in whole emulated machines, as the devices run them,
# and plays each as a player would (scripts/system/boot.py): the console's
# OPK on a Malta board (a 24Kc with Debian's kernel: ALSA on an ES1370, the
# OSS fallback, an AC97 codec unmuted as a firmware does, a 640 x 480
# framebuffer; a 4Kc with a release 1 kernel built from Debian's source by
# scripts/system-kernel.sh), the ARM packages through their Vortuxe.sh on
# QEMU's virt boards with Debian's kernels (DRM's framebuffer over
# virtio-gpu, a virtio keyboard, USB sound).
# Each boot checks the title, a stage started and the ship moved by held
# keys, the paused screen against the game's own F12 picture, music and
# effects in the captured sound, the saved replay (verified on the host)
# and a normal quit (QUIT in the pause menu, exit status 0).
#
#   scripts/system-check.sh [BOOT ...]    (default: every boot)
#
# Needs the packages (scripts/package-opk.sh, package-arm.sh: built by
# scripts/cross-check.sh) and the host's build/vortuxe-sim. Kernels and
# busybox come from Debian (scripts/debian-binary.sh) and are cached in
# /var/cache/vortuxe/system/. The boots run in parallel; each one's
# screenshots, sound and logs stay in build-cross/system/BOOT/. Prints one
# line a check and "system-check: N passed, N failed"; exits non-zero on any
# failure.
set -u
cd "$(dirname "$0")/.." || exit 2
SRC=$(pwd)
BOOTS=("$@")
[ ${#BOOTS[@]} -gt 0 ] || BOOTS=(malta-24kc malta-oss malta-ac97 malta-640 malta-4kc arm64 armhf)
OUT=$SRC/build-cross/system
passed=0
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# ---- what the machines boot ----------------------------------------------------

# The release 1 kernel and busybox may take minutes the first time: they
# build while the other machines run.
KERNEL_LOG=$(mktemp /tmp/vortuxe-system-kernel-XXXXXX)
BUSYBOX_LOG=$(mktemp /tmp/vortuxe-system-busybox-XXXXXX)
trap 'rm -f "$KERNEL_LOG" "$BUSYBOX_LOG"' EXIT
(./scripts/system-busybox.sh >"$BUSYBOX_LOG" 2>&1 && ./scripts/system-kernel.sh >"$KERNEL_LOG" 2>&1) &
kernel_job=$!
# The build and every process under it: make's children outlive a killed
# subshell.
kill_tree() {
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do kill_tree "$child"; done
    kill "$1" 2>/dev/null
}

fetch() {  # fetch VAR ARCH PACKAGE: VAR is the unpacked package's folder
    local dir
    dir=$(./scripts/debian-binary.sh "$2" "$3") || { fail "cannot fetch $3 for $2"; return 1; }
    printf -v "$1" %s "$dir"
    export "${1?}"
}
fetch MALTA_KERNEL_TREE mipsel linux-image-4kc-malta &&
    MALTA_KERNEL=$(echo "$MALTA_KERNEL_TREE"/boot/vmlinuz-*)
fetch ARM64_KERNEL_TREE arm64 linux-image-arm64 && ARM64_KERNEL=$(echo "$ARM64_KERNEL_TREE"/boot/vmlinuz-*)
fetch ARMHF_KERNEL_TREE armhf linux-image-armmp-lpae && ARMHF_KERNEL=$(echo "$ARMHF_KERNEL_TREE"/boot/vmlinuz-*)
fetch BUSYBOX_MIPSEL mipsel busybox-static
fetch BUSYBOX_ARM64 arm64 busybox-static
fetch BUSYBOX_ARMHF armhf busybox-static
fetch ALSA_DATA mipsel libasound2-data
# Debian's amixer and what it loads, to unmute the AC97 codec.
fetch AMIXER mipsel alsa-utils
fetch LIBASOUND mipsel libasound2
fetch LIBC mipsel libc6
export MALTA_KERNEL ARM64_KERNEL ARMHF_KERNEL
export OPK=$SRC/build-cross/vortuxe.opk ZIP_ARM64=$SRC/build-arm64/vortuxe-arm64.zip \
    ZIP_ARMHF=$SRC/build-armhf/vortuxe-armhf.zip
export SIM=$SRC/build/vortuxe-sim DATA=$SRC/build/data
for f in "$OPK" "$ZIP_ARM64" "$ZIP_ARMHF" "$SIM"; do
    [ -f "$f" ] || fail "$f is missing: build it first (scripts/cross-check.sh builds the packages)"
done
if [ "$failed" -gt 0 ]; then
    kill_tree "$kernel_job"
    echo "system-check: $passed passed, $failed failed"
    exit 1
fi

# ---- the boots, in parallel ---------------------------------------------------

rm -rf "$OUT"
mkdir -p "$OUT"
start=$(date +%s)
for b in "${BOOTS[@]}"; do
    mkdir -p "$OUT/$b"
    if [ "$b" = malta-4kc ]; then
        (
            while kill -0 "$kernel_job" 2>/dev/null; do sleep 1; done
            if [ -f "$(tail -1 "$KERNEL_LOG")" ] && [ -d "$(tail -1 "$BUSYBOX_LOG")" ]; then
                R1_KERNEL=$(tail -1 "$KERNEL_LOG") BUSYBOX_R1=$(tail -1 "$BUSYBOX_LOG") \
                    nice python3 scripts/system/boot.py "$b" "$OUT/$b"
            else
                cat "$BUSYBOX_LOG" "$KERNEL_LOG"
                echo "FAIL $b: the release 1 kernel or busybox did not build"
            fi
        ) >"$OUT/$b/result" 2>&1 &
    else
        nice python3 scripts/system/boot.py "$b" "$OUT/$b" >"$OUT/$b/result" 2>&1 &
    fi
done
wait

for b in "${BOOTS[@]}"; do
    echo "== $b"
    cat "$OUT/$b/result"
    passed=$((passed + $(grep -c '^ok ' "$OUT/$b/result")))
    failed=$((failed + $(grep -c '^FAIL ' "$OUT/$b/result")))
    grep -q '^info ' "$OUT/$b/result" || fail "$b did not finish"
done
echo "every boot in $(($(date +%s) - start)) s"
echo "system-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
