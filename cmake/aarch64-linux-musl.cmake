# Build for 64-bit ARM handhelds (Cortex-A53/A35 class): ARMv8-A on musl
# (see cmake/musl-static.cmake). The tools and tests run under qemu-aarch64.
#
#   cmake -S . -B build-arm64/build -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-musl.cmake \
#         [-DVORTUXE_CONSOLE_LIBS=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORTUXE_MUSL_TARGET aarch64-linux-musl)
set(VORTUXE_MUSL_ARCH arm64)
set(VORTUXE_MUSL_FLAGS "")
set(VORTUXE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake)
