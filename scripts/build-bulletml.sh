#!/bin/sh
# Builds libbulletml (a static archive and its headers) from Debian's
# bulletml source package, with -ffp-contract=off, so that the runner's
# floating point is evaluated as written on every CPU: no fused multiply-add
# may change a bullet's path, and a replay plays the same on x86-64, ARM and
# MIPS. Debian's own libbulletml.a is built with the compiler's default, which
# fuses multiply-adds on arm64.
#
#   scripts/build-bulletml.sh [--host TRIPLET] [--prefix DIR] [--print-key]
#
# The compiler and flags come from the environment (or VAR=VALUE arguments):
#   CXX       C++ compiler, may hold words (default g++, or TRIPLET-g++)
#   AR        archiver (default ar, or TRIPLET-ar when that exists)
#   RANLIB    index maker (default ranlib, or TRIPLET-ranlib when that exists)
#   CXXFLAGS  compile flags (default -O2); -ffp-contract=off is always added
#             last, so no flag given here can turn contraction back on
#   --host    the target triplet: only sets the defaults above
#   --prefix  also copy the result into DIR (DIR/include/bulletml/*.h,
#             DIR/lib/libbulletml.a); without it the cache folder is the prefix
#   --print-key  print the cache key and stop
#   VORTUXE_CACHE  cache root (default /var/cache/vortuxe, or
#             ~/.cache/vortuxe when that is not writable)
#
# The one line on standard output is the prefix: include/ and lib/ under it.
# Progress goes to standard error. Example (a cross-build):
#
#   prefix=$(CXX=mipsel-linux-musl-g++ CXXFLAGS="-O2 -march=mips32" \
#            scripts/build-bulletml.sh --host mipsel-linux-musl)
#   cmake ... -DBULLETML_ROOT="$prefix"
#
# The result is cached in CACHE/bulletml/VERSION-HASH, the hash taken over the
# source version, the compiler's identity (its -v output, target and binary),
# the flags, AR and RANLIB and this script with its patches: a second run with
# the same inputs builds nothing. The source is fetched once with apt-get
# source through a private apt configuration (deb-src entries for the host's
# own suites, the host's apt left alone) and checked against the .dsc's
# SHA-256. Debian's patch set is applied when the mirror has it; when it does
# not (today its debian.tar.xz is missing), the upstream tarball is patched
# with scripts/bulletml/compat.patch (current compilers: std::shared_ptr for
# boost::shared_ptr, missing includes) and scripts/bulletml/debian-api.patch
# (Debian's interface and behaviour, which the game's replays record), and
# the formula grammar is rebuilt with bison. Both are then patched with
# scripts/bulletml/total.patch: every loop bounded, no assertion or null
# dereference on a malformed tree, a per-run command limit the game sets.
# Needs apt-get, patch and bison (scripts/debian-packages.txt).
set -e
here="$(cd "$(dirname "$0")" && pwd)"
shims="$here/bulletml"
. "$here/common.sh"

host=""
prefix=""
print_key=0
while [ $# -gt 0 ]; do
    case "$1" in
    --host) host="$2"; shift 2 ;;
    --host=*) host="${1#--host=}"; shift ;;
    --prefix) prefix="$2"; shift 2 ;;
    --prefix=*) prefix="${1#--prefix=}"; shift ;;
    --print-key) print_key=1; shift ;;
    CXX=* | AR=* | RANLIB=* | CXXFLAGS=*) export "${1?}"; shift ;;
    *) echo "build-bulletml: unknown argument: $1" >&2; exit 2 ;;
    esac
done

tool() { # tool NAME DEFAULT: TRIPLET-NAME when it exists, else DEFAULT
    if [ -n "$host" ] && command -v "$host-$1" >/dev/null 2>&1; then
        echo "$host-$1"
    else
        echo "$2"
    fi
}
if [ -z "$CXX" ]; then
    if [ -n "$host" ]; then CXX="$host-g++"; else CXX=g++; fi
