#!/bin/bash
# Every pattern of the game's own data, run alone by vortuxe-check: each
# must load, fire, go away in time (small and middle enemies), keep the
# boss on the field, and stay well inside the pool at full rank.
# Arguments: RUN_DIR SOURCE_DIR.
RUN_DIR=$1
out=$("$RUN_DIR/vortuxe-check" --quiet "$RUN_DIR/data/zako" "$RUN_DIR/data/middle" "$RUN_DIR/data/boss")
rc=$?
echo "$out"
if [ $rc -ne 0 ]; then
    echo "vortuxe-check found problems (exit $rc)"
    exit 1
fi
