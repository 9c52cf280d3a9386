#!/bin/bash
# Soak run: the headless driver plays seeded random input (every menu cell,
# pauses, game overs, never a quit) for a long time under AddressSanitizer
# and UndefinedBehaviorSanitizer, printing the peak memory every 10^5 steps.
# It fails on a sanitizer report, an early end, or memory that keeps growing
# through the second half of the run.
#
# usage: scripts/soak.sh [--run-dir DIR] [--steps N] [--seed N] [--every N]
#   --run-dir DIR  a built run directory (default: build-asan, configured and
#                  built with the sanitizers when missing)
#   --steps N      logic steps (default 1000000)
#   --seed N       seed of the random input (default 1)
#   --every N      steps between memory reports (default 100000, or steps/5
#                  when that is smaller)
# The peak may grow by at most SOAK_GROWTH_KB (default 8192) from the report
# at half way to the last one: the rare crowded scene raises the peak early
# on, while a leak keeps raising it to the end.
set -u
here=$(pwd)
cd "$(dirname "$0")/.."
RUN=
STEPS=1000000
SEED=1
EVERY=
while [ $# -gt 0 ]; do
    case $1 in
    --run-dir) case $2 in /*) RUN=$2 ;; *) RUN=$here/$2 ;; esac; shift 2 ;;
    --steps) STEPS=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --every) EVERY=$2; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--run-dir DIR] [--steps N] [--seed N] [--every N]" >&2; exit 2 ;;
    esac
done
if [ -z "$EVERY" ]; then
    EVERY=100000
    [ $((STEPS / 5)) -lt "$EVERY" ] && EVERY=$((STEPS / 5))
    [ "$EVERY" -lt 1 ] && EVERY=1
fi
if [ -z "$RUN" ]; then
    RUN=build-asan
    if [ ! -x "$RUN/vortuxe-sim" ]; then
        jobs=$(nproc)
        [ "$jobs" -gt 8 ] && jobs=8
        cmake -S . -B "$RUN" -DCMAKE_BUILD_TYPE=Debug -DVORTUXE_SANITIZE=ON >/dev/null &&
            cmake --build "$RUN" -j"$jobs" --target vortuxe-sim >/dev/null || exit 1
    fi
fi
SIM=$RUN/vortuxe-sim
[ -x "$SIM" ] || { echo "soak: no $SIM" >&2; exit 1; }

TMP=$(mktemp -d /tmp/vortuxe-soak-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/home"
# The sanitizers stop at the first report; a small quarantine keeps the
# freed-memory pool from looking like growth.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}:quarantine_size_mb=16"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}"

echo "soak: $STEPS steps of random input, seed $SEED, $SIM"
start=$(date +%s)
HOME=$TMP/home "$SIM" --random-input "$SEED" --steps "$STEPS" --rss-every "$EVERY" \
    >"$TMP/out.txt" 2>"$TMP/err.txt" &
pid=$!
# Show the memory reports as they come.
tail -n +1 -f "$TMP/out.txt" --pid "$pid" 2>/dev/null | grep --line-buffered '^rss ' &
wait "$pid"
rc=$?
sleep 0.2
secs=$(($(date +%s) - start))

fails=0
fail() { echo "soak FAIL: $*"; fails=$((fails + 1)); }
[ "$rc" -eq 0 ] || fail "the driver ended with status $rc"
if grep -q 'Sanitizer\|runtime error' "$TMP/err.txt"; then
    fail "sanitizer report:"
    sed -n 1,40p "$TMP/err.txt"
fi
last=$(grep '^end step' "$TMP/out.txt")
[ -n "$last" ] || fail "no end line"
reached=$(echo "$last" | awk '{print $3}')
[ "${reached:-0}" -ge "$STEPS" ] || fail "stopped at step ${reached:-?} of $STEPS"

games=$(grep -c '^game step' "$TMP/out.txt")
cells=$(grep '^game step' "$TMP/out.txt" | awk '{print $5}' | sort -n | uniq | tr '\n' ' ')
pauses=$(grep -c 'status PAUSE$' "$TMP/out.txt")
[ "$games" -gt 0 ] || fail "no game was started"
[ "$pauses" -gt 0 ] || fail "the game was never paused"

first=$(grep '^rss ' "$TMP/out.txt" | head -n1 | awk '{print $5}')
half=$(awk -v h=$((STEPS / 2)) '/^rss / && $3 >= h {print $5; exit}' "$TMP/out.txt")
final=$(grep '^rss ' "$TMP/out.txt" | tail -n1 | awk '{print $5}')
limit=${SOAK_GROWTH_KB:-8192}
if [ -n "$half" ] && [ -n "$final" ]; then
    growth=$((final - half))
    [ "$growth" -le "$limit" ] || fail "peak memory grew by $growth kB in the second half (limit $limit kB)"
else
    fail "no memory report"
    growth=?
fi

echo "$last"
echo "soak: $games games on cells { $cells}, $pauses pauses, peak memory ${first:-?} kB first, ${half:-?} at half way, ${final:-?} at the end (+$growth in the second half), $secs s"
if [ "$fails" -ne 0 ]; then
    echo "soak: $fails check(s) failed"
    exit 1
fi
echo "soak: passed"
