#!/bin/bash
# Proves that the handheld builds play exactly like the desktop one. For
# each target (mipsel and mipsel-24kf, the MIPS console build under a
# release 1 core without an FPU and under a release 2 core with one; armhf
# and arm64, the ARM handhelds' musl builds) it builds the package and the
# cross-build, then runs the
# cross-built vortuxe-sim and vortuxe-check under the target's qemu beside
# the native ones on the same data folder and compares every printed line
# (frame hashes, --trace lines, the last line), the exit status and the
# written preference file. Runs compared: the title, every menu cell played
# with a scripted input, every shipped boss pattern placed as the boss at
# rank 1.0, the shipped input scripts, the recorded replays (tests/replays,
# verified) and the checker on every pattern folder. Then it runs the
# cross-built tests under the emulator, checks that no fused multiply-add is
# in the game, its tools or the libbulletml they linked, and starts the
# unpacked package without any sysroot from a read-only folder; each package
# sends its title music through ALSA and carries the licences of what it
# links. The console's package is also disassembled (no FPU or release-2
# instruction may be in it); the ARM ones' port files are read.
#
#   scripts/cross-check.sh [TARGET ...]    (default: mipsel mipsel-24kf armhf arm64)
#
# JOBS=N sets the parallel jobs. Prints "cross-check: N passed, N failed";
# exits non-zero on any failure.
set -u
cd "$(dirname "$0")/.."
SRC=$(pwd)
jobs="${JOBS:-$(nproc)}"
STEPS=3000
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(mipsel mipsel-24kf armhf arm64)

NATIVE=$SRC/build
DATA=$NATIVE/data
TMP=$(mktemp -d /tmp/vortuxe-cross-XXXXXX)
trap 'rm -rf "$TMP"' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# ---- the targets ---------------------------------------------------------------

# target_NAME sets where a target builds (TOP), its build folder (BUILD),
# its emulator (QEMU, with its options: EMU), whether its tests run (TESTS)
# and the functions that build it and check its package.
# The console build (musl, soft float, MIPS32 release 1: console-build.sh)
# runs under the 4Kc, a release 1 core without an FPU (JZ4740, JZ4725B),
# then under the 24Kf, a release 2 core with one (JZ4760, JZ4770).
target_mipsel() {
    TOP=$SRC/build-cross BUILD=$SRC/build-cross/console QEMU=qemu-mipsel TESTS=1
    EMU=(qemu-mipsel -cpu 4Kc)
    build_target() { ./scripts/package-opk.sh && ./scripts/console-build.sh; }
    check_package() { check_isa; check_opk 4Kc; check_sound opk "$TMP/pkg" qemu-mipsel -cpu 4Kc ./vortuxe.dge; }
}
target_mipsel-24kf() {
    TOP=$SRC/build-cross BUILD=$SRC/build-cross/console QEMU=qemu-mipsel TESTS=0
    EMU=(qemu-mipsel -cpu 24Kf)
    build_target() { ./scripts/package-opk.sh && ./scripts/console-build.sh; }
    check_package() { check_opk 24Kf; }
}
target_armhf() {
    TOP=$SRC/build-armhf BUILD=$SRC/build-armhf/build QEMU=qemu-arm TESTS=1
    EMU=(qemu-arm)
    build_target() { build_arm armhf; }
    check_package() { check_arm_package armhf; }
}
target_arm64() {
    TOP=$SRC/build-arm64 BUILD=$SRC/build-arm64/build QEMU=qemu-aarch64 TESTS=1
    EMU=(qemu-aarch64)
    build_target() { build_arm arm64; }
    check_package() { check_arm_package arm64; }
}

build_arm() {  # build_arm ARCH
    ./scripts/package-arm.sh "$1" && ./scripts/cross-build.sh --arch "$1"
}

for t in "${TARGETS[@]}"; do
    if ! declare -F "target_$t" >/dev/null; then
        echo "cross-check: unknown target '$t' (mipsel, mipsel-24kf, armhf or arm64)" >&2
        exit 2
    fi
done

# ---- native and emulated runs side by side -------------------------------------

