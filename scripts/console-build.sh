#!/bin/sh
# Builds the game, tools and tests of a musl build, everything static:
# the console's (MIPS32 release 1, soft float) into build-cross/console, or
# with --arch armhf|arm64 the ARM handhelds' into build-ARCH/build. Installs
# what is missing, builds the asset generators on the host (build/), the
# toolchain and libraries when they are not cached yet
# (scripts/console-libs.sh --arch ARCH), then configures and builds with the
# target's toolchain file (cmake/mipsel-linux-musl.cmake,
# cmake/arm-linux-musleabihf.cmake, cmake/aarch64-linux-musl.cmake). The
# tools and tests run under qemu-mipsel, qemu-arm or qemu-aarch64.
#
#   scripts/console-build.sh [--arch ARCH] [TARGET ...]    (default: everything)
#
# JOBS=N sets the parallel jobs. The first run of each target takes about
# 8 minutes on 15 cores for the toolchain and libraries; later runs reuse them.
set -e
cd "$(dirname "$0")/.."
. ./scripts/common.sh
arch_option console-build "$@"
shift "$arch_args"
case "$arch" in
mipsel) build=build-cross/console toolchain=cmake/mipsel-linux-musl.cmake ;;
armhf) build=build-armhf/build toolchain=cmake/arm-linux-musleabihf.cmake ;;
arm64) build=build-arm64/build toolchain=cmake/aarch64-linux-musl.cmake ;;
esac
./scripts/install-deps.sh --cross
jobs="${JOBS:-$(nproc)}"

# The generators run on the host, so the assets are the host's byte for byte.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target gen_images gen_sounds gen_music gen_icon gen_clrtbl gen_degtbl

libs="$(JOBS="$jobs" ./scripts/console-libs.sh --arch "$arch")"
# A build folder configured by another toolchain file or for other
# libraries (and so another compiler) starts afresh.
if [ -f "$build/CMakeCache.txt" ] && { ! grep "^CMAKE_TOOLCHAIN_FILE:" "$build/CMakeCache.txt" | grep -q "$toolchain\$" ||
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(cat "$libs/TOOLCHAIN")/bin/" "$build/CMakeCache.txt"; }; then
    rm -rf "$build"
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVORTUXE_CONSOLE_LIBS="$libs" -DVORTUXE_HOST_TOOLS="$(pwd)/build" \
    -DVORTUXE_STATIC=ON -DVORTUXE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$jobs" --target "$@"
else
    cmake --build "$build" -j"$jobs"
fi
