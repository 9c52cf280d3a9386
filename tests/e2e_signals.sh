#!/bin/bash
# A game ended by a signal keeps its replay, as a quit does: SIGHUP,
# SIGQUIT and SIGUSR1 (and SIGINT and SIGTERM, which SDL turns into its
# quit) end the headless driver's game through the shut-down, which saves
# it; a hang-up ignored from the start (nohup) stays ignored; SIGPIPE (the
# reader of its output gone) is ignored and the game plays on to its end.
#
# usage: e2e_signals.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
SIM=$RUN/vortuxe-sim
TMP=$(mktemp -d /tmp/vortuxe-signals-XXXXXX)
. "$2/tests/e2elib.sh"
trap cleanup EXIT
export HOME=$TMP/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
# Job control: the games started in the background keep SIGINT and SIGQUIT
# as a terminal's would, not ignored as a script's background jobs are.
set -m
# The game is paused at once, so that it is still under way when the
# signal comes.
printf '0\n10 pause\n12\n' >"$TMP/pause.txt"

# kept NAME: NAME's folder holds a replay that plays back faithfully, and
# the driver's game never ended before.
kept() {
    ! grep -q 'status GAMEOVER' "$TMP/$1/out" && [ -s "$TMP/$1/last.vrp" ] &&
        "$SIM" --data "$RUN/data" --replay "$TMP/$1/last.vrp" --verify >"$TMP/$1/verify.out" 2>&1
}

for sig in HUP QUIT USR1 INT TERM; do
    mkdir -p "$TMP/$sig"
    "$SIM" --data "$RUN/data" --pref "$TMP/$sig/vortuxe.prf" --start 3 --steps 2000000000 \
        --input "$TMP/pause.txt" >"$TMP/$sig/out" 2>"$TMP/$sig/err" &
    GPID=$!
    sleep 1
    kill -"$sig" "$GPID"
    wait_end "$GPID" 100
    end_game
    check "SIG$sig ends the game as a quit does, with status 0 (got $rc)" [ "$rc" = 0 ]
    check "SIG$sig keeps its replay" kept "$sig"
done

mkdir -p "$TMP/nohup"
nohup "$SIM" --data "$RUN/data" --pref "$TMP/nohup/vortuxe.prf" --start 3 --steps 2000000000 \
    --input "$TMP/pause.txt" >"$TMP/nohup/out" 2>&1 &
GPID=$!
sleep 1
kill -HUP "$GPID"
wait_end "$GPID" 10
check "under nohup a hang-up is ignored" [ "$rc" = running ]
kill -TERM "$GPID"
wait_end "$GPID" 100
end_game
check "and the game ends as ever" kept nohup

mkdir -p "$TMP/PIPE"
: >"$TMP/PIPE/out"
# Stage 1, where a ship left standing still lasts the 3000 steps.
"$SIM" --data "$RUN/data" --pref "$TMP/PIPE/vortuxe.prf" --start 0 --steps 3000 --trace \
    --input /dev/null 2>"$TMP/PIPE/err" | head -n 1 >/dev/null
rc=${PIPESTATUS[0]}
check "a closed output does not end the game (status $rc)" [ "$rc" = 0 ]
check "which keeps its whole replay" kept PIPE
check "of 3000 steps" grep -q '^replay end steps 3000 ' "$TMP/PIPE/verify.out"

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "all checks passed"