# Runs one tool of one build; output, status and preference file land in
# $TMP/NAME.HOW[.rc] and $TMP/NAME.HOW.d/vortuxe.prf; HOW is native, fma or
# the target being checked. Each run works in a folder of its own, named the
# same in its messages in every build: the game keeps its replays beside the
# preference file.
run_one() {  # run_one HOW NAME TOOL ARGS...
    local how=$1 name=$2 tool=$3
    shift 3
    local pref=() cmd
    mkdir -p "$TMP/$name.$how.d"
    [ "$tool" = vortuxe-sim ] && pref=(--pref vortuxe.prf)
    case $how in
    native) cmd=("$NATIVE/$tool") ;;
    fma) cmd=("$FMA/$tool") ;;
    *) cmd=("${EMU[@]}" "$BUILD/$tool") ;;
    esac
    (cd "$TMP/$name.$how.d" && exec "${cmd[@]}" "$@" "${pref[@]}") >"$TMP/$name.$how" 2>&1
    echo $? >"$TMP/$name.$how.rc"
}

# Runs every case of the list in one build, JOBS at a time.
run_all() {  # run_all HOW
    local running=0 c
    for c in "${CASES[@]}"; do
        # shellcheck disable=SC2086
        run_one "$1" $c &
        running=$((running + 1))
        if [ "$running" -ge "$jobs" ]; then
            wait -n
            running=$((running - 1))
        fi
    done
    wait
}

# Compares a run of another build with the native one.
compare() {  # compare NAME HOW
    local n=$TMP/$1.native x=$TMP/$1.$2
    if ! grep -q . "$n"; then
        fail "$1: the native run printed nothing"
    elif ! cmp -s "$n" "$x"; then
        fail "$1 ($2): the outputs differ"
        diff "$n" "$x" | head -6
    elif ! cmp -s "$n.rc" "$x.rc"; then
        fail "$1 ($2): exit status $(cat "$n.rc") native, $(cat "$x.rc") here"
    elif [ -f "$n.d/vortuxe.prf" ] || [ -f "$x.d/vortuxe.prf" ]; then
        if cmp -s "$n.d/vortuxe.prf" "$x.d/vortuxe.prf"; then pass; else fail "$1 ($2): the preference files differ"; fi
    else
        pass
    fi
}

compare_all() {  # compare_all HOW
    local before=$failed c
    for c in "${CASES[@]}"; do
        compare "${c%% *}" "$1"
    done
    echo "runs compared ($1): $((${#CASES[@]} - failed + before)) of ${#CASES[@]} identical"
}

# The native build first: its data folder lists the runs.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target vortuxe-sim vortuxe-check ||
    { echo "cross-check: 0 passed, 1 failed"; exit 1; }

# Frame hashes every 250 steps of a run.
HASHES=()
for ((s = 0; s <= STEPS; s += 250)); do HASHES+=(--hash "$s"); done
SIM=(--data "$DATA" --steps "$STEPS" --trace "${HASHES[@]}")
WEAVE=$SRC/tests/scripts/weave.txt

CASES=()
add_case() { CASES+=("$*"); }  # add_case NAME TOOL ARGS... (no spaces inside)
add_case title vortuxe-sim "${SIM[@]}"
for cell in $(seq 0 13); do
    add_case "cell$cell" vortuxe-sim "${SIM[@]}" --start "$cell" --input "$WEAVE"
done
for f in "$DATA"/boss/*.xml; do
    add_case "boss-$(basename "$f" .xml)" vortuxe-sim "${SIM[@]}" --place "$f" --boss --rank 1.0 \
        --invincible --input "$WEAVE"
done
for f in "$SRC"/tests/scripts/*.txt; do
    add_case "script-$(basename "$f" .txt)" vortuxe-sim --data "$DATA" --steps 6000 --trace \
        "${HASHES[@]}" --input "$f"
done
for f in "$SRC"/tests/replays/*.vrp; do
    add_case "replay-$(basename "$f" .vrp)" vortuxe-sim --data "$DATA" --replay "$f" --verify
done
for d in zako middle boss; do
    add_case "check-$d" vortuxe-check "$DATA/$d"
done

# ---- the cross-built tests under the emulator -------------------------------

# Runs a cross-build's ctest under its emulator and counts its tests.
run_ctest() {  # run_ctest NAME
    local log=$TMP/ctest.$1.log summary total bad
    (cd "$BUILD" && ctest -j"$jobs" --output-on-failure >"$log" 2>&1)
    summary=$(grep "tests passed, .* tests failed out of" "$log")
    echo "${summary:-no ctest summary}"
    total=$(echo "$summary" | sed -n 's/.* out of \([0-9]*\).*/\1/p')
    bad=$(echo "$summary" | sed -n 's/.*, \([0-9]*\) tests failed.*/\1/p')
    if [ -z "$total" ] || [ "$total" -eq 0 ]; then
        fail "$1: the cross-built tests did not run"
    else
        passed=$((passed + total - bad))
        failed=$((failed + bad))
        [ "$bad" -eq 0 ] || sed -n '/The following tests FAILED/,$p' "$log"
    fi
}

