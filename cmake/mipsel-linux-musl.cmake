# Console build: MIPS32 release 1, soft float, little-endian, on musl (see
# cmake/musl-static.cmake). One executable for every Ingenic console, those
# without an FPU too; the tools and tests run under qemu-mipsel as a
# release 1 core without an FPU (-cpu 4Kc).
#
#   cmake -S . -B build-cross/console -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-musl.cmake \
#         [-DVORTUXE_CONSOLE_LIBS=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
set(CMAKE_SYSTEM_PROCESSOR mips)
set(VORTUXE_MUSL_TARGET mipsel-linux-musl)
set(VORTUXE_MUSL_ARCH mipsel)
# The compiler's defaults are the target's: -march=mips32 -msoft-float.
set(VORTUXE_MUSL_FLAGS "-march=mips32 -msoft-float")
set(VORTUXE_QEMU qemu-mipsel -cpu 4Kc)
include(${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake)
