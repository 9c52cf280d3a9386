#!/bin/bash
# Every pattern of the game's own data, run alone by vortuxe-check: each
# must load, fire, go away in time (small and middle enemies), keep the
# boss on the field, and stay well inside the pool at full rank.
# Arguments: RUN_DIR SOURCE_DIR. Exit 77 (skipped) until every category
# has a pattern.
RUN_DIR=$1
for d in zako middle boss; do
    if ! ls "$RUN_DIR/data/$d"/*.xml >/dev/null 2>&1; then
        echo "no patterns in $RUN_DIR/data/$d yet: skipped"
        exit 77
    fi
done
out=$("$RUN_DIR/vortuxe-check" --quiet "$RUN_DIR/data/zako" "$RUN_DIR/data/middle" "$RUN_DIR/data/boss")
rc=$?
echo "$out"
if [ $rc -ne 0 ]; then
    echo "vortuxe-check found problems (exit $rc)"
    exit 1
fi
