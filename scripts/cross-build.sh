#!/bin/sh
# Cross-builds the game, its tools and its tests for the handheld (MIPS32r2,
# little-endian) into build-cross/build: installs what is missing, builds the
# asset generators on the host (build/), makes the mipsel sysroot
# (build-cross/sysroot), then configures and builds with the toolchain file.
# The game is linked statically; the tools and tests run under qemu-mipsel.
# --arch armhf or --arch arm64 builds for the ARM handhelds instead, into
# build-ARCH/build with the sysroot build-ARCH/sysroot and libbulletml made
# by scripts/build-bulletml.sh (build-ARCH/bulletml).
#
#   scripts/cross-build.sh [--arch ARCH] [TARGET ...]    (default: everything)
#
# JOBS=N sets the parallel jobs.
set -e
cd "$(dirname "$0")/.."
arch=mipsel
case "$1" in
--arch) arch="$2"; shift 2 ;;
--arch=*) arch="${1#--arch=}"; shift ;;
esac
case "$arch" in
mipsel) top=build-cross toolchain=cmake/mipsel-linux-gnu.cmake triplet="" ;;
armhf) top=build-armhf toolchain=cmake/arm-linux-gnueabihf.cmake triplet=arm-linux-gnueabihf ;;
arm64) top=build-arm64 toolchain=cmake/aarch64-linux-gnu.cmake triplet=aarch64-linux-gnu ;;
*) echo "cross-build: unknown architecture '$arch' (mipsel, armhf or arm64)" >&2; exit 2 ;;
esac
./scripts/install-deps.sh --cross
jobs="${JOBS:-$(nproc)}"

# The generators run on the host, so the assets are the host's byte for byte.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target gen_images gen_sounds gen_music gen_icon gen_clrtbl gen_degtbl

./scripts/make-sysroot.sh --arch "$arch" "$top/sysroot"
# The ARM builds link libbulletml built from source without fused
# multiply-adds (Debian's arm64 archive has them), like the desktop's.
bulletml=""
if [ -n "$triplet" ]; then
    prefix="$(CXXFLAGS="-O2 -g" ./scripts/build-bulletml.sh --host "$triplet" --prefix "$(pwd)/$top/bulletml")"
    bulletml="-DBULLETML_ROOT=$prefix"
fi
cmake -S . -B "$top/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" $bulletml \
    -DVORTUXE_SYSROOT="$(pwd)/$top/sysroot" -DVORTUXE_HOST_TOOLS="$(pwd)/build" \
    -DVORTUXE_STATIC=ON -DVORTUXE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build "$top/build" -j"$jobs" --target "$@"
else
    cmake --build "$top/build" -j"$jobs"
fi
