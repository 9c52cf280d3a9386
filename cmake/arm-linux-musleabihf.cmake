# Build for 32-bit ARM handhelds (Cortex-A7 class): ARMv7-A, VFPv3-D16,
# Thumb-2, hard float, on musl (see cmake/musl-static.cmake), the
# compiler's defaults. The tools and tests run under qemu-arm.
#
#   cmake -S . -B build-armhf/build -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-musleabihf.cmake \
#         [-DVORTUXE_CONSOLE_LIBS=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VORTUXE_MUSL_TARGET arm-linux-musleabihf)
set(VORTUXE_MUSL_ARCH armhf)
# GCC notes that 7.1 changed how some records are passed; nothing here
# mixes code from compilers that old.
set(VORTUXE_MUSL_FLAGS -Wno-psabi)
set(VORTUXE_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake)
