#!/bin/sh
# Builds the game for a web page with Debian's emscripten: every library
# from its Debian source package compiled by emcc (zlib, libpng, libmikmod,
# SDL 1.2 with the page's own video, audio and pad drivers from web/sdl/,
# SDL_mixer, pugixml, libbulletml through scripts/build-bulletml.sh), then
# the game and the headless driver, into build-web/:
#
#   index.html  vortuxe.js  vortuxe.wasm  vortuxe.data   the page
#   vortuxe-sim.js  vortuxe-sim.wasm                      the headless driver
#                                                          under node
#
#   scripts/web-build.sh          then scripts/web-serve.sh to try it
#
# What Debian must provide (emscripten, nodejs, chromium for the checks) is
# installed when missing. The libraries are cached in
# $VORTUXE_CACHE/web/libs-HASH (default /var/cache/vortuxe), keyed by the
# emcc version, the source versions, the flags and the drivers; the
# game's objects in build-web-obj/. JOBS=N sets the parallel jobs.
set -e
cd "$(dirname "$0")/.."
. ./scripts/common.sh
top="$(pwd)"
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
if ! mkdir -p "$cache/web" 2>/dev/null || [ ! -w "$cache/web" ]; then
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/vortuxe"
fi
export VORTUXE_CACHE="$cache"
jobs="${JOBS:-6}"
out="$top/build-web"
obj="$top/build-web-obj"
RECIPE=1
# No fused multiply-adds: play must be the desktop's to the bit.
CFLAGS="-O2 -ffp-contract=off"
# libbulletml throws on bad patterns; the game catches.
CXXFLAGS="$CFLAGS -fexceptions"
SOURCES="$PINNED_SOURCES libmikmod libsdl1.2 sdl-mixer1.2 pugixml"
SDL_FLAGS="--disable-shared --enable-static --enable-video-dummy --enable-audio
--enable-dummyaudio --enable-joystick --disable-cdrom --disable-threads --enable-timers
--disable-video-x11 --disable-video-dga --disable-video-fbcon --disable-video-directfb
--disable-video-svga --disable-video-ggi --disable-video-aalib --disable-video-caca
--disable-video-opengl --disable-video-ps3 --disable-video-vgl --disable-video-wscons
--disable-alsa --disable-oss --disable-pulseaudio --disable-esd --disable-arts --disable-nas
--disable-diskaudio --disable-input-events --disable-input-tslib --disable-sdl-dlopen
--disable-loadso --disable-nasm --disable-mmx --disable-3dnow --disable-sse --disable-sse2
--disable-altivec --disable-rpath --disable-pthreads"
MIXER_FLAGS="--disable-shared --enable-static --enable-music-mod --disable-music-mod-shared
--disable-music-mod-modplug --enable-music-wave --disable-music-cmd --disable-music-midi
--disable-music-ogg --disable-music-flac --disable-music-mp3 --disable-smpegtest --disable-sdltest"
MIKMOD_FLAGS="--disable-shared --enable-static --disable-alldrv --disable-dl --disable-threads
--disable-hqmixer"
# Autoconf is told a Linux host: the SDL and mikmod scripts pick their timer
# and file code by system name, and emscripten's C library is Linux's.
HOST=i686-pc-linux-gnu

log() { echo "web-build: $*" >&2; }

# --- what Debian must provide ----------------------------------------------
if ! command -v emcc >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1 ||
    ! command -v chromium >/dev/null 2>&1; then
    log "installing what the page needs"
    ./scripts/install-deps.sh >&2
fi
# Debian's emscripten finds its node modules here; its system libraries
# come prebuilt with it.
export NODE_PATH=/usr/share/nodejs
emver="$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\).*/\1/p')"

# --- the libraries ---------------------------------------------------------
dirs="$(./scripts/debian-source.sh $SOURCES)"
srcdir() { echo "$dirs" | grep "/src/$1_"; }
drivers="$(cat web/sdl/*.c | sha1sum | cut -c1-12)"
key="recipe $RECIPE; emcc $emver; $(echo "$dirs" | sed 's|.*/src/||; s|/tree$||' | tr '\n' ' ');
$CFLAGS; $CXXFLAGS; $SDL_FLAGS; $MIXER_FLAGS; $MIKMOD_FLAGS; drivers $drivers"
hash="$(echo "$key" | sha1sum | cut -c1-12)"
prefix="$cache/web/libs-$hash"

autoconf_lib() { # autoconf_lib PACKAGE FLAGS: configure, build, install
    cp -a "$(srcdir "$1")" "$work/$1"
    # shellcheck disable=SC2086
    step "$1-configure" sh -c "cd '$work/$1' && emconfigure ./configure --host=$HOST \\
        --prefix='$prefix' $(echo $2)"
    step "$1" emmake make -C "$work/$1" -j"$jobs"
    step "$1-install" emmake make -C "$work/$1" install
}

