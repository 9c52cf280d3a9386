#!/bin/bash
# The options file, the start-up skip and the replays from the title in a
# real X window (Xvfb) with real keys: a start-up left alone and one cut
# short by a press of fire during the logo; with key_fire = z a press of Z
# starts a game and a bad line 2 is reported as vortuxe.cfg:2; two games in
# a row keep two different replays; Left Alt on a cell with a best replay
# plays it ("Playing replay") and returns to the title, and Escape ends a
# replay there without quitting.
#
# usage: e2e_xvfb_controls.sh RUN_DIR SOURCE_DIR        (exit 77: no X server)
set -u
RUN=$(cd "$1" && pwd)

. "$2/tests/e2elib.sh"
need_tools Xvfb xdotool
TMP=$(mktemp -d /tmp/vortuxe-xvfbctl-XXXXXX)
trap cleanup EXIT
need_xvfb 640x480

copy_game
mkdir -p "$HOME/.vortuxe"
printf 'key_fire = z\nkey_slow = left alt,\n' >"$HOME/.vortuxe/vortuxe.cfg"

now() { date +%s.%N; }
# launch LOG [OPTIONS]: starts the game (GPID), waits for its window (WID)
# and gives it the focus; T0 is the moment it was started.
launch() {
    rm -f "$D/vortuxe.prf"
    T0=$(now)
    open_window "$TMP/$1"
}
# title: waits for the title, whose entry writes the preference file, and
# sets STARTUP to the seconds from the start.
title() {
    for _ in $(seq 400); do
        [ -f "$D/vortuxe.prf" ] && break
        kill -0 "$GPID" 2>/dev/null || break
        sleep 0.05
    done
    STARTUP=$(awk -v a="$(now)" -v b="$T0" 'BEGIN { printf "%.2f", a - b }')
    [ -f "$D/vortuxe.prf" ]
}
# quit: Escape on the title; the game ends with status 0.
quit() {
    press Escape 0.2
    wait_end "$GPID" 100
    end_game
    [ "$rc" = 0 ]
}
# pausequit: in a game, Escape opens the pause menu; down to QUIT, fire (Z).
pausequit() {
    press Escape 0.2
    for _ in 1 2 3; do press Down 0.15; done
    press z 0.2
}
waitlog() { # waitlog LOG PATTERN: up to 20 s for a line
    for _ in $(seq 200); do
        grep -q "$2" "$TMP/$1" && return 0
        sleep 0.1
    done
    return 1
}

# 1. Left alone: the logo, the loading, the title; then Z starts a game.
check "the game opens its window" launch plain.log
check "and reaches the title" title
untouched=$STARTUP
echo "untouched start-up: $untouched s"
check "the bad line 2 is reported as vortuxe.cfg:2" \
    grep -q "^$HOME/.vortuxe/vortuxe.cfg:2: key_slow: empty entry in the list$" "$TMP/plain.log"
sleep 0.5
press z 0.3
press Left 2.5
pausequit # QUIT in the pause menu ends the game, keeping its replay
for _ in $(seq 100); do kill -0 "$GPID" 2>/dev/null || break; sleep 0.1; done
check "Z started a game (its replay was saved)" grep -q "^Replay saved: $D/last.vrp" "$TMP/plain.log"
GPID=

# 2. Z during the logo: the title as soon as the patterns are loaded.
check "the game opens its window again" launch skip.log
sleep 0.5
press z 0.5
check "and reaches the title" title
echo "skipped start-up: $STARTUP s"
check "a press during the logo reaches the title in at most 3 s ($STARTUP s)" \
    awk -v s="$STARTUP" 'BEGIN { exit !(s <= 3) }'
check "at most half the untouched start-up ($untouched s)" \
    awk -v s="$STARTUP" -v u="$untouched" 'BEGIN { exit !(2 * s <= u) }'
sleep 0.5
press z 0.3
press Right 1.5
pausequit
for _ in $(seq 100); do kill -0 "$GPID" 2>/dev/null || break; sleep 0.1; done
GPID=
check "two games in a row keep two replays" [ -s "$D/last.vrp" -a -s "$D/last-1.vrp" ]
check "which differ" sh -c "! cmp -s '$D/last.vrp' '$D/last-1.vrp'"

# 3. A best replay for stage 1: Left Alt plays it and the title returns;
# Escape ends the next one early and does not quit.
cp "$D/last-1.vrp" "$D/best-00.vrp"
check "the game opens its window a third time" launch watch.log
sleep 0.5
press z 0.5 # skips the logo
check "and reaches the title" title
sleep 0.5
press Alt_L 0.3
check "Left Alt plays the best replay" waitlog watch.log "^Playing replay $D/best-00.vrp$"
check "which ends" waitlog watch.log "^Replay ended at step"
sleep 0.5
check "on the title, the game still running" kill -0 "$GPID"
press Alt_L 0.3
sleep 1
press Escape 0.2
sleep 1
check "Escape ends a replay without quitting" kill -0 "$GPID"
check "Escape on the title quits" quit
check "two replays were started" [ "$(grep -c '^Playing replay' "$TMP/watch.log")" = 2 ]

if [ "$fails" -ne 0 ]; then
    for f in "$TMP"/*.log; do echo "== $f"; cat "$f"; done
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