fi
AR="${AR:-$(tool ar ar)}"
RANLIB="${RANLIB:-$(tool ranlib ranlib)}"
CXXFLAGS="${CXXFLAGS--O2}"
say() { echo "build-bulletml: $*" >&2; }

cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
if ! mkdir -p "$cache/bulletml" 2>/dev/null || [ ! -w "$cache/bulletml" ]; then
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/vortuxe"
    mkdir -p "$cache/bulletml"
fi
top="$cache/bulletml"
# One run at a time per cache: fetching and building share its folders.
exec 9>"$top/.lock"
flock 9

# --- the source: apt-get source through a private configuration ----------
apt="$top/apt"
srcdir="$top/src"
aptget() {
    APT_CONFIG="$apt/apt.conf" apt-get -q "$@"
}
aptcache() {
    APT_CONFIG="$apt/apt.conf" apt-cache "$@"
}
fetch_lists() {
    rm -rf "$apt"
    private_apt "$apt" "Dir::Etc::sourcelist \"$apt/sources.list\";" 'Dir::Etc::sourceparts "-";'
    # The host's suites, as deb-src entries.
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
        awk 'NF == 3 { print "deb-src " $1 " " $2 " " $3 }' | sort -u > "$apt/sources.list"
    if [ ! -s "$apt/sources.list" ]; then
        say "no Debian suite found in the host's apt sources"
        exit 1
    fi
    say "reading the source package lists"
    aptget update >"$apt/update.log" 2>&1 || { cat "$apt/update.log" >&2; exit 1; }
}

# The version: the one recorded by an earlier fetch, else the suite's newest.
version=""
[ -f "$srcdir/version" ] && version="$(cat "$srcdir/version")"
if [ -z "$version" ]; then
    fetch_lists
    version="$(aptcache showsrc bulletml 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1)"
    [ -n "$version" ] || { say "no bulletml source package in the host's suites"; exit 1; }
fi
upstream="${version%-*}"
upstream="${upstream#*:}"

