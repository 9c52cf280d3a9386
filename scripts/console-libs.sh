#!/bin/sh
# Builds the static libraries of the musl builds (the console's, and the ARM
# handhelds' with --arch armhf|arm64) with their own compiler
# (scripts/console-toolchain.sh --arch ARCH, built first when missing), each from
# its Debian source package: zlib, libpng, libmikmod, alsa-lib, SDL 1.2 (the
# framebuffer and dummy video, ALSA tried before OSS, evdev and keyboard
# input), SDL_mixer (MOD and WAV only), pugixml, googletest for the tests,
# and libbulletml through scripts/build-bulletml.sh.
#
#   scripts/console-libs.sh [--arch ARCH]    prints the libraries' prefix
#
# See scripts/console-toolchain.sh for a console build. The result is cached
# in $VORTUXE_CACHE/console-libs/ (default /var/cache/vortuxe), keyed by the
# toolchain (and so the target), the source versions and the flags below;
# the prefix's SOURCES lists every source package built into it, with
# TOOLCHAIN naming the compiler's prefix. The first run takes
# about two minutes after the toolchain. JOBS=N sets the parallel jobs.
set -e
cd "$(dirname "$0")/.."
. ./scripts/common.sh
src="$(pwd)"
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
jobs="${JOBS:-8}"
arch_option console-libs "$@"
shift "$arch_args"
# Autoconf's older config.sub files know no *-musl systems: the libraries
# are configured for the GNU name (HOST) and built with the musl compiler.
# alsa-lib does without floating point on the soft-float console.
case "$arch" in
mipsel) TARGET=mipsel-linux-musl HOST=mipsel-linux-gnu ALSA_FLOAT=--with-softfloat ;;
armhf) TARGET=arm-linux-musleabihf HOST=arm-linux-gnueabihf ALSA_FLOAT="" ;;
arm64) TARGET=aarch64-linux-musl HOST=aarch64-linux-gnu ALSA_FLOAT="" ;;
esac
RECIPE=2
CFLAGS="-O2 -ffp-contract=off"
SOURCES="$PINNED_SOURCES libmikmod alsa-lib libsdl1.2
sdl-mixer1.2 pugixml googletest"
ALSA_FLAGS="--with-pcm-plugins=all --with-configdir=/usr/share/alsa $ALSA_FLOAT
--disable-python --without-versioned --disable-ucm --disable-topology --disable-alisp
--disable-aload --without-debug"
SDL_FLAGS="--enable-video-fbcon --enable-video-dummy --enable-input-events
--disable-input-tslib --enable-alsa --disable-alsa-shared --enable-oss --disable-pulseaudio
--disable-esd --disable-arts --disable-nas --disable-diskaudio --enable-dummyaudio
--disable-video-x11 --disable-video-dga --disable-video-directfb --disable-video-svga
--disable-video-ggi --disable-video-aalib --disable-video-caca --disable-video-opengl
--disable-video-ps3 --disable-video-vgl --disable-video-wscons --disable-cdrom
--disable-sdl-dlopen --disable-loadso --disable-nasm --disable-mmx --disable-3dnow
--disable-sse --disable-sse2 --disable-altivec --disable-rpath --enable-pthreads"
MIXER_FLAGS="--enable-music-mod --disable-music-mod-shared --disable-music-mod-modplug
--enable-music-wave --disable-music-cmd --disable-music-midi --disable-music-ogg
--disable-music-flac --disable-music-mp3 --disable-smpegtest"
MIKMOD_FLAGS="--disable-alldrv --disable-dl --disable-threads --disable-hqmixer"

log() { echo "console-libs: $*" >&2; }

toolchain="$(./scripts/console-toolchain.sh --arch "$arch")"
dirs="$(./scripts/debian-source.sh $SOURCES)"
srcdir() { echo "$dirs" | grep "/src/$1_"; } # srcdir PACKAGE: its unpacked tree
key="recipe $RECIPE; $(basename "$toolchain"); $(echo "$dirs" | sed 's|.*/src/||; s|/tree$||' | tr '\n' ' ');
$CFLAGS; $ALSA_FLAGS; $SDL_FLAGS; $MIXER_FLAGS; $MIKMOD_FLAGS"
hash="$(echo "$key" | sha1sum | cut -c1-12)"
prefix="$cache/console-libs/$hash"

PATH="$prefix/bin:$toolchain/bin:$PATH"
CC="$TARGET-gcc"
CXX="$TARGET-g++"
AR="$TARGET-ar"
RANLIB="$TARGET-ranlib"
CXXFLAGS="$CFLAGS"

# libbulletml with the project's own builder, which keeps its own cache and
# installs into the prefix only what changed.
bulletml() {
    if [ -x scripts/build-bulletml.sh ]; then
        CXX="$CXX" AR="$AR" RANLIB="$RANLIB" CXXFLAGS="$CXXFLAGS" \
            ./scripts/build-bulletml.sh --host "$TARGET" --prefix "$prefix" >/dev/null
    else
        log "no scripts/build-bulletml.sh: libbulletml left out"
    fi
}