# ---- no fused multiply-add ----------------------------------------------------

# The game's own code, the game and tools as linked (every library and the
# C library's libm in them: all built from source without fused
# multiply-adds) and the libbulletml the build linked hold no fused
# multiply-add.
check_fma_free() {  # check_fma_free NAME
    local b=$BUILD lib
    lib=$(sed -n 's/^BULLETML_ROOT:PATH=//p' "$b/CMakeCache.txt")
    if [ -n "$lib" ]; then
        lib=$lib/lib/libbulletml.a
    else
        lib=$(sed -n 's/^BULLETML_LIB:FILEPATH=//p' "$b/CMakeCache.txt")
    fi
    if sh scripts/check-fma.sh "$b/libvortuxe_core.a" "$b/vortuxe.dge" "$b/vortuxe-sim" "$b/vortuxe-check" "$lib" \
        >"$TMP/fma.$1.log" 2>&1; then
        pass
    else
        fail "$1: fused multiply-adds found"
    fi
    grep "^check-fma:" "$TMP/fma.$1.log"
}

# ---- the packages on their own ----------------------------------------------

check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then pass; else fail "package: $what"; fi
}

# As root a package runs as nobody, for whom its read-only folder really is
# read-only.
ASUSER=()
if [ "$(id -u)" -eq 0 ]; then
    ASUSER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# Starts a packaged game on the dummy drivers, waits until FILE appears (the
