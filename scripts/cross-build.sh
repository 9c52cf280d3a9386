#!/bin/sh
# Cross-builds the game, its tools and its tests for the handheld (MIPS32r2,
# little-endian) into build-cross/build: installs what is missing, builds the
# asset generators on the host (build/), makes the mipsel sysroot
# (build-cross/sysroot), then configures and builds with the toolchain file.
# The game is linked statically; the tools and tests run under qemu-mipsel.
# --arch armhf or --arch arm64 builds for the ARM handhelds instead: their
# musl build, into build-ARCH/build (scripts/console-build.sh --arch ARCH).
#
#   scripts/cross-build.sh [--arch ARCH] [TARGET ...]    (default: everything)
#
# JOBS=N sets the parallel jobs.
set -e
cd "$(dirname "$0")/.."
. ./scripts/common.sh
arch_option cross-build "$@"
shift "$arch_args"
[ "$arch" = mipsel ] || exec ./scripts/console-build.sh --arch "$arch" "$@"
top=build-cross toolchain=cmake/mipsel-linux-gnu.cmake
./scripts/install-deps.sh --cross
jobs="${JOBS:-$(nproc)}"

# The generators run on the host, so the assets are the host's byte for byte.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target gen_images gen_sounds gen_music gen_icon gen_clrtbl gen_degtbl

./scripts/make-sysroot.sh --arch "$arch" "$top/sysroot"
cmake -S . -B "$top/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVORTUXE_SYSROOT="$(pwd)/$top/sysroot" -DVORTUXE_HOST_TOOLS="$(pwd)/build" \
    -DVORTUXE_STATIC=ON -DVORTUXE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build "$top/build" -j"$jobs" --target "$@"
else
    cmake --build "$top/build" -j"$jobs"
fi