build_libs() {
    log "building the libraries into $prefix"
    work="$cache/work/web-$hash"
    rm -rf "$prefix" "$work"
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$work"
    echo "$key" >"$prefix/KEY"
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
    PKG_CONFIG_PATH=""
    CPPFLAGS="-I$prefix/include"
    LDFLAGS="-L$prefix/lib"
    export CFLAGS CXXFLAGS CPPFLAGS LDFLAGS PKG_CONFIG_LIBDIR PKG_CONFIG_PATH

    cp -a "$(srcdir zlib)" "$work/zlib"
    step zlib-configure sh -c "cd '$work/zlib' && emconfigure ./configure --static --prefix='$prefix'"
    step zlib emmake make -C "$work/zlib" -j"$jobs" libz.a
    step zlib-install emmake make -C "$work/zlib" install
    autoconf_lib libpng1.6 "--disable-shared --enable-static --disable-hardware-optimizations
        --without-binconfigs"
    autoconf_lib libmikmod "$MIKMOD_FLAGS"
    # SDL with the page's drivers in place of its dummy ones.
    sdl="$(srcdir libsdl1.2)"
    cp -a "$sdl" "$work/libsdl1.2"
    cp web/sdl/webvideo.c "$work/libsdl1.2/src/video/dummy/SDL_nullvideo.c"
    : >"$work/libsdl1.2/src/video/dummy/SDL_nullevents.c"
    : >"$work/libsdl1.2/src/video/dummy/SDL_nullmouse.c"
    cp web/sdl/webaudio.c "$work/libsdl1.2/src/audio/dummy/SDL_dummyaudio.c"
    # The pad driver stands where configure's Linux host looks for one.
    cp web/sdl/webjoystick.c "$work/libsdl1.2/src/joystick/dummy/SDL_sysjoystick.c"
    cp web/sdl/webjoystick.c "$work/libsdl1.2/src/joystick/linux/SDL_sysjoystick.c"
    # shellcheck disable=SC2086
    step libsdl1.2-configure sh -c "cd '$work/libsdl1.2' && emconfigure ./configure --host=$HOST \\
        --prefix='$prefix' $(echo $SDL_FLAGS)"
    step libsdl1.2 emmake make -C "$work/libsdl1.2" -j"$jobs"
    step libsdl1.2-install emmake make -C "$work/libsdl1.2" install
    autoconf_lib sdl-mixer1.2 "$MIXER_FLAGS --with-sdl-prefix=$prefix
        LIBMIKMOD_CONFIG=$prefix/bin/libmikmod-config"

    pugi="$(srcdir pugixml)"
    step pugixml sh -c "em++ $CXXFLAGS -c '$pugi/src/pugixml.cpp' -o '$work/pugixml.o' &&
        emar rcs '$prefix/lib/libpugixml.a' '$work/pugixml.o' &&
        cp '$pugi/src/pugixml.hpp' '$pugi/src/pugiconfig.hpp' '$prefix/include/'"
    printf '%s\n' "prefix=$prefix" "Name: pugixml" "Description: XML parser for C++" \
        "Version: $(basename "$(dirname "$pugi")" | sed 's/^pugixml_//; s/-.*//')" \
        'Cflags: -I${prefix}/include' 'Libs: ${prefix}/lib/libpugixml.a' >"$prefix/lib/pkgconfig/pugixml.pc"
    echo "$dirs" | sed 's|.*/src/||; s|/tree$||; s|_| |; s| 1_| 1:|' >"$prefix/SOURCES"
    rm -rf "$work"
    touch "$prefix/.done"
    log "libraries done: $prefix"
}

if [ ! -f "$prefix/.done" ]; then
    mkdir -p "$cache/web"
    exec 9>"$cache/web/.lock"
    flock 9
    [ -f "$prefix/.done" ] || (build_libs)
    exec 9>&-
fi
# libbulletml: its headers want <string> and libc++ dropped auto_ptr.
CXX=em++ AR=emar RANLIB=emranlib \
    CXXFLAGS="$CXXFLAGS -include string -D_LIBCPP_ENABLE_CXX17_REMOVED_AUTO_PTR" \
    ./scripts/build-bulletml.sh --prefix "$prefix" >/dev/null

# --- the generators, for this machine --------------------------------------
mkdir -p "$obj"
if [ ! -x "$obj/host/gen_images" ] || [ ! -x "$obj/host/gen_music" ]; then
    log "building the generators"
fi
cmake -S . -B "$obj/host" -DVORTUXE_TESTS=OFF -DVORTUXE_BENCH=OFF >"$obj/host.log" 2>&1 ||
    { cat "$obj/host.log" >&2; exit 1; }
cmake --build "$obj/host" -j"$jobs" --target gen_clrtbl gen_degtbl gen_images gen_sounds \
    gen_music gen_icon >>"$obj/host.log" 2>&1 || { tail -40 "$obj/host.log" >&2; exit 1; }

# --- the game --------------------------------------------------------------
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
wasm="$obj/wasm"
if [ ! -f "$wasm/CMakeCache.txt" ] || ! grep -q "WEB_PREFIX:PATH=$prefix\$" "$wasm/CMakeCache.txt"; then
    rm -rf "$wasm"
    emcmake cmake -S . -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DVORTUXE_WEB=ON \
        -DWEB_PREFIX:PATH="$prefix" -DBULLETML_ROOT="$prefix" -DVORTUXE_HOST_TOOLS="$obj/host" \
        -DVORTUXE_TESTS=OFF -DVORTUXE_BENCH=OFF >"$obj/wasm.log" 2>&1 ||
        { cat "$obj/wasm.log" >&2; exit 1; }
fi
log "building the game"
: >"$obj/wasm.log"
cmake --build "$wasm" -j"$jobs" --target vortuxe-web vortuxe-sim vortuxe-bench >>"$obj/wasm.log" 2>&1 ||
    { grep -B2 -A12 -E 'error|Error' "$obj/wasm.log" | head -60 >&2; exit 1; }

mkdir -p "$out"
for f in vortuxe.js vortuxe.wasm vortuxe.data vortuxe-sim.js vortuxe-sim.wasm; do
    cp "$wasm/$f" "$out/$f"
done
cp web/index.html web/page.js "$out/"
cp "$wasm/icons/vortuxe-64.png" "$out/icon.png"
# The benchmark's page, beside the build (scripts/web-check.sh).
mkdir -p "$obj/bench"
cp "$wasm/vortuxe-bench.js" "$wasm/vortuxe-bench.wasm" "$wasm/vortuxe-bench.data" web/bench.html "$obj/bench/"
log "done: $out"
