# Cross-build for the handheld: MIPS32r2, little-endian, with Debian's
# g++-mipsel-linux-gnu and a sysroot made by scripts/make-sysroot.sh
# (default build-cross/sysroot).
#
#   cmake -S . -B build-cross/build -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#         [-DVORTUXE_SYSROOT=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
set(CMAKE_SYSTEM_PROCESSOR mips)
set(VORTUXE_MULTIARCH mipsel-linux-gnu)
set(VORTUXE_DEBIAN_ARCH mipsel)
set(VORTUXE_QEMU qemu-mipsel)
set(VORTUXE_CROSS_FLAGS -march=mips32r2)
if(NOT VORTUXE_SYSROOT AND NOT DEFINED ENV{VORTUXE_SYSROOT})
  get_filename_component(VORTUXE_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-cross/sysroot ABSOLUTE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
