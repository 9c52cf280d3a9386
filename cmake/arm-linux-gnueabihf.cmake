# Cross-build for 32-bit ARM handhelds (Cortex-A7 class, hard float) with
# Debian's g++-arm-linux-gnueabihf and a sysroot made by
# scripts/make-sysroot.sh --arch armhf. Debian's armhf baseline (ARMv7-A,
# VFPv3-D16, Thumb-2) runs on every such device.
#
#   cmake -S . -B build-armhf/build -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake \
#         [-DVORTUXE_SYSROOT=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VORTUXE_MULTIARCH arm-linux-gnueabihf)
set(VORTUXE_DEBIAN_ARCH armhf)
set(VORTUXE_QEMU qemu-arm)
# GCC notes that 7.1 changed how some records are passed; nothing here
# mixes code from compilers that old.
set(VORTUXE_CROSS_FLAGS -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
