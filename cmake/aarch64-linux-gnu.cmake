# Cross-build for 64-bit ARM handhelds (Cortex-A53/A35 class) with Debian's
# g++-aarch64-linux-gnu and a sysroot made by scripts/make-sysroot.sh
# --arch arm64 (ARMv8-A, Debian's baseline).
#
#   cmake -S . -B build-arm64/build -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         [-DVORTUXE_SYSROOT=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORTUXE_MULTIARCH aarch64-linux-gnu)
set(VORTUXE_DEBIAN_ARCH arm64)
set(VORTUXE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
