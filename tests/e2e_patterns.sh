#!/bin/bash
# Every pattern of the game's own data, run alone by vortuxe-check: each
# must load, fire, go away in time (small and middle enemies), keep the
# boss on the field, and stay well inside the pool at full rank; and the
# design rules: no aimed shot from point-blank range, a way through every
# wall, no spot the boss never sweeps, growth with rank, and no two patterns
# of a category nearly alike.
# Arguments: RUN_DIR SOURCE_DIR.
RUN_DIR=$1
out=$("$RUN_DIR/vortuxe-check" --quiet --rules --likeness 0.90 "$RUN_DIR/data/zako" "$RUN_DIR/data/middle" "$RUN_DIR/data/boss")
rc=$?
echo "$out"
if [ $rc -ne 0 ]; then
    echo "vortuxe-check found problems (exit $rc)"
    exit 1
fi
