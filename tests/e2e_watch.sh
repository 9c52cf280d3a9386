#!/bin/bash
# Replays watched from the title play as they were recorded, whatever the
# way their game began: every shipped replay (the autopilot's), and games
# the driver started right after start-up (--start) in which a bullet
# reaches the ship just as its first invincibility ends.
#
# usage: e2e_watch.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
SIM=$RUN/vortuxe-sim
TMP=$(mktemp -d /tmp/vortuxe-watch-XXXXXX)
. "$SRC/tests/e2elib.sh"
trap cleanup EXIT
export HOME=$TMP/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
printf '0\n10 slow\n14\n' >"$TMP/watch.txt"

# watch NAME CELL STEPS: the title's slow key on CELL (the last cell played
# in NAME's folder) plays its replay; it must end as recorded, unremarked.
watch() {
    local d=$TMP/$1
    "$SIM" --data "$RUN/data" --pref "$d/vortuxe.prf" --input "$TMP/watch.txt" --steps "$3" \
        >"$d/watch.out" 2>"$d/watch.err"
    check "$1 plays from the title" grep -q "^Playing replay $d/" "$d/watch.out"
    check "$1 ends as recorded" grep -q '^Replay ended at step' "$d/watch.out"
    check "$1 without a complaint" [ ! -s "$d/watch.err" ]
    [ -s "$d/watch.err" ] && cat "$d/watch.err"
}

# A game started by the driver: the folder's last cell and its newest game.
record() {
    mkdir -p "$TMP/$1"
    "$SIM" --data "$RUN/data" --pref "$TMP/$1/vortuxe.prf" --start "$2" --steps "$3" \
        --input /dev/null >/dev/null 2>&1
}

for f in "$SRC"/tests/replays/cell-*.vrp; do
    name=$(basename "$f" .vrp)
    cell=$((10#${name#cell-}))
    record "$name" "$cell" 1
    cp "$f" "$TMP/$name/best-$(printf %02d "$cell").vrp"
    steps=$(od -An -tu4 -j76 -N4 "$f") # the replay's steps, from its header
    watch "$name" "$cell" $((steps + 300))
done

# Standing still on these cells a bullet reaches the ship in the steps
# around the end of its first invincibility.
for cell in 1 8; do
    record "driver-$cell" "$cell" 400
    watch "driver-$cell" "$cell" 600
done

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "all checks passed"