# title writes the preference file) and ends it with SIGTERM; its output goes
# to OUT and its exit status to $rc.
run_package() {  # run_package DIR OUT FILE COMMAND...
    local dir=$1 out=$2 file=$3 pid
    shift 3
    (cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$H" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "${ASUSER[@]}" "$@") >"$out" 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do
        [ -f "$file" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 1
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
}

# A fresh player's folder, owned by whoever the package runs as.
fresh_home() {
    H=$TMP/home-$1
    mkdir -p "$H"
    chmod 755 "$TMP"
    [ ${#ASUSER[@]} -eq 0 ] || chown nobody "$H"
}

# The unpacked OPK, read-only as the device mounts it, run under the
# emulator with no sysroot: start-up, the title, SIGTERM, exit status 0 (a quit) and
# the preference file saved in the player's folder.
check_opk() {  # check_opk CPU
    echo "== the unpacked package, read-only, under qemu-mipsel -cpu $1"
    local pkg=$TMP/pkg
    fresh_home "opk-$1"
    [ ! -d "$pkg" ] || chmod -R u+w "$pkg"
    rm -rf "$pkg"
    unsquashfs -q -n -no-xattrs -d "$pkg" build-cross/vortuxe.opk >/dev/null
    chmod -R a-w "$pkg"
    run_package "$pkg" "$TMP/opk.out" "$H/.vortuxe/vortuxe.prf" qemu-mipsel -cpu "$1" ./vortuxe.dge
    check "the start-up banner names the package's data folder" grep -q "^DataPath is .*/pkg/data/\$" "$TMP/opk.out"
    check "the title is reached: the preference file is saved in \$HOME/.vortuxe/" \
        [ -f "$H/.vortuxe/vortuxe.prf" ]
    check "SIGTERM ends it as a quit, with status 0 (got $rc)" [ "$rc" -eq 0 ]
    check "the preference file holds 116 words" [ "$(stat -c %s "$H/.vortuxe/vortuxe.prf" 2>/dev/null)" = 464 ]
    check "nothing is written into the package" [ -z "$(find "$pkg" -name '*.prf')" ]
    check_licences "opk" "$pkg/licenses"
    [ "$rc" -eq 0 ] || cat "$TMP/opk.out"
    chmod -R u+w "$pkg"
}

# ---- the console's own checks ---------------------------------------------------

# Every FPU instruction (a coprocessor 1 load, store, move or branch, a .s,
# .d, .w, .l or .ps operation, an $f register) and every release-2 one in
# objdump's listing, with its function. rdhwr of register 29, the thread
# pointer read, stays: every MIPS Linux kernel emulates it on release 1.
ISA_AWK='
/^[0-9a-f]+ <.*>:$/ { fn = $2; next }
/^ *[0-9a-f]+:\t[0-9a-f]+ \t/ {
    split($0, f, "\t"); op = f[3]; args = f[4]
    fpu = op ~ /^[ls][wd]c1$|^[mc][ft]h?c1$|^bc1|\.(s|d|w|l|ps)$/ || args ~ /\$f[0-9]/
    r2 = op ~ /^(ext|ins|wsbh|seb|seh|rotr|rotrv|di|ei|rdpgpr|wrpgpr|synci|jalr\.hb|jr\.hb|pause)$/ ||
        (op == "rdhwr" && args !~ /,\$29$/)
    if (fpu || r2) print (fpu ? "FPU " : "release 2 ") fn " " op " " args
}'

# The packaged game disassembled: MIPS32 release 1, soft float, nothing else.
check_isa() {
    local dir=$TMP/isa bad
    unsquashfs -q -n -no-xattrs -d "$dir" build-cross/vortuxe.opk vortuxe.dge >/dev/null
    bad=$(mipsel-linux-gnu-objdump -d -m mips:isa32r2 "$dir/vortuxe.dge" | awk "$ISA_AWK")
    check "the game holds no FPU or release-2 instruction ($(echo -n "$bad" | grep -c .) found)" [ -z "$bad" ]
    [ -z "$bad" ] || echo "$bad" | head -10
    check "the game's ELF attributes say MIPS32 release 1, soft float" \
        [ "$(mipsel-linux-gnu-readelf -A "$dir/vortuxe.dge" | grep -cx 'ISA: MIPS32\|FP ABI: Soft float')" = 2 ]
}

# The title music through ALSA, from the package unpacked in DIR: a
# configuration whose default PCM is the file plugin over a null slave
# writes every sample into a FIFO (a null
# slave never waits, so a plain file would grow without end); the reader
# counts the loud samples. Without any ALSA device or /dev/dsp the game says
# so in one line and plays on.
check_sound() {  # check_sound NAME DIR COMMAND...: the game started by COMMAND in DIR
    local name=$1 run=$2 dir=$TMP/sound-$1 fifo=$TMP/sound-$1/pcm.fifo pid reader
    shift 2
    echo "== the $name package's sound through ALSA under $1"
    mkdir -p "$dir"
    mkfifo "$fifo"
    printf 'pcm.!default {\n type file\n slave.pcm { type null }\n file "%s"\n format raw\n}\n' \
        "$fifo" >"$dir/alsa.conf"
    python3 - "$fifo" >"$dir/count" <<'PY' &
import array, sys, time
# Reads 16-bit samples until 22050 loud ones (a second's worth) or 120 s.
start, loud, first = time.monotonic(), 0, -1.0
with open(sys.argv[1], 'rb') as f:
    while loud < 22050 and time.monotonic() - start < 120:
        chunk = f.read(65536)
        if not chunk:
            break
        if chunk.count(0) != len(chunk):
            n = sum(1 for s in array.array('h', chunk[:len(chunk) // 2 * 2]) if abs(s) > 256)
            if n and first < 0:
                first = time.monotonic() - start
            loud += n
print(loud, "%.1f" % first)
PY
    reader=$!
    (cd "$run" && exec env -i PATH=/usr/bin:/bin HOME="$dir" SDL_VIDEODRIVER=dummy \
        ALSA_CONFIG_PATH="$dir/alsa.conf" "$@") >"$dir/game.out" 2>&1 &
    pid=$!
    wait "$reader"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    read -r loud first <"$dir/count"
    echo "title music through ALSA: ${loud:-0} loud samples, the first after ${first:-?} s"
    check "$name: the title music comes through ALSA (${loud:-0} loud samples, the first after ${first:-?} s)" \
        [ "${loud:-0}" -ge 22050 ]
    # (SDL's own "ALSA write failed" follows once the reader has gone.)
    check "$name: ALSA opens without a word: none of alsa-lib's messages, no failure line" \
        [ "$(grep -c '^ALSA lib\|^ALSA did not open\|^Couldn.t open audio' "$dir/game.out")" = 0 ]
    [ ! -e /dev/dsp ] || return 0 # OSS would open here
    : >"$dir/empty.conf"
    (cd "$run" && exec timeout -s TERM 20 env -i PATH=/usr/bin:/bin HOME="$dir" SDL_VIDEODRIVER=dummy \
        ALSA_CONFIG_PATH="$dir/empty.conf" "$@") >"$dir/silent.out" 2>&1
    check "$name: with no sound device, one line says so with ALSA's first error: $(grep -v '^Vortuxe\|^Exepath\|^DataPath' "$dir/silent.out" | head -3 | tr '\n' '|')" \
        [ "$(grep -cv '^Vortuxe\|^Exepath\|^DataPath' "$dir/silent.out")" = 1 -a \
        "$(grep -c '^Couldn.t open audio: .* (ALSA: .*)$' "$dir/silent.out")" = 1 ]
}

# The ARM package unpacked twice, its launcher started under the emulator
# with no sysroot (its exec lines made to go through qemu): on a writable
# card the saves and the log land in vortuxe/saves/ beside the game; from a
# read-only copy in $HOME/.vortuxe/. Nothing is ever written into the data.
check_arm_package() {  # check_arm_package ARCH
    local arch=$1 how pkg saves logfile
    for how in writable read-only; do
        echo "== the $arch package, $how, its launcher under $QEMU without a sysroot"
        pkg=$TMP/$arch-$how
        fresh_home "$arch-$how"
        mkdir -p "$pkg"
        unzip -q "$TOP/vortuxe-$arch.zip" -d "$pkg"
        sed -i "s|exec \$run \./bin/vortuxe|exec \$run $QEMU ./bin/vortuxe|" "$pkg/Vortuxe.sh"
        if [ "$how" = writable ]; then
            saves=$pkg/vortuxe/saves/.vortuxe logfile=$pkg/vortuxe/saves/log.txt
            [ ${#ASUSER[@]} -eq 0 ] || chown -R nobody "$pkg"
        else
            saves=$H/.vortuxe logfile=$H/.vortuxe/log.txt
            chmod -R a-w "$pkg"
        fi
        run_package "$pkg" "$TMP/$arch-$how.out" "$saves/vortuxe.prf" sh ./Vortuxe.sh
        cat "$logfile" >>"$TMP/$arch-$how.out" 2>/dev/null
        check "$arch $how: the data folder is the package's" \
            grep -q "^DataPath is .*/$arch-$how/vortuxe/share/vortuxe/data/\$" "$TMP/$arch-$how.out"
        check "$arch $how: the title is reached, the preference file is saved in ${saves#$TMP/}" \
            [ "$(stat -c %s "$saves/vortuxe.prf" 2>/dev/null)" = 464 ]
        check "$arch $how: SIGTERM ends it as a quit, with status 0 (got $rc)" [ "$rc" -eq 0 ]
        check "$arch $how: the button settings are installed beside the saves, read without complaint" \
            sh -c "cmp -s '$pkg/vortuxe/vortuxe.cfg' '$saves/vortuxe.cfg' && ! grep -q 'vortuxe.cfg:' '$TMP/$arch-$how.out'"
        check "$arch $how: nothing is written into the data folder" \
            [ -z "$(find "$pkg/vortuxe/share" -newer "$pkg/Vortuxe.sh" -o -name '*.prf')" ]
        [ "$rc" -eq 0 ] || cat "$TMP/$arch-$how.out"
        chmod -R u+w "$pkg"
    done
    [ "$arch" != arm64 ] || check_refusal "$TMP/$arch-writable"
    check_port_files "$arch" "$TMP/$arch-read-only"
    check_licences "$arch" "$TMP/$arch-read-only/vortuxe/licenses"
    check_sound "$arch" "$TMP/$arch-read-only/vortuxe" "$QEMU" ./bin/vortuxe
}

# The arm64 launcher on a 32-bit system (uname answering armv7l): it stops
# with status 1 and one line naming both packages, on standard error and in
# its log.
check_refusal() {  # check_refusal DIR
    local line="Vortuxe: this is the 64-bit ARM (arm64) package and this system is 32-bit (armv7l): use vortuxe-armhf.zip"
    mkdir -p "$TMP/fake-bin"
    printf '#!/bin/sh\necho armv7l\n' >"$TMP/fake-bin/uname"
    chmod 755 "$TMP/fake-bin/uname"
    (cd "$1" && PATH=$TMP/fake-bin:$PATH sh ./Vortuxe.sh) >"$TMP/refusal.out" 2>&1
    rc=$?
    check "arm64 on a 32-bit system: status 1 (got $rc), one line on standard error and in the log: $(head -2 "$TMP/refusal.out")" \
        [ "$rc" -eq 1 -a "$(cat "$TMP/refusal.out")" = "$line" -a "$(cat "$1/vortuxe/saves/log.txt")" = "$line" ]
}

# The ports collections' files of an unpacked ARM package: port.json parses
# and names the archive, its architecture and exactly the items at the top of
# the archive; gameinfo.xml parses and points at the launcher and the
# screenshot, a 320 x 240 or 640 x 480 PNG.
check_port_files() {  # check_port_files ARCH DIR
    local want
    case $1 in armhf) want=armhf ;; arm64) want=aarch64 ;; esac
    if python3 - "$2" "vortuxe-$1.zip" "$want" >"$TMP/port-$1.log" 2>&1 <<'PY'; then pass; else fail "$1: the port's files: $(cat "$TMP/port-$1.log")"; fi
import json, os, struct, sys
import xml.etree.ElementTree as ET
top, zipname, arch = sys.argv[1:4]
port = json.load(open(os.path.join(top, "vortuxe", "port.json")))
attr = port["attr"]
assert port["name"] == zipname, "name %r" % port["name"]
assert sorted(port["items"]) == sorted(os.listdir(top)), "items %r, archive %r" % (port["items"], os.listdir(top))
assert attr["arch"] == [arch], "arch %r" % attr["arch"]
assert attr["title"] == "Vortuxe" and attr["desc"] and attr["porter"], "title, desc or porter"
game = ET.parse(os.path.join(top, "vortuxe", "gameinfo.xml")).getroot().find("game")
assert game.findtext("path") == "./Vortuxe.sh", "gameinfo path"
shot = os.path.join(top, game.findtext("image"))
with open(shot, "rb") as f:
    head = f.read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) in ((320, 240), (640, 480)), "screenshot"
for name in ("README.md", "licenses/LICENSE"):
    assert os.path.getsize(os.path.join(top, "vortuxe", name)) > 0, name
PY
}

# A package's licences: the game's own and one file for each library linked
# into the game, each named in the index.
check_licences() {  # check_licences NAME DIR
    local lib missing=""
    for lib in LICENSE README gcc-runtime musl zlib libpng libmikmod alsa-lib SDL SDL_mixer pugixml libbulletml; do
        case $lib in LICENSE | README) f=$2/$lib ;; *) f=$2/$lib.copyright ;; esac
        [ -s "$f" ] || missing="$missing $lib"
        case $lib in LICENSE | README) ;; *) grep -q "^  $lib.copyright\$" "$2/README" || missing="$missing $lib(index)" ;; esac
    done
    check "$1: the licences of the game and of every library linked into it${missing:+ (missing:$missing)}" [ -z "$missing" ]
    check "$1: the LGPL's texts are there" [ -s "$2/common-licenses/LGPL-2.1" -a -s "$2/common-licenses/LGPL-2" ]
}

# ---- every target -------------------------------------------------------------

echo "== ${#CASES[@]} runs, native"
run_all native

for t in "${TARGETS[@]}"; do
    "target_$t"
    echo "== $t: building"
    if ! JOBS="$jobs" build_target; then
        fail "$t: the build failed"
        continue
    fi
    echo "== $t: ${#CASES[@]} runs under $QEMU"
    run_all "$t"
    compare_all "$t"
    if diff -r -x '*.prf' "$NATIVE/data" "$BUILD/data" >/dev/null; then
        pass
    else
        fail "$t: the cross-build's data folder differs from the host's"
    fi
    if [ "$TESTS" = 1 ]; then
        echo "== $t: the cross-built tests under $QEMU"
        run_ctest "$t"
    fi
    echo "== $t: no fused multiply-add"
    check_fma_free "$t"
    check_package
done

# ---- a host build that may fuse multiply-adds -----------------------------------

# Where the CPU has fused multiply-adds, a host build allowed to use them must
# still compute every float as written: its inner-product test and its runs
# must match the plain build's.
if grep -qw fma /proc/cpuinfo; then
    echo "== a host build with fused multiply-adds available (-mfma)"
    FMA=$SRC/build-cross/fma
    if cmake -S . -B "$FMA" -DCMAKE_CXX_FLAGS=-mfma -DVORTUXE_BENCH=OFF >"$TMP/fma.log" 2>&1 &&
        cmake --build "$FMA" -j"$jobs" --target test_math vortuxe-sim vortuxe-check >>"$TMP/fma.log" 2>&1; then
        if "$FMA/test_math" >>"$TMP/fma.log" 2>&1; then pass; else fail "fma: test_math"; fi
        run_all fma
        compare_all fma
    else
        tail -20 "$TMP/fma.log"
        fail "fma: the build failed"
    fi
fi

echo "cross-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
