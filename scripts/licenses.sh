#!/bin/sh
# Gathers the licences a package carries: the game's own (LICENSE) and the
# copyright file of every library linked into its game, as Debian ships them
# (each source package's debian/copyright, the common licence texts they
# refer to from /usr/share/common-licenses), with an index.
#
#   scripts/licenses.sh --static LIBS DIR    a musl build: LIBS is the prefix of
#                                            scripts/console-libs.sh --arch ARCH
#   scripts/licenses.sh --deb FILE [ARCHIVE...]   the Debian package's copyright
#                                            file; ARCHIVE: a Debian library archive
#                                            linked into the desktop game
#
# --static fills DIR (the packages' licenses/ folder) with LICENSE, README
# (the index: each library, its Debian source version, its licence, and what
# the LGPL asks of a static game), NAME.copyright per library and the common
# licences. --deb writes the copyright file of /usr/share/doc/vortuxe: the
# game's licence and those of the libraries the desktop game links
# statically; the shared libraries it loads come with their own packages'
# copyright files.
set -e
cd "$(dirname "$0")/.."
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"

# Source package, file name in licenses/, what it is, its licence in short.
# Only libraries that end up in the game: the tests' googletest, the
# assembler, linker and kernel headers leave nothing of theirs in it.
LIBRARIES="gcc-12|gcc-runtime|the compiler's runtime: libgcc, libstdc++|GPL-3+ with the GCC Runtime Library Exception
musl|musl|the C library|MIT
zlib|zlib|zlib|Zlib
libpng1.6|libpng|libpng|libpng
libmikmod|libmikmod|the module player under SDL_mixer|LGPL-2+
alsa-lib|alsa-lib|ALSA's library|LGPL-2.1+
libsdl1.2|SDL|SDL 1.2|LGPL-2.1+
sdl-mixer1.2|SDL_mixer|SDL_mixer 1.2|Zlib
pugixml|pugixml|pugixml|MIT"

die() { echo "licenses: $*" >&2; exit 1; }

# libbulletml's licence: Debian's mirror has no copyright file of it, so
# its upstream README's licence and that of the TinyXML inside it.
bulletml_tarball() {
    t="$(ls "$cache"/bulletml/src/bulletml_*.orig.tar.gz "$HOME"/.cache/vortuxe/bulletml/src/bulletml_*.orig.tar.gz 2>/dev/null | head -1)"
    [ -n "$t" ] || die "no libbulletml source in $cache/bulletml (scripts/build-bulletml.sh fetches it)"
    echo "$t"
}
bulletml_licence() {
    t="$(bulletml_tarball)"
    echo "libbulletml $(cat "$(dirname "$t")/version" 2>/dev/null)"
    echo
    tar -xzOf "$t" bulletml/README.en | tr -d '\r' | sed -n '/Modified BSD License/,$p'
    echo
    echo "TinyXML, inside libbulletml:"
    echo
    tar -xzOf "$t" bulletml/src/tinyxml/tinyxml.h | tr -d '\r' | sed -n '2,/^\*\//p' | sed '$d'
}

lgpl_note() {
    cat <<'NOTE'
SDL 1.2, alsa-lib and libmikmod are under the GNU Lesser General Public
Licence and are linked statically into the game. What the LGPL asks of that
is met this way: the game's complete source, its build scripts and these
exact library versions (built from Debian's source packages named above,
with the flags of scripts/console-libs.sh) come from the same place as this
package, the Vortuxe repository. To relink the game with a changed library,
put its source in place of Debian's in scripts/console-libs.sh (or build it
into the libraries' prefix) and run scripts/package-opk.sh or
scripts/package-arm.sh ARCH: the game's objects are rebuilt and linked with
it. The game itself is under the MIT licence (LICENSE), which allows that.
NOTE
}

static_licences() {
    libs=$1 out=$2
    [ -f "$libs/SOURCES" ] || die "no $libs/SOURCES: not a prefix of scripts/console-libs.sh"
    mkdir -p "$out"
    cp LICENSE "$out/LICENSE"
    commons=""
    {
        echo "Vortuxe is under the MIT licence: LICENSE. The game is one static"
        echo "program; these libraries are linked into it, each under its own licence"
        echo "(its Debian copyright file beside this one):"
        echo
        echo "$LIBRARIES" | while IFS='|' read -r pkg file what licence; do
            version="$(sed -n "s/^$pkg //p" "$libs/SOURCES")"
            printf '  %s\n      %s, Debian source %s %s\n      %s\n' "$file.copyright" "$what" "$pkg" "$version" "$licence"
        done
        printf '  %s\n      %s, Debian source %s %s\n      %s\n' "libbulletml.copyright" "libbulletml" bulletml \
            "$(cat "$(dirname "$(bulletml_tarball)")/version")" "BSD-3-clause, TinyXML's Zlib"
        echo
        echo "The common licences they refer to are in common-licenses/."
        echo
        lgpl_note
    } >"$out/README"
    echo "$LIBRARIES" | while IFS='|' read -r pkg file what licence; do
        version="$(sed -n "s/^$pkg //p" "$libs/SOURCES")"
        [ -n "$version" ] || die "$pkg is not in $libs/SOURCES"
        copyright="$cache/src/${pkg}_$(echo "$version" | tr ':' '_')/tree/debian/copyright"
        [ -f "$copyright" ] || die "no $copyright (scripts/debian-source.sh $pkg=$version)"
        cp "$copyright" "$out/$file.copyright"
    done
    bulletml_licence >"$out/libbulletml.copyright"
    mkdir -p "$out/common-licenses"
    for name in $(cat "$out"/*.copyright | grep -o 'common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9]' |
        sed 's|.*/||' | sort -u); do
        [ -f "/usr/share/common-licenses/$name" ] && cp -L "/usr/share/common-licenses/$name" "$out/common-licenses/"
    done
}

# The Debian package's copyright file: the game's licence, then the
# copyright files of the archives linked into the desktop game (libbulletml's
# licence, and for each ARCHIVE that of the Debian package holding it).
deb_copyright() {
    file=$1
    shift
    {
        echo "Vortuxe"
        echo
        cat LICENSE
        echo
        echo "The game links these libraries statically, each under its own licence"
        echo "(below); the shared libraries it loads (SDL, libmikmod, zlib, the C and"
        echo "C++ libraries and the codecs) come with their own packages' copyright"
        echo "files in /usr/share/doc."
        echo
        echo "================ libbulletml (built from Debian's source package bulletml)"
        echo
        bulletml_licence
        for archive in "$@"; do
            pkg="$(dpkg -S "$(readlink -f "$archive")" 2>/dev/null | head -1 | cut -d: -f1)"
            [ -n "$pkg" ] && [ -f "/usr/share/doc/$pkg/copyright" ] ||
                die "no Debian copyright file for $archive"
            echo
            echo "================ $(basename "$archive") (Debian's $pkg $(dpkg-query -W -f='${Version}' "$pkg"))"
            echo
            cat "/usr/share/doc/$pkg/copyright"
        done
    } >"$file"
}

case "${1-}" in
--static) [ $# -eq 3 ] || die "usage: --static LIBS DIR"; static_licences "$2" "$3" ;;
--deb) [ $# -ge 2 ] || die "usage: --deb FILE [ARCHIVE...]"; shift; deb_copyright "$@" ;;
*) echo "usage: scripts/licenses.sh --static LIBS DIR | --deb FILE [ARCHIVE...]" >&2; exit 2 ;;
esac
