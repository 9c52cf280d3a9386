#!/bin/sh
# Builds the console's game, tools and tests (MIPS32 release 1, soft float,
# musl, everything static) into build-cross/console: installs what is
# missing, builds the asset generators on the host (build/), the console
# toolchain and libraries when they are not cached yet
# (scripts/console-libs.sh), then configures and builds with
# cmake/mipsel-linux-musl.cmake. The tools and tests run under qemu-mipsel.
#
#   scripts/console-build.sh [TARGET ...]    (default: everything)
#
# JOBS=N sets the parallel jobs. The first run takes about 8 minutes on 15
# cores for the toolchain and libraries; later runs reuse them.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --cross
jobs="${JOBS:-$(nproc)}"

# The generators run on the host, so the assets are the host's byte for byte.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target gen_images gen_sounds gen_music gen_icon gen_clrtbl gen_degtbl

libs="$(JOBS="$jobs" ./scripts/console-libs.sh)"
cmake -S . -B build-cross/console -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-musl.cmake \
    -DVORTUXE_CONSOLE_LIBS="$libs" -DVORTUXE_HOST_TOOLS="$(pwd)/build" \
    -DVORTUXE_STATIC=ON -DVORTUXE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build build-cross/console -j"$jobs" --target "$@"
else
    cmake --build build-cross/console -j"$jobs"
fi
