#!/bin/bash
# Replays recorded on a starved CPU: the real game in a real X window (Xvfb)
# shares one core with busy loops of a higher priority, so that most passes
# of its loop catch up several logic steps. Held keys (fire, left and right
# in turns) play a stage; every saved replay must verify in the headless
# driver. Then the driver itself records games whose every pass catches up
# a random number of steps and verifies each of them.
#
# usage: e2e_starved.sh RUN_DIR SOURCE_DIR [GAMES]   (exit 77: no X server)
set -u
RUN=$(cd "$1" && pwd)
GAMES=${3:-2}

. "$2/tests/e2elib.sh"
need_tools Xvfb xdotool taskset
TMP=$(mktemp -d /tmp/vortuxe-starved-XXXXXX)
BUSY=
stop_busy() {
    for p in $BUSY; do kill "$p" 2>/dev/null; done
    BUSY=
}
trap 'stop_busy; cleanup' EXIT

# The driver on a virtual clock: every pass catches up 1 to 5 steps.
for seed in 1 2 3 4 5 6; do
    rm -f "$TMP/sim.vrp"
    "$RUN/vortuxe-sim" --input "$2/tests/scripts/menu_weave.txt" --steps 2400 --catch-up "$seed" \
        --record "$TMP/sim.vrp" >/dev/null 2>&1
    out=$("$RUN/vortuxe-sim" --replay "$TMP/sim.vrp" --verify 2>&1)
    rc=$?
    check "a catch-up run (seed $seed) verifies (status $rc)" [ -s "$TMP/sim.vrp" -a "$rc" = 0 ]
    [ "$rc" = 0 ] || echo "$out" | tail -3
done

# Two cores for the X server, the game and the key presses, all at the
# lowest priority, and four busy loops on them that outrank them all.
CPUS=$(python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(",".join(map(str, c[-2:])))')
taskset -pc "$CPUS" $$ >/dev/null
renice -n 19 $$ >/dev/null

need_xvfb 640x480

copy_game


# How the steps of a recorded game fell into passes.
catch_ups() {
    python3 - "$1" <<'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
w = struct.unpack("<26I", d[4:108])
p = d[108 + w[23]:108 + w[23] + w[24]]
runs, at = [0] * 6, 0
while at < len(p):
    steps, n, shift = p[at], 0, 0
    at += 1
    while True:
        b = p[at]
        at += 1
        n |= (b & 127) << shift
        shift += 7
        if not b & 128:
            break
    runs[steps] += n
print("passes of 1 to 5 steps:", " ".join(str(n) for n in runs[1:]))
EOF
}

press() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

for g in $(seq "$GAMES"); do
    # The title menu stands on the cell of this game (stage 1, 5, 9, ...).
    rm -f "$GAME/data/last.vrp" "$GAME/data/vortuxe.prf"
    "$RUN/vortuxe-sim" --data "$GAME/data" --start $(((g - 1) * 4 % 14)) --steps 1 \
        --pref "$GAME/data/vortuxe.prf" >/dev/null 2>&1
    touch -d '-1 minute' "$GAME/data/vortuxe.prf"
    touch "$TMP/stamp"
    open_window "$TMP/game.log"
    for _ in $(seq 300); do
        [ "$GAME/data/vortuxe.prf" -nt "$TMP/stamp" ] && break
        kill -0 "$GPID" 2>/dev/null || break
        sleep 0.1
    done
    xdotool windowfocus --sync "$WID" 2>/dev/null
    sleep 0.5
    press Control_L 0.3
    sleep 0.3
    xdotool keydown Control_L
    for _ in 1 2 3 4; do
        taskset -c "$CPUS" nice -n -19 sh -c 'while :; do :; done' &
        BUSY="$BUSY $!"
    done
    for _ in $(seq 6); do
        press Left 1.2
        press Right 1.2
    done
    xdotool keyup Control_L
    stop_busy
    press Escape 0.3 # the pause menu: down to QUIT, fire
    for _ in 1 2 3; do press Down 0.2; done
    press Control_L 0.3
    for _ in $(seq 100); do
        kill -0 "$GPID" 2>/dev/null || break
        sleep 0.1
    done
    kill "$GPID" 2>/dev/null
    wait "$GPID" 2>/dev/null
    GPID=
    saved=$(sed -n 's/^Replay saved: .*last.vrp (steps \([0-9]*\), score \([0-9-]*\), frame \([0-9a-f]*\))$/steps \1 score \2 frame \3/p' "$TMP/game.log")
    check "game $g saved its replay ($saved)" [ -s "$GAME/data/last.vrp" -a -n "$saved" ]
    played=$("$RUN/vortuxe-sim" --data "$GAME/data" --replay "$GAME/data/last.vrp" --verify 2>&1)
    rc=$?
    check "game $g's replay verifies (status $rc)" [ "$rc" = 0 ]
    check "to the game's end" sh -c "echo '$played' | grep -qx 'replay end $saved'"
    [ "$rc" = 0 ] || echo "$played" | tail -3
    [ -s "$GAME/data/last.vrp" ] && echo "game $g: $(catch_ups "$GAME/data/last.vrp")"
done

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
