#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) and
# runs each of them for SECONDS (default 60), side by side. Each target's
# corpus grows in build-fuzz/corpus/NAME, seeded from the folders listed
# below; a crashing input is kept in build-fuzz/crashes/NAME/. Exits 1 if any
# target crashed, hung or leaked.
#
#   scripts/fuzz.sh [SECONDS]
set -e
cd "$(dirname "$0")/.."
secs="${1:-60}"
build=build-fuzz

# One line per target: its name (tests/fuzz/fuzz_NAME.cpp, listed in
# FUZZ_TARGETS in CMakeLists.txt) and the folders that seed its corpus. A
# tests/fuzz/NAME.dict, when there is one, gives the fuzzer the format's words.
TARGETS="
pattern data/zako data/middle data/boss tests/fixtures/bulletml tests/fixtures/patterncheck/boss tests/fixtures/patterncheck/refused tests/fixtures/hostile/zako tests/fixtures/hostile/boss tests/fuzz/seeds/pattern
pref tests/fuzz/seeds/pref
replay tests/replays
"

names=$(echo "$TARGETS" | awk 'NF { print $1 }')
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVORTUXE_FUZZ=ON -DVORTUXE_TESTS=OFF -DVORTUXE_BENCH=OFF >/dev/null
for n in $names; do
    cmake --build "$build" -j8 --target "fuzz_$n"
done

# The targets write each input to a file: keep those in memory when possible.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
for n in $names; do
    seeds=$(echo "$TARGETS" | awk -v n="$n" '$1 == n { for (i = 2; i <= NF; i++) print "../" $i }')
    dict=""
    [ -f "tests/fuzz/$n.dict" ] && dict="-dict=../tests/fuzz/$n.dict"
    mkdir -p "$build/corpus/$n" "$build/crashes/$n"
    # shellcheck disable=SC2086
    rm -f "$build/fuzz_$n.status"
    # The status is written whatever the fuzzer's exit, so set -e must not
    # end the subshell first.
    (
        cd "$build" || exit 1
        st=0
        "./fuzz_$n" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="crashes/$n/" $dict "corpus/$n" $seeds \
            >"fuzz_$n.log" 2>&1 || st=$?
        echo "$st" >"fuzz_$n.status"
    ) &
done
wait

failed=0
for n in $names; do
    st=$(cat "$build/fuzz_$n.status" 2>/dev/null || echo "none")
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$n.log" 2>/dev/null | tail -1)
    if [ "$st" = 0 ]; then
        echo "fuzz_$n: ok, ${execs:-?} runs in ${secs}s"
    else
        # libFuzzer names the input it kept: "Test unit written to FILE".
        crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$build/fuzz_$n.log" 2>/dev/null | tail -1)
        echo "fuzz_$n: FAILED (status $st), crash file ${crash:+$build/}${crash:-none written}, log $build/fuzz_$n.log"
        failed=1
    fi
done
exit $failed
