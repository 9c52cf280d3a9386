#!/bin/sh
# Fails when an executable, object or static archive holds a fused
# multiply-add: one rounding where the game's arithmetic, written as a
# multiply then an add, rounds twice. A compiler contracts a * b + c into one
# wherever the target has the instruction and -ffp-contract allows it, and
# then play on that CPU drifts from every other (a bullet a bit off after a
# few hundred steps, a replay that no longer verifies).
#
#   scripts/check-fma.sh FILE...
#
# Each FILE's architecture is read from its ELF header and it is
# disassembled with that architecture's objdump: OBJDUMP when set, else the
# first of TRIPLET-objdump (the cross binutils that come with Debian's cross
# compilers) and the host's objdump that reads it. Flagged, by architecture:
#   x86-64, i386  vfmadd*, vfmsub*, vfnmadd*, vfnmsub* (FMA3, FMA4, AVX-512)
#   arm64         fmadd, fmsub, fnmadd, fnmsub, fmla, fmls, fmlal, fmlsl, bfmla*
#                 and SVE's fmad, fmsb, fnmad, fnmsb, fnmla, fnmls
#   armhf         vfma, vfms, vfnma, vfnms, vfmal, vfmsl (VFPv4, NEON); VFP's
#                 vmla and vmls round after the multiply and are not flagged
#   mipsel        madd.fmt, msub.fmt, nmadd.fmt, nmsub.fmt (fused on some
#                 cores, so flagged on all), R6 maddf/msubf, MSA fmadd/fmsub;
#                 the integer madd/msub (HI/LO) are not flagged
# Every one found is printed as "FILE: [MEMBER:] FUNCTION: ADDRESS: INSTRUCTION";
# then one line per FILE. Exit status 0 when none is found, 1 when one is,
# 2 for a file that cannot be read or disassembled.
#
# ctest runs it on the desktop build (test fma_free). A cross-build checks its
# own programs and the libbulletml it linked, for example in cross-check.sh:
#
#   scripts/check-fma.sh build-arm64/vortuxe.dge build-arm64/vortuxe-sim \
#       "$(CXX=aarch64-linux-gnu-g++ scripts/build-bulletml.sh)/lib/libbulletml.a"
#
# (the same CXX and CXXFLAGS as the build, so the key and the archive are the
# ones it linked). A statically linked executable includes the C library's
# code: there a finding may be in libm, and it counts too when play calls it.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 FILE..." >&2; exit 2; }

# The instruction patterns (extended regular expressions on the mnemonic).
FMA_X86='^vfn?m(add|sub)'
FMA_ARM64='^b?fn?m(add|sub|ad|sb|la|ls)'
FMA_ARM='^vfn?m(a|s|al|sl)(\.|$)'
FMA_MIPS='^((n?madd|n?msub)\.(s|d|ps)|maddf\.|msubf\.|fmadd\.|fmsub\.)'

status=0
for file in "$@"; do
    if [ ! -r "$file" ]; then
        echo "check-fma: $file: cannot be read" >&2
        status=2
        continue
    fi
    machine="$(readelf -h "$file" 2>/dev/null | sed -n 's/^ *Machine: *//p' | head -1)"
    case "$machine" in
    *X86-64*) arch=x86-64; triplets="x86_64-linux-gnu"; pattern="$FMA_X86" ;;
    *80386*) arch=i386; triplets="i686-linux-gnu"; pattern="$FMA_X86" ;;
    AArch64) arch=arm64; triplets="aarch64-linux-gnu aarch64-linux-musl"; pattern="$FMA_ARM64" ;;
    ARM) arch=armhf; triplets="arm-linux-gnueabihf arm-linux-musleabihf"; pattern="$FMA_ARM" ;;
    MIPS*) arch=mipsel; triplets="mipsel-linux-gnu mipsel-linux-musl"; pattern="$FMA_MIPS" ;;
    "")
        echo "check-fma: $file: not an ELF file or archive" >&2
        status=2
        continue
        ;;
    *)
        echo "check-fma: $file: no pattern for the architecture \"$machine\"" >&2
        status=2
        continue
        ;;
    esac

    # The first objdump that knows the file's architecture.
    dump=""
    for tool in ${OBJDUMP:-} $(for t in $triplets; do echo "$t-objdump"; done) objdump; do
        command -v "$tool" >/dev/null 2>&1 || continue
        if head="$("$tool" -f "$file" 2>&1)" &&
            ! printf '%s\n' "$head" | grep -q "UNKNOWN\|not recognized"; then
            dump="$tool"
            break
        fi
    done
    if [ -z "$dump" ]; then
        echo "check-fma: $file: no objdump here reads $arch (install its cross binutils)" >&2
        status=2
        continue
    fi

    # objdump -d: "MEMBER:     file format ..." per member of an archive,
    # "ADDR <FUNCTION>:" per function, "   ADDR:<tab>MNEMONIC OPERANDS" per
    # instruction.
    found="$("$dump" -d -C --no-show-raw-insn "$file" | awk -v file="$file" -v pat="$pattern" '
        /^In archive / { archive = 1; next }
        /:[ \t]+file format / { member = $1; sub(/:$/, "", member); next }
        /^[0-9a-f]+ <.*>:$/ {
            fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next
        }
        /^ *[0-9a-f]+:\t/ {
            addr = $1; sub(/:$/, "", addr)
            insn = $0; sub(/^ *[0-9a-f]+:\t/, "", insn); gsub(/[ \t]+/, " ", insn)
            mnemonic = insn; sub(/ .*/, "", mnemonic)
            if (mnemonic ~ pat) {
                where = archive ? file ": " member : file
                print where ": " fn ": " addr ": " insn
            }
        }')"
    if [ -n "$found" ]; then
        printf '%s\n' "$found"
        n="$(printf '%s\n' "$found" | wc -l)"
        fns="$(printf '%s\n' "$found" | awk -F': ' '{ $NF = ""; $(NF-1) = ""; print }' | sort -u | wc -l)"
        echo "check-fma: $file ($arch): $n fused multiply-adds in $fns functions"
        [ "$status" = 2 ] || status=1
    else
        echo "check-fma: $file ($arch): no fused multiply-add"
    fi
done
exit "$status"
