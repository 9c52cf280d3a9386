#!/bin/sh
# Cross-builds the game, its tools and its tests for the handheld (MIPS32r2,
# little-endian) into build-cross/build: installs what is missing, builds the
# asset generators on the host (build/), makes the mipsel sysroot
# (build-cross/sysroot), then configures and builds with the toolchain file.
# The game is linked statically; the tools and tests run under qemu-mipsel.
#
#   scripts/cross-build.sh [TARGET ...]    (default: everything)
#
# JOBS=N sets the parallel jobs.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --cross
jobs="${JOBS:-$(nproc)}"

# The generators run on the host, so the assets are the host's byte for byte.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target gen_images gen_sounds gen_music gen_icon gen_clrtbl

./scripts/make-sysroot.sh build-cross/sysroot
cmake -S . -B build-cross/build -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
    -DVORTUXE_SYSROOT="$(pwd)/build-cross/sysroot" -DVORTUXE_HOST_TOOLS="$(pwd)/build" \
    -DVORTUXE_STATIC=ON -DVORTUXE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build build-cross/build -j"$jobs" --target "$@"
else
    cmake --build build-cross/build -j"$jobs"
fi
