# The common part of the musl builds' toolchain files (the console's and the
# ARM handhelds'): the compiler of scripts/console-toolchain.sh and the static
# libraries of scripts/console-libs.sh, both built from Debian's sources and
# cached under /var/cache/vortuxe. The toolchain file sets VORTUXE_MUSL_TARGET
# (the compiler's triplet), VORTUXE_MUSL_ARCH (the scripts' --arch),
# VORTUXE_MUSL_FLAGS (compiler flags of its own) and VORTUXE_QEMU (the
# emulator with its options), then includes this one.
#
# Without VORTUXE_CONSOLE_LIBS the libraries' script runs here: at once when
# its result is cached, otherwise it builds the toolchain and the libraries.
# Everything is linked statically: the tools and tests run under user-mode
# emulation without any sysroot.
set(CMAKE_SYSTEM_NAME Linux)

if(NOT VORTUXE_CONSOLE_LIBS)
  if(DEFINED ENV{VORTUXE_CONSOLE_LIBS})
    set(VORTUXE_CONSOLE_LIBS $ENV{VORTUXE_CONSOLE_LIBS})
  else()
    execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/console-libs.sh --arch ${VORTUXE_MUSL_ARCH}
      OUTPUT_VARIABLE VORTUXE_CONSOLE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE libs_rc)
    if(NOT libs_rc EQUAL 0)
      message(FATAL_ERROR "scripts/console-libs.sh --arch ${VORTUXE_MUSL_ARCH} failed")
    endif()
  endif()
endif()
# try_compile runs this file again in a fresh project: hand it the libraries.
set(ENV{VORTUXE_CONSOLE_LIBS} ${VORTUXE_CONSOLE_LIBS})
if(NOT EXISTS ${VORTUXE_CONSOLE_LIBS}/TOOLCHAIN)
  message(FATAL_ERROR "No ${VORTUXE_MUSL_ARCH} libraries at ${VORTUXE_CONSOLE_LIBS}: "
    "run scripts/console-libs.sh --arch ${VORTUXE_MUSL_ARCH}")
endif()
file(READ ${VORTUXE_CONSOLE_LIBS}/TOOLCHAIN VORTUXE_CONSOLE_TOOLCHAIN)
string(STRIP "${VORTUXE_CONSOLE_TOOLCHAIN}" VORTUXE_CONSOLE_TOOLCHAIN)

set(CMAKE_C_COMPILER ${VORTUXE_CONSOLE_TOOLCHAIN}/bin/${VORTUXE_MUSL_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${VORTUXE_CONSOLE_TOOLCHAIN}/bin/${VORTUXE_MUSL_TARGET}-g++)
set(CMAKE_STRIP ${VORTUXE_CONSOLE_TOOLCHAIN}/bin/${VORTUXE_MUSL_TARGET}-strip)
set(CMAKE_C_FLAGS_INIT "${VORTUXE_MUSL_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VORTUXE_MUSL_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Every program is static, on SDL with real ALSA and without PulseAudio or
# MIDI: no link-time stand-ins (see CMakeLists.txt).
set(VORTUXE_CONSOLE ON)

# Libraries, headers and package files come from the libraries' prefix
# (and the compiler's own sysroot), programs from the host.
set(CMAKE_FIND_ROOT_PATH ${VORTUXE_CONSOLE_LIBS} ${VORTUXE_CONSOLE_TOOLCHAIN}/sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} ${VORTUXE_CONSOLE_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test discovery and the tests themselves run under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTUXE_QEMU})