fetch_source() {
    [ -f "$apt/apt.conf" ] || fetch_lists
    rm -rf "$srcdir.new"
    mkdir -p "$srcdir.new"
    say "fetching the bulletml $version source package"
    # A missing file (the Debian patch set) is not fatal: what was fetched is
    # checked below against the .dsc.
    (cd "$srcdir.new" && aptget source --download-only "bulletml=$version") \
        >"$srcdir.new/fetch.log" 2>&1 || true
    dsc="$srcdir.new/bulletml_${version#*:}.dsc"
    if [ ! -f "$dsc" ]; then
        cat "$srcdir.new/fetch.log" >&2
        say "could not fetch bulletml_${version#*:}.dsc"
        exit 1
    fi
    # Each file the .dsc lists: kept when its SHA-256 matches, removed otherwise.
    sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk 'NF == 3 { print $1 "  " $3 }' |
        while read -r sum name; do
            f="$srcdir.new/$name"
            [ -f "$f" ] || continue
            if [ "$(sha256sum "$f" | cut -d' ' -f1)" != "$sum" ]; then
                say "$name does not match its checksum: ignored"
                rm -f "$f"
            fi
        done
    orig="$srcdir.new/bulletml_$upstream.orig.tar.gz"
    [ -f "$orig" ] || { cat "$srcdir.new/fetch.log" >&2; say "no upstream tarball"; exit 1; }
    echo "$version" > "$srcdir.new/version"
    rm -rf "$srcdir"
    mv "$srcdir.new" "$srcdir"
}
[ -f "$srcdir/version" ] || fetch_source
debtar="$(ls "$srcdir"/bulletml_"${version#*:}".debian.tar.* 2>/dev/null | head -1)"
if [ -n "$debtar" ]; then
    variant="debian"
else
    variant="upstream+shims"
fi

# --- the cache key ----------------------------------------------------------
cxx1="${CXX%% *}"
cxxpath="$(command -v "$cxx1" || true)"
[ -n "$cxxpath" ] || { say "no compiler: $CXX"; exit 1; }
identity="$(
    echo "bulletml $version ($variant)"
    echo "CXX=$CXX AR=$AR RANLIB=$RANLIB"
    echo "CXXFLAGS=$CXXFLAGS -ffp-contract=off"
    $CXX -dumpmachine 2>&1
    $CXX -v 2>&1
    sha256sum "$(readlink -f "$cxxpath")" | cut -d' ' -f1
    cat "$0" "$shims"/*.patch | sha256sum | cut -d' ' -f1
)"
hash="$(echo "$identity" | sha256sum | cut -c1-16)"
key="${version#*:}-$hash"
if [ "$print_key" = 1 ]; then
    echo "$key"
    exit 0
fi
out="$top/$key"

install_into() { # copy the cached build into the caller's prefix
    [ -n "$prefix" ] || { echo "$out"; exit 0; }
    if [ -f "$prefix/lib/.bulletml-key" ] && [ "$(cat "$prefix/lib/.bulletml-key")" = "$key" ]; then
        echo "$prefix"
        exit 0
    fi
    mkdir -p "$prefix/include/bulletml" "$prefix/lib"
    rm -rf "$prefix/include/bulletml"
    cp -R "$out/include/bulletml" "$prefix/include/bulletml"
    cp "$out/lib/libbulletml.a" "$prefix/lib/libbulletml.a"
    echo "$key" > "$prefix/lib/.bulletml-key"
    say "installed into $prefix"
    echo "$prefix"
    exit 0
}
[ -f "$out/lib/libbulletml.a" ] && install_into

# --- the build ---------------------------------------------------------------
work="$(mktemp -d "$top/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
say "building bulletml $version ($variant) with $CXX $CXXFLAGS -ffp-contract=off"
if [ "$variant" = debian ]; then
    dpkg-source -x "$srcdir/bulletml_${version#*:}.dsc" "$work/bulletml" >"$work/unpack.log" 2>&1 ||
        { cat "$work/unpack.log" >&2; exit 1; }
    # Debian's headers use std::tr1::shared_ptr; some C++ libraries lack tr1.
    sed -i 's|#include <tr1/memory>|#include <memory>|; s|std::tr1::shared_ptr|std::shared_ptr|g' \
        "$work"/bulletml/src/*.h "$work"/bulletml/src/*.cpp
else
    tar -xzf "$srcdir/bulletml_$upstream.orig.tar.gz" -C "$work"
    (cd "$work" && patch -p0 -s <"$shims/compat.patch" && patch -p0 -s <"$shims/debian-api.patch")
fi
# Either way the library is then made total: no pattern can hang or crash it.
(cd "$work" && patch -p0 -s --binary <"$shims/total.patch") ||
    { say "scripts/bulletml/total.patch does not apply to the $variant source"; exit 1; }
b="$work/bulletml/src"
(cd "$b" && bison -y -o calc.cpp calc.yy) 2>"$work/bison.log" || { cat "$work/bison.log" >&2; exit 1; }
objs=""
for f in bulletmlparser-tinyxml bulletmlparser bulletmltree calc formula-variables bulletmlrunner \
    bulletmlrunnerimpl tinyxml/tinyxml tinyxml/tinyxmlparser tinyxml/tinyxmlerror; do
    o="$b/$(basename "$f").o"
    # shellcheck disable=SC2086
    $CXX $CXXFLAGS -ffp-contract=off -Wno-deprecated-declarations -I"$b" -c "$b/$f.cpp" -o "$o" \
        2>>"$work/compile.log" || { cat "$work/compile.log" >&2; exit 1; }
    objs="$objs $o"
done
mkdir -p "$work/out/include/bulletml/tinyxml" "$work/out/lib"
# shellcheck disable=SC2086
$AR rc "$work/out/lib/libbulletml.a" $objs
$RANLIB "$work/out/lib/libbulletml.a"
cp "$b"/*.h "$work/out/include/bulletml/"
cp "$b/tinyxml/tinyxml.h" "$work/out/include/bulletml/tinyxml/"
echo "$identity" > "$work/out/key.txt"
rm -rf "$out"
mv "$work/out" "$out"
say "built $out"
install_into
