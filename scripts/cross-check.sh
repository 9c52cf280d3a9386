#!/bin/bash
# Proves that the handheld build plays exactly like the desktop one: builds
# the package (scripts/package-opk.sh: sysroot, cross-build, OPK), then runs
# the cross-built vortuxe-sim and vortuxe-check under qemu-mipsel beside the
# native ones on the same data folder and compares every printed line (frame
# hashes, --trace lines, the last line), the exit status and the written
# preference file. Runs compared: the title, every menu cell played with a
# scripted input, every shipped boss pattern placed as the boss at rank 1.0,
# the shipped input scripts, the recorded replays (tests/replays, verified)
# and the checker on every pattern folder. Then it
# runs the cross-built tests under the emulator, and the unpacked package
# without any sysroot from a read-only folder.
#
#   scripts/cross-check.sh           JOBS=N sets the parallel jobs
#
# Prints "cross-check: N passed, N failed"; exits non-zero on any failure.
set -u
cd "$(dirname "$0")/.."
SRC=$(pwd)
jobs="${JOBS:-$(nproc)}"
STEPS=3000

JOBS="$jobs" ./scripts/package-opk.sh && JOBS="$jobs" ./scripts/cross-build.sh ||
    { echo "cross-check: 0 passed, 1 failed"; exit 1; }
cmake --build build -j"$jobs" --target vortuxe-sim vortuxe-check ||
    { echo "cross-check: 0 passed, 1 failed"; exit 1; }

SYSROOT=$SRC/build-cross/sysroot
NATIVE=$SRC/build
CROSS=$SRC/build-cross/build
EMU="qemu-mipsel -L $SYSROOT"
DATA=$NATIVE/data
TMP=$(mktemp -d /tmp/vortuxe-cross-XXXXXX)
trap 'rm -rf "$TMP"' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# ---- native and emulated runs side by side -------------------------------------

# Runs one tool of one build; output, status and preference file land in
# $TMP/NAME.HOW[.rc] and $TMP/NAME.HOW.d/vortuxe.prf. Each run works in a
# folder of its own, named the same in its messages in every build: the
# game keeps its replays beside the preference file.
run_one() {  # run_one HOW NAME TOOL ARGS...
    local how=$1 name=$2 tool=$3
    shift 3
    local pref=() cmd
    mkdir -p "$TMP/$name.$how.d"
    [ "$tool" = vortuxe-sim ] && pref=(--pref vortuxe.prf)
    case $how in
    native) cmd=("$NATIVE/$tool") ;;
    cross) cmd=($EMU "$CROSS/$tool") ;;
    fma) cmd=("$FMA/$tool") ;;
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

echo "== ${#CASES[@]} runs, native and under qemu-mipsel"
run_all native
run_all cross
for c in "${CASES[@]}"; do
    compare "${c%% *}" cross
done
echo "runs compared: $passed passed, $failed failed"

if diff -r -x '*.prf' "$NATIVE/data" "$CROSS/data" >/dev/null; then
    pass
else
    fail "the cross-build's data folder differs from the host's"
fi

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
        for c in "${CASES[@]}"; do
            compare "${c%% *}" fma
        done
    else
        tail -20 "$TMP/fma.log"
        fail "fma: the build failed"
    fi
fi

# ---- the cross-built tests under the emulator -------------------------------

echo "== the cross-built tests under qemu-mipsel"
(cd "$CROSS" && ctest -j"$jobs" --output-on-failure >"$TMP/ctest.log" 2>&1)
summary=$(grep "tests passed, .* tests failed out of" "$TMP/ctest.log")
echo "${summary:-no ctest summary}"
total=$(echo "$summary" | sed -n 's/.* out of \([0-9]*\).*/\1/p')
bad=$(echo "$summary" | sed -n 's/.*, \([0-9]*\) tests failed.*/\1/p')
if [ -z "$total" ] || [ "$total" -eq 0 ]; then
    fail "the cross-built tests did not run"
else
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    [ "$bad" -eq 0 ] || sed -n '/The following tests FAILED/,$p' "$TMP/ctest.log"
fi

# ---- the package on its own -------------------------------------------------

# The unpacked package, read-only as the device mounts it, run under the
# emulator with no sysroot: start-up, the title, SIGTERM, exit status 1 and
# the preference file saved in the player's folder. As root it runs as nobody,
# for whom the folder really is read-only.
echo "== the unpacked package, read-only, under qemu-mipsel without a sysroot"
PKG=$TMP/pkg
H=$TMP/home
unsquashfs -q -n -no-xattrs -d "$PKG" build-cross/vortuxe.opk >/dev/null
mkdir -p "$H"
chmod -R a-w "$PKG"
chmod 755 "$TMP"
asuser=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$H"
    asuser=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd "$PKG" && exec env -i PATH=/usr/bin:/bin HOME="$H" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "${asuser[@]}" qemu-mipsel ./vortuxe.dge) >"$TMP/opk.out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do  # the title writes the preference file
    [ -f "$H/.vortuxe/vortuxe.prf" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 1
kill -TERM "$pid" 2>/dev/null
wait "$pid"
rc=$?
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then pass; else fail "package: $what"; fi
}
check "the start-up banner names the package's data folder" grep -q "^DataPath is .*/pkg/data/\$" "$TMP/opk.out"
check "the title is reached: the preference file is saved in \$HOME/.vortuxe/" \
    [ -f "$H/.vortuxe/vortuxe.prf" ]
check "SIGTERM ends it with status 1 (got $rc)" [ "$rc" -eq 1 ]
check "the preference file holds 116 words" [ "$(stat -c %s "$H/.vortuxe/vortuxe.prf" 2>/dev/null)" = 464 ]
check "nothing is written into the package" [ -z "$(find "$PKG" -name '*.prf')" ]
[ "$rc" -eq 1 ] || cat "$TMP/opk.out"
chmod -R u+w "$PKG"

echo "cross-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
