# The common part of the toolchain files for Debian's cross compilers: the one for
# VORTUXE_MULTIARCH, a sysroot made by scripts/make-sysroot.sh --arch
# VORTUXE_DEBIAN_ARCH (default build-ARCH/sysroot), the tests run under
# VORTUXE_QEMU. The toolchain file sets those three (and VORTUXE_CROSS_FLAGS,
# compiler flags of its own) and includes this one. The linker keeps the
# stack of the static game non-executable: libmad's ARM assembly lacks the
# note that says so.
#
# The sysroot holds only the libraries: the C library and the C++ runtime
# development files are the cross toolchain's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VORTUXE_MULTIARCH}-gcc)
set(CMAKE_CXX_COMPILER ${VORTUXE_MULTIARCH}-g++)

if(NOT VORTUXE_SYSROOT)
  if(DEFINED ENV{VORTUXE_SYSROOT})
    set(VORTUXE_SYSROOT $ENV{VORTUXE_SYSROOT})
  else()
    get_filename_component(VORTUXE_SYSROOT
      ${CMAKE_CURRENT_LIST_DIR}/../build-${VORTUXE_DEBIAN_ARCH}/sysroot ABSOLUTE)
  endif()
endif()
# try_compile runs the toolchain file again in a fresh project: hand it the sysroot.
set(ENV{VORTUXE_SYSROOT} ${VORTUXE_SYSROOT})
if(NOT EXISTS ${VORTUXE_SYSROOT}/usr/include/SDL/SDL.h)
  message(FATAL_ERROR "No ${VORTUXE_DEBIAN_ARCH} sysroot at ${VORTUXE_SYSROOT}: "
    "run scripts/make-sysroot.sh --arch ${VORTUXE_DEBIAN_ARCH}")
endif()

set(CMAKE_C_FLAGS_INIT "-idirafter ${VORTUXE_SYSROOT}/usr/include ${VORTUXE_CROSS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-idirafter ${VORTUXE_SYSROOT}/usr/include ${VORTUXE_CROSS_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,-z,noexecstack -L${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH} -L${VORTUXE_SYSROOT}/lib/${VORTUXE_MULTIARCH} -Wl,-rpath-link,${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH}:${VORTUXE_SYSROOT}/lib/${VORTUXE_MULTIARCH}:${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH}/pulseaudio")

# Libraries, headers and package files come from the sysroot, programs from the host.
set(CMAKE_FIND_ROOT_PATH ${VORTUXE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VORTUXE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${VORTUXE_SYSROOT}/usr/lib/${VORTUXE_MULTIARCH}/pkgconfig:${VORTUXE_SYSROOT}/usr/share/pkgconfig")

# Test discovery and the tests themselves run under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTUXE_QEMU} -L ${VORTUXE_SYSROOT})
