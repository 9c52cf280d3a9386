# Cross-build for the handheld: MIPS32r2, little-endian, with Debian's
# g++-mipsel-linux-gnu and a sysroot made by scripts/make-sysroot.sh.
#
#   cmake -S . -B build-cross/build -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#         [-DVORTUXE_SYSROOT=DIR] [-DVORTUXE_HOST_TOOLS=build] [-DVORTUXE_STATIC=ON]
#
# The sysroot holds only the libraries: the C library and the C++ runtime
# development files are the cross toolchain's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

if(NOT VORTUXE_SYSROOT)
  if(DEFINED ENV{VORTUXE_SYSROOT})
    set(VORTUXE_SYSROOT $ENV{VORTUXE_SYSROOT})
  else()
    get_filename_component(VORTUXE_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-cross/sysroot ABSOLUTE)
  endif()
endif()
# try_compile runs this file again in a fresh project: hand it the sysroot.
set(ENV{VORTUXE_SYSROOT} ${VORTUXE_SYSROOT})
if(NOT EXISTS ${VORTUXE_SYSROOT}/usr/include/SDL/SDL.h)
  message(FATAL_ERROR "No mipsel sysroot at ${VORTUXE_SYSROOT}: run scripts/make-sysroot.sh")
endif()

set(VORTUXE_MULTIARCH mipsel-linux-gnu)
set(CMAKE_C_FLAGS_INIT "-march=mips32r2 -idirafter ${VORTUXE_SYSROOT}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "-march=mips32r2 -idirafter ${VORTUXE_SYSROOT}/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-L${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH} -L${VORTUXE_SYSROOT}/lib/${VORTUXE_MULTIARCH} -Wl,-rpath-link,${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH}:${VORTUXE_SYSROOT}/lib/${VORTUXE_MULTIARCH}:${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH}/pulseaudio")

# Libraries, headers and package files come from the sysroot, programs from the host.
set(CMAKE_FIND_ROOT_PATH ${VORTUXE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VORTUXE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH}/pkgconfig:${VORTUXE_SYSROOT}/usr/share/pkgconfig")

# Test discovery and the tests themselves run under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L ${VORTUXE_SYSROOT})