# autoconf LIB FLAGS: configure, build and install one autoconf library.
autoconf_lib() {
    cp -a "$(srcdir "$1")" "$work/$1"
    # Debian's current config.sub and config.guess, as its own builds take
    # them: SDL's and SDL_mixer's know no aarch64.
    find "$work/$1" -name config.sub -exec cp /usr/share/misc/config.sub {} \;
    find "$work/$1" -name config.guess -exec cp /usr/share/misc/config.guess {} \;
    # shellcheck disable=SC2086
    step "$1-configure" sh -c "cd '$work/$1' && ./configure --host=$HOST --prefix='$prefix' \\
        --enable-static --disable-shared $(echo $2)"
    step "$1" make -C "$work/$1" -j"$jobs"
    step "$1-install" make -C "$work/$1" install
}

build_libs() {
    log "building into $prefix"
    work="$cache/work/libs-$hash"
    rm -rf "$prefix" "$work"
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$work"
    echo "$key" > "$prefix/KEY"
    echo "$toolchain" > "$prefix/TOOLCHAIN"

    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
    PKG_CONFIG_PATH=""
    export PATH CC CXX AR RANLIB CFLAGS PKG_CONFIG_LIBDIR PKG_CONFIG_PATH
    CPPFLAGS="-I$prefix/include"
    LDFLAGS="-L$prefix/lib -static"
    export CXXFLAGS CPPFLAGS LDFLAGS

    cp -a "$(srcdir zlib)" "$work/zlib"
    step zlib-configure sh -c "cd '$work/zlib' && CHOST=$TARGET ./configure --static --prefix='$prefix'"
    step zlib make -C "$work/zlib" -j"$jobs" libz.a
    step zlib-install make -C "$work/zlib" install
    autoconf_lib libpng1.6 "--disable-hardware-optimizations --without-binconfigs"
    autoconf_lib libmikmod "$MIKMOD_FLAGS"
    autoconf_lib alsa-lib "$ALSA_FLAGS"
    autoconf_lib libsdl1.2 "$SDL_FLAGS --with-alsa-prefix=$prefix/lib --with-alsa-inc-prefix=$prefix/include"
    autoconf_lib sdl-mixer1.2 "$MIXER_FLAGS --with-sdl-prefix=$prefix LIBMIKMOD_CONFIG=$prefix/bin/libmikmod-config"
    # SDL_mixer's package file leaves out the module player it is linked with.
    echo "Libs.private: -lmikmod -lm" >> "$prefix/lib/pkgconfig/SDL_mixer.pc"

    # pugixml and googletest: one translation unit each, compiled as they stand.
    pugi="$(srcdir pugixml)"
    step pugixml sh -c "$CXX $CXXFLAGS -c '$pugi/src/pugixml.cpp' -o '$work/pugixml.o' &&
        $AR rcs '$prefix/lib/libpugixml.a' '$work/pugixml.o' &&
        cp '$pugi/src/pugixml.hpp' '$pugi/src/pugiconfig.hpp' '$prefix/include/'"
    pugiversion="$(basename "$(dirname "$pugi")" | sed 's/^pugixml_//; s/-.*//')"
    printf '%s\n' "prefix=$prefix" "Name: pugixml" "Description: XML parser for C++" \
        "Version: $pugiversion" 'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -lpugixml' \
        > "$prefix/lib/pkgconfig/pugixml.pc"
    gtest="$(srcdir googletest)"
    for part in googletest googlemock; do
        step "$part" sh -c "cd '$gtest/$part' && for f in src/g*-all.cc src/g*_main.cc; do
            $CXX $CXXFLAGS -I. -Iinclude -I../googletest/include -I../googletest -c \$f -o '$work/'\$(basename \$f .cc).o
        done && cp -R include/g* '$prefix/include/'"
    done
    (cd "$work" && $AR rcs "$prefix/lib/libgtest.a" gtest-all.o && $AR rcs "$prefix/lib/libgtest_main.a" gtest_main.o &&
        $AR rcs "$prefix/lib/libgmock.a" gmock-all.o && $AR rcs "$prefix/lib/libgmock_main.a" gmock_main.o)

    {
        cat "$toolchain/SOURCES"
        echo "$dirs" | sed 's|.*/src/||; s|/tree$||; s|_| |; s| 1_| 1:|'
    } > "$prefix/SOURCES"
    rm -rf "$work"
    touch "$prefix/.done"
    log "done: $prefix"
}

if [ ! -f "$prefix/.done" ]; then
    mkdir -p "$cache/console-libs"
    exec 9>"$cache/console-libs/.lock-$arch"
    flock 9
    [ -f "$prefix/.done" ] || build_libs
fi
bulletml
echo "$prefix"
