#!/bin/sh
# scripts/check-fma.sh against objects made to hold fused multiply-adds: for
# the host compiler and each cross compiler installed (x86-64 with -mfma,
# arm64, armhf with VFPv4, MIPS32 release 6), the fixture compiled with
# contraction must fail the check naming its functions, and compiled with
# -ffp-contract=off must pass.
# usage: fma_check.sh SOURCE_DIR HOST_CXX
set -u
src="$1"
host_cxx="$2"
check="$src/scripts/check-fma.sh"
fixture="$src/tests/fixtures/fma/muladd.cpp"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0
ran=0

# try NAME CXX FLAGS...
try() {
    name="$1" cxx="$2"
    shift 2
    command -v "$cxx" >/dev/null 2>&1 || { echo "skip $name: no $cxx"; return; }
    ran=$((ran + 1))
    "$cxx" -O2 -ffp-contract=fast "$@" -c "$fixture" -o "$tmp/$name-fused.o" || { fail=1; return; }
    "$cxx" -O2 -ffp-contract=off "$@" -c "$fixture" -o "$tmp/$name-plain.o" || { fail=1; return; }
    out="$(sh "$check" "$tmp/$name-fused.o")"
    rc=$?
    if [ "$rc" != 1 ]; then
        echo "FAIL $name: the fused object passed the check (status $rc)"
        printf '%s\n' "$out"
        fail=1
    fi
    for fn in 'muladd(double, double, double)' 'mulsub(float, float, float)'; do
        printf '%s\n' "$out" | grep -qF ": $fn: " ||
            { echo "FAIL $name: $fn not named"; printf '%s\n' "$out"; fail=1; }
    done
    out="$(sh "$check" "$tmp/$name-plain.o")" ||
        { echo "FAIL $name: the -ffp-contract=off object failed the check"; printf '%s\n' "$out"; fail=1; }
    # An archive names its member too.
    ar rc "$tmp/$name.a" "$tmp/$name-fused.o"
    sh "$check" "$tmp/$name.a" | grep -qF "$tmp/$name.a: $name-fused.o: muladd(double, double, double): " ||
        { echo "FAIL $name: the archive's member not named"; fail=1; }
    [ "$fail" = 0 ] && echo "ok $name"
}

case "$("$host_cxx" -dumpmachine)" in
x86_64* | i?86*) try host "$host_cxx" -mfma ;;
*) try host "$host_cxx" ;;
esac
try arm64 aarch64-linux-gnu-g++
try armhf arm-linux-gnueabihf-g++ -mfpu=neon-vfpv4
try mips-r6 mipsel-linux-gnu-g++ -march=mips32r6

# Unreadable and non-ELF input is an error of its own.
sh "$check" "$tmp/missing.o" 2>/dev/null
[ $? = 2 ] || { echo "FAIL: a missing file did not give status 2"; fail=1; }
sh "$check" "$fixture" 2>/dev/null
[ $? = 2 ] || { echo "FAIL: a source file did not give status 2"; fail=1; }
exit "$fail"
