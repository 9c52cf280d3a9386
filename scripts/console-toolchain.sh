#!/bin/sh
# Builds a musl cross compiler from Debian's own sources: GCC 12 from
# Debian's gcc-12 source package (its upstream tarball) and musl from Debian's
# musl source, for one of three targets:
#
#   mipsel  mipsel-linux-musl      MIPS32 release 1, soft float (-march=mips32
#                                  -msoft-float by default): one executable for
#                                  every Ingenic console, those without an FPU too
#   armhf   arm-linux-musleabihf   ARMv7-A, VFPv3-D16, Thumb-2, hard float
#                                  (Debian's armhf baseline: Cortex-A7 class)
#   arm64   aarch64-linux-musl     ARMv8-A (Cortex-A53/A35 class)
#
# The assembler and linker are Debian's binutils-TRIPLET for the GNU name of
# the same processor, reached through target-named links; the kernel's user
# headers come from Debian's linux-libc-dev-ARCH-cross. On ARM the compiler's
# runtime and musl are built with -ffp-contract=off, and on arm64 without
# __FP_FAST_FMA: no fused multiply-add in anything a game links.
#
#   scripts/console-toolchain.sh [--arch ARCH]    prints the toolchain's prefix
#
# A console build (game, tools and tests, all static) needs only
#
#   scripts/console-build.sh [TARGET ...]    into build-cross/console
#
# which builds this toolchain and the libraries (scripts/console-libs.sh)
# when they are not cached, then runs CMake with cmake/mipsel-linux-musl.cmake;
# run its programs with qemu-mipsel -cpu 4Kc (no FPU, release 1) or -cpu 24Kf.
# scripts/package-opk.sh packages its game as build-cross/vortuxe.opk. The
# ARM handhelds' builds are scripts/cross-build.sh --arch armhf|arm64, with
# this toolchain and console-libs.sh --arch for the same ARCH.
#
# The result is cached in $VORTUXE_CACHE/toolchain/ (default /var/cache/vortuxe),
# keyed by the target, the source versions, the binutils version and the
# flags below: a second run prints the prefix at once. The first takes about
# 8 minutes on 15 cores (TOOLCHAIN_JOBS, default 14, sets the parallel jobs).
set -e
cd "$(dirname "$0")/.."
. ./scripts/common.sh
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
jobs="${TOOLCHAIN_JOBS:-14}"
arch_option console-toolchain "$@"
shift "$arch_args"
# TARGET the musl name, GNU the name of Debian's binutils and kernel headers
# for the same processor, MUSL_ARCH musl's name for it, SUFFIX a mark in the
# prefix's name.
case "$arch" in
mipsel)
    TARGET=mipsel-linux-musl GNU=mipsel-linux-gnu MUSL_ARCH=mips SUFFIX=-sf
    ARCH_FLAGS="--with-arch=mips32 --with-float=soft"
    TARGET_CFLAGS="-O2"
    ;;
armhf)
    TARGET=arm-linux-musleabihf GNU=arm-linux-gnueabihf MUSL_ARCH=arm SUFFIX=""
    # Every program is linked statically: in a dynamic link's library order
    # libgcc's division-by-zero handler would miss musl's raise. The rule
    # becomes one of the compiler driver's built-in rules, through GCC's
    # configure option for them (its name put together from RULES_OPTION).
    RULES_OPTION=--with-spe
    ARCH_FLAGS="--with-arch=armv7-a --with-fpu=vfpv3-d16 --with-float=hard --with-mode=thumb
${RULES_OPTION}cs=%{!shared:%{!static:-static}}"
    TARGET_CFLAGS="-O2 -ffp-contract=off"
    ;;
arm64)
    TARGET=aarch64-linux-musl GNU=aarch64-linux-gnu MUSL_ARCH=aarch64 SUFFIX=""
    ARCH_FLAGS="--with-arch=armv8-a"
    # musl's log and pow take an explicit fused multiply-add where the
    # processor has one: without the macro they compute as written.
    TARGET_CFLAGS="-O2 -ffp-contract=off -U__FP_FAST_FMA -U__FP_FAST_FMAF"
    ;;
esac
# Bumped whenever the recipe below changes what it builds.
RECIPE=1
GCC_FLAGS="$ARCH_FLAGS --enable-languages=c,c++
--disable-multilib --disable-shared --disable-nls --disable-bootstrap
--disable-werror --disable-libsanitizer --disable-libgomp --disable-libquadmath
--disable-libssp --disable-libitm --disable-libvtv --disable-libstdcxx-pch
--disable-gnu-indirect-function --enable-threads=posix --enable-tls
--enable-initfini-array --enable-libstdcxx-time=rt --enable-__cxa_atexit"
BINUTILS="addr2line ar as c++filt elfedit gprof ld ld.bfd nm objcopy objdump ranlib readelf size strings strip"

