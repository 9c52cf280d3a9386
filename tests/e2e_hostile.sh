#!/bin/bash
# Patterns that once froze or crashed the game, in the checker and the
# headless driver: the check refuses each or the game plays on. The data
# folder holds the shipped middle patterns, and in zako and boss only the
# hostile ones, so every small enemy and every boss plays them. Every run is
# bounded by timeout; running out of it is a failure.
#
# usage: e2e_hostile.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
. "$SRC/tests/e2elib.sh"
TMP=$(mktemp -d /tmp/vortuxe-hostile-XXXXXX)
trap cleanup EXIT
export HOME=$TMP SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
H=$SRC/tests/fixtures/hostile
R=$SRC/tests/fixtures/patterncheck/refused
REFUSED="top-in-bullet.xml doctype-hidden.xml"

# The checker: the two that play run clean (the late one past its fault),
# the two the library would misread are refused with their reason.
out=$(timeout -s KILL 60 "$RUN/vortuxe-check" --steps 3500 "$H/zako" "$H/boss" 2>&1)
check "the checker runs the double-sign patterns past step 3200 (${out##*$'\n'})" \
    [ "${out##*$'\n'}" = "6 runs, 0 problems" ]
for f in $REFUSED; do
    timeout -s KILL 60 "$RUN/vortuxe-check" --category zako "$R/$f" >"$TMP/check.out" 2>&1
    check "the checker refuses $f" grep -q 'FAIL   -- ' "$TMP/check.out"
done

mkdir -p "$TMP/data/zako" "$TMP/data/boss"
for e in "$RUN"/data/*; do
    case ${e##*/} in zako | boss | *.prf* | *.vrp) ;; *) ln -s "$e" "$TMP/data/${e##*/}" ;; esac
done
cp "$H"/zako/*.xml "$TMP/data/zako/"
cp "$H"/boss/*.xml "$TMP/data/boss/"
for f in $REFUSED; do cp "$R/$f" "$TMP/data/zako/"; done

sim() {  # sim NAME ARGS...: the driver on the hostile folder, its output in TMP/NAME
    local name=$1
    shift
    timeout -s KILL 120 "$RUN/vortuxe-sim" --data "$TMP/data" --pref "$TMP/$name.prf" "$@" \
        >"$TMP/$name.out" 2>"$TMP/$name.err"
}
ended() {  # ended NAME STEPS: the run reached its last step
    grep -q "^end step $2 " "$TMP/$1.out"
}

# Cells 4 and 9 once hung in the driver; the title's cursor on STAGE 5
# froze the window.
for cell in 4 9; do
    sim "cell$cell" --start "$cell" --invincible --steps 3000
    check "cell $cell plays its 3000 steps" ended "cell$cell" 3000
done
printf '0\n20 down\n30\n40 down\n50\n60 right\n70\n' >"$TMP/cursor.txt"
sim title --input "$TMP/cursor.txt" --steps 2000
check "the title plays on with the cursor on STAGE 5" ended title 2000
check "the refused files are named once each at start-up" \
    [ "$(grep -c 'Skipped BulletML file' "$TMP/title.err")" = 2 ]

# Stage 3's boss waits 3200 steps, then fires through the double sign: once
# frozen at step 12209, now it fires and the stage goes on.
sim stage3 --start 2 --invincible --steps 14000 --trace
check "stage 3 plays on past its boss's late fire" ended stage3 14000
most=$(awk '$1 == "trace" && $2 > 12300 { if ($11 > m) m = $11 } END { print m + 0 }' "$TMP/stage3.out")
check "the boss fires after its wait ($most records on the field)" [ "$most" -gt 5 ]
check "no pattern was dropped" sh -c "! grep -q 'pattern dropped' '$TMP/stage3.err'"

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
