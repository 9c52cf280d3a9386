#!/bin/bash
# cmake --install into a temporary prefix: the program, its data without a
# preference file, a valid menu entry, the icons and the manual page; the
# installed game started by name from another folder finds its data and
# keeps its scores in the player's folder. Then cpack builds the Debian
# package, checked with dpkg-deb: its name, dependencies and files.
#
# usage: e2e_install.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)

TMP=$(mktemp -d /tmp/vortuxe-install-XXXXXX)
. "$2/tests/e2elib.sh"
trap cleanup EXIT

P=$TMP/prefix
cmake --install "$RUN" --prefix "$P" >"$TMP/install.log" 2>&1 || { cat "$TMP/install.log"; exit 1; }
(cd "$P" && find . -type f | sort) >"$TMP/installed.txt"

check "the program is bin/vortuxe" test -x "$P/bin/vortuxe"
check "the data is share/vortuxe/data" test -f "$P/share/vortuxe/data/images/title_v.bmp"
check "the patterns are installed" test -n "$(ls "$P/share/vortuxe/data/zako")"
check "no preference file is installed" sh -c "! grep -q 'vortuxe.prf' '$TMP/installed.txt'"
for size in 32 48 64 128 256; do
    icon=$P/share/icons/hicolor/${size}x${size}/apps/vortuxe.png
    check "the ${size} x $size icon" test "$(identify -format %m:%wx%h "$icon" 2>/dev/null)" = "PNG:${size}x$size"
done
check "the manual page is installed" test -s "$P/share/man/man6/vortuxe.6.gz"
# The documents: the README and changelog compressed, the copyright file
# with the game's licence and that of every library linked into the game.
for doc in README.md.gz changelog.gz; do
    check "share/doc/vortuxe/$doc is a gzip file" gzip -t "$P/share/doc/vortuxe/$doc"
done
for lib in "MIT License" libbulletml libSDL_mixer.a libpugixml.a libpng16.a; do
    check "the copyright file names $lib" grep -q "$lib" "$P/share/doc/vortuxe/copyright"
done
if command -v desktop-file-validate >/dev/null; then
    check "the menu entry validates" desktop-file-validate "$P/share/applications/vortuxe.desktop"
else
    echo "FAIL: desktop-file-validate missing (scripts/install-deps.sh installs it)"
    fails=$((fails + 1))
fi

# Started by name from an empty folder, as from a menu, on SDL's dummy
# drivers: about seven seconds of logo on the real clock, then the title,
# whose entry saves the preference file in the player's folder.
mkdir -p "$TMP/elsewhere" "$TMP/home"
check "--version from the PATH" sh -c "cd '$TMP/elsewhere' && PATH='$P/bin':\$PATH vortuxe --version | grep -q '^vortuxe [0-9]'"
(cd "$TMP/elsewhere" && HOME=$TMP/home PATH=$P/bin:$PATH SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    exec vortuxe) >"$TMP/game.log" 2>&1 &
GPID=$!
check "the installed game reaches the title" wait_for_file "$TMP/home/.vortuxe/vortuxe.prf" "$GPID"
check "it names its installed data" grep -q "^DataPath is $P/share/vortuxe/data/\$" "$TMP/game.log"
check "nothing is written into the installed data" sh -c "! ls '$P/share/vortuxe/data' | grep -q prf"
check "nothing is written where it was started" sh -c "[ -z \"\$(ls -A '$TMP/elsewhere')\" ]"
kill "$GPID" 2>/dev/null
wait "$GPID" 2>/dev/null
GPID=

# The Debian package, built from the same install rules under /usr.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
    (cd "$TMP" && cpack -G DEB --config "$RUN/CPackConfig.cmake" -B "$TMP/deb") >"$TMP/cpack.log" 2>&1
    arch=$(dpkg --print-architecture)
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$RUN/CPackConfig.cmake")
    DEB=$TMP/deb/vortuxe_${version}_${arch}.deb
    if check "cpack builds vortuxe_${version}_${arch}.deb" test -f "$DEB"; then
        deps=$(dpkg-deb -f "$DEB" Depends)
        # SDL_mixer, libbulletml, pugixml and libpng are linked in; the codecs
        # SDL_mixer uses are shared.
        for lib in libsdl1.2 libmikmod libvorbisfile libflac libmad libc6 libstdc++6; do
            check "it depends on $lib" sh -c "echo '$deps' | grep -q '$lib'"
        done
        check "FluidSynth, opened only for MIDI tunes, is suggested" \
            sh -c "dpkg-deb -f '$DEB' Suggests | grep -q libfluidsynth"
        dpkg-deb -c "$DEB" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr|.|' | sort >"$TMP/packaged.txt"
        check "it holds exactly the installed files" cmp -s "$TMP/installed.txt" "$TMP/packaged.txt"
    else
        cat "$TMP/cpack.log"
    fi
else
    echo "FAIL: cpack or dpkg-deb missing"
    fails=$((fails + 1))
fi

[ "$fails" -eq 0 ] || { cat "$TMP/game.log"; exit 1; }
echo "all install checks passed"