log() { echo "console-toolchain: $*" >&2; }

gccsrc="$(./scripts/debian-source.sh gcc-12)"
muslsrc="$(./scripts/debian-source.sh musl)"
version() { # version PACKAGE: an installed package's version
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null ||
        { log "$1 is not installed (scripts/install-deps.sh --cross)"; exit 1; }
}
kernelpkg="linux-libc-dev-$arch-cross"
binutils="$(version binutils-$GNU)"
kernel="$(version "$kernelpkg")"
key="recipe $RECIPE; $(basename "$(dirname "$gccsrc")"); $(basename "$(dirname "$muslsrc")");
binutils-$GNU $binutils; $kernelpkg $kernel; $GCC_FLAGS; $TARGET_CFLAGS"
hash="$(echo "$key" | sha1sum | cut -c1-12)"
prefix="$cache/toolchain/$TARGET$SUFFIX-$hash"
if [ -f "$prefix/.done" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache/toolchain"
exec 9>"$cache/toolchain/.lock-$TARGET"
flock 9
if [ -f "$prefix/.done" ]; then # built by another run meanwhile
    echo "$prefix"
    exit 0
fi
log "building $TARGET into $prefix (first run: about 8 minutes)"
work="$cache/work/toolchain-$hash"
rm -rf "$prefix" "$work"
mkdir -p "$prefix/bin" "$prefix/$TARGET/bin" "$work"
sysroot="$prefix/sysroot"
echo "$key" > "$prefix/KEY"

# Debian's assembler and linker under the target's names, where GCC's
# configure and driver look for them.
for tool in $BINUTILS; do
    ln -s "/usr/bin/$GNU-$tool" "$prefix/bin/$TARGET-$tool"
    ln -s "/usr/bin/$GNU-$tool" "$prefix/$TARGET/bin/$tool"
done
PATH="$prefix/bin:$PATH"
export PATH

# musl's headers first: GCC's libgcc is compiled against them.
cp -a "$muslsrc" "$work/musl"
step musl-headers make -C "$work/musl" ARCH=$MUSL_ARCH prefix=/usr DESTDIR="$sysroot" install-headers
# The kernel's headers beside them; where both have a file, musl's stays.
for dir in $(dpkg -L "$kernelpkg" | sed -n "s|^/usr/$GNU/include/\\([^/]*\\)/.*|\\1|p" | sort -u); do
    cp -Rn "/usr/$GNU/include/$dir" "$sysroot/usr/include/"
done

# GCC's driver and compilers, then libgcc, then musl, then the C++ library.
tar -xJf "$gccsrc"/gcc-*-dfsg.tar.xz -C "$work"
mv "$work"/gcc-*/ "$work/gcc-src"
mkdir -p "$work/gcc"
# shellcheck disable=SC2086
step gcc-configure sh -c "cd '$work/gcc' && ../gcc-src/configure --target=$TARGET \
    --prefix='$prefix' --with-sysroot='$sysroot' $(echo $GCC_FLAGS) \
    CFLAGS=-O2 CXXFLAGS=-O2 CFLAGS_FOR_TARGET='$TARGET_CFLAGS' CXXFLAGS_FOR_TARGET='$TARGET_CFLAGS'"
step gcc-compilers make -C "$work/gcc" -j"$jobs" all-gcc
# Debian's trimmed documentation stops the texinfo check of install-gcc.
touch "$work/gcc/gcc/s-tm-texi"
step gcc-install make -C "$work/gcc" install-gcc
step libgcc make -C "$work/gcc" -j"$jobs" all-target-libgcc
step libgcc-install make -C "$work/gcc" install-target-libgcc

step musl-configure sh -c "cd '$work/musl' && ./configure --target=$TARGET --prefix=/usr \
    --disable-shared CC='$TARGET-gcc' CFLAGS='$TARGET_CFLAGS'"
step musl make -C "$work/musl" -j"$jobs"
step musl-install make -C "$work/musl" DESTDIR="$sysroot" install

step gcc-rest make -C "$work/gcc" -j"$jobs"
step gcc-rest-install make -C "$work/gcc" install

# Sources versions for the notes of whoever ships a build.
{
    echo "gcc-12 $(basename "$(dirname "$gccsrc")" | sed 's/^gcc-12_//')"
    echo "musl $(basename "$(dirname "$muslsrc")" | sed 's/^musl_//')"
    echo "binutils-$GNU $binutils"
    echo "$kernelpkg $kernel"
} > "$prefix/SOURCES"
rm -rf "$work"
touch "$prefix/.done"
log "done: $prefix"
echo "$prefix"
