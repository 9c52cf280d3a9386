#!/bin/bash
# The real program in a real X window (Xvfb): start-up to the title, real
# key presses (Left Ctrl starts a game, arrows move, Return pauses, Escape
# opens the pause menu, whose QUIT ends the program), exit status 0, a fresh 464-byte preference file, a screenshot of
# the window showing the title letters as the headless driver draws them, and
# the replay of the game, which the headless driver plays back to the same
# score and last frame.
#
# usage: e2e_xvfb.sh RUN_DIR SOURCE_DIR        (exit 77: no X server)
# Set VORTUXE_E2E_KEEP=DIR to keep the screenshots in DIR.
set -u
RUN=$(cd "$1" && pwd)

. "$2/tests/e2elib.sh"
need_tools Xvfb xdotool import convert python3
TMP=$(mktemp -d /tmp/vortuxe-xvfb-XXXXXX)
trap cleanup EXIT
SHOTS=${VORTUXE_E2E_KEEP:-$TMP}
mkdir -p "$SHOTS"

need_xvfb 640x480
echo "X server on $DISPLAY"

# The game runs from a copy of the run directory, without any old
# preference file, so what it writes is its own and stays out of the build.
copy_game

# The headless driver's title frame, for the letters.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$RUN/vortuxe-sim" --data "$GAME/data" --steps 300 --dump 300:"$TMP/sim-title.png" >/dev/null 2>&1
rm -f "$GAME/data/vortuxe.prf"

must_open_window "$TMP/game.log"
check "the window is 320 x 240" \
    sh -c "xdotool getwindowgeometry '$WID' | grep -q 'Geometry: 320x240'"

# About seven seconds of logo on the real clock, then the title, whose
# entry writes the preference file.
for _ in $(seq 300); do
    [ -f "$GAME/data/vortuxe.prf" ] && break
    kill -0 "$GPID" 2>/dev/null || break
    sleep 0.1
done
check "the title entry wrote the preference file" [ -f "$GAME/data/vortuxe.prf" ]
sleep 1
check "the game is still running on the title" kill -0 "$GPID"
import -window root -crop 320x240+0+0 +repage "$SHOTS/xvfb-title.png"

# Letters at screen row 8, x 81 + 23 n: most of each letter's box must match
# the headless frame (a few levels of rounding allowed between the 16-bit
# picture and the 24-bit server).
convert "$SHOTS/xvfb-title.png" -depth 8 rgb:"$TMP/x.rgb"
convert "$TMP/sim-title.png" -depth 8 rgb:"$TMP/s.rgb"
letters=$(python3 - "$TMP/x.rgb" "$TMP/s.rgb" <<'EOF'
import sys
a = open(sys.argv[1], "rb").read()
b = open(sys.argv[2], "rb").read()
def same(x, y):
    i = (y * 320 + x) * 3
    return all(abs(a[i + k] - b[i + k]) <= 8 for k in range(3))
def dark(d, x, y):
    i = (y * 320 + x) * 3
    return sum(d[i:i + 3]) < 300
good = 0
for n in range(7):
    box = [(x, y) for y in range(8, 30) for x in range(81 + 23 * n, 103 + 23 * n)]
    match = sum(1 for x, y in box if same(x, y))
    ink = sum(1 for x, y in box if dark(b, x, y))
    if match >= 0.6 * len(box) and ink > 20:
        good += 1
print(good)
EOF
)
check "the screenshot shows the seven title letters ($letters of 7)" [ "${letters:-0}" -eq 7 ]

xdotool windowfocus --sync "$WID" 2>/dev/null
press Control_L 0.3       # stage 1
press Left 0.5
press Up 0.3
press Control_L 0.5       # a shot or two
press Right 0.5
press Return 0.2          # pause
# "PAUSE" blinks (32 steps shown, 32 hidden, about half a second each): take
# a few screenshots a quarter second apart and keep the best, so the check
# does not hang on where in the blink the pause began.
# The caption is in the border colour of the title's cell labels ("1" of cell 0).
caption=0
for i in 1 2 3 4 5 6; do
    import -window root -crop 320x240+0+0 +repage "$SHOTS/xvfb-pause-$i.png"
    convert "$SHOTS/xvfb-pause-$i.png" -depth 8 rgb:"$TMP/p.rgb"
    n=$(python3 - "$TMP/x.rgb" "$TMP/p.rgb" <<'EOF'
import sys
t = open(sys.argv[1], "rb").read()
p = open(sys.argv[2], "rb").read()
px = lambda d, x, y: d[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3]
c = px(t, 99, 85)
print(sum(1 for y in range(65, 96) for x in range(110, 210) if px(p, x, y) == c))
EOF
)
    [ "${n:-0}" -gt "$caption" ] && caption=$n
    sleep 0.25
done
check "the real keys started a game and paused it ($caption caption pixels)" [ "${caption:-0}" -gt 100 ]
press Return 0.2          # and on again
press Escape 0.2          # the pause menu
for _ in 1 2 3; do press Down 0.15; done
press Control_L 0.2       # QUIT

rc=
for _ in $(seq 100); do
    if ! kill -0 "$GPID" 2>/dev/null; then
        wait "$GPID"
        rc=$?
        GPID=
        break
    fi
    sleep 0.1
done
check "QUIT in the pause menu ends the game with exit status 0 (got ${rc:-still running})" [ "${rc:-1}" = 0 ]
sed -n 1,5p "$TMP/game.log"

P=$GAME/data/vortuxe.prf
check "it wrote a 464-byte preference file" [ "$(stat -c %s "$P" 2>/dev/null)" = 464 ]
if [ -f "$P" ]; then
    words=$(python3 -c 'import struct,sys; w = struct.unpack("<116i", open(sys.argv[1], "rb").read()); print(w[0], w[115])' "$P")
    check "version 50 and stage 1 as the last cell played ($words)" [ "$words" = "50 0" ]
fi

# The game just played was recorded beside the preference file; played back
# headless it ends with the same score and the same last picture.
R=$GAME/data/last.vrp
saved=$(sed -n 's/^Replay saved: .*last\.vrp (steps \([0-9]*\), score \([0-9-]*\), frame \([0-9a-f]*\))$/steps \1 score \2 frame \3/p' "$TMP/game.log")
check "the game saved its replay ($saved)" [ -s "$R" -a -n "$saved" ]
played=$("$RUN/vortuxe-sim" --data "$GAME/data" --replay "$R" --verify 2>&1)
vrc=$?
check "the headless driver verifies it (status $vrc)" [ "$vrc" = 0 ]
check "with the game's score and last frame" \
    sh -c "echo '$played' | grep -qx 'replay end $saved'"
[ "$vrc" = 0 ] || echo "$played" | tail -3

# Shown in the window, it plays to the same end; Escape then leaves.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$GAME/vortuxe.dge" --replay "$R" >"$TMP/replay.log" 2>&1 &
GPID=$!
for _ in $(seq 600); do
    grep -q "^Replay ended\|desynchronised\|differs" "$TMP/replay.log" && break
    kill -0 "$GPID" 2>/dev/null || break
    sleep 0.1
done
shown=$(sed -n 's/^Replay ended at step \([0-9]*\) (score \([0-9-]*\), frame \([0-9a-f]*\))$/steps \1 score \2 frame \3/p' "$TMP/replay.log")
check "the game shows the replay to the same end ($shown)" [ "$shown" = "$saved" ]
WID=$(xdotool search --name Vortuxe 2>/dev/null | head -n1)
[ -n "$WID" ] && xdotool windowfocus --sync "$WID" 2>/dev/null
press Escape 0.2
for _ in $(seq 100); do
    kill -0 "$GPID" 2>/dev/null || break
    sleep 0.1
done
check "Escape ends the replay's window" sh -c "! kill -0 $GPID 2>/dev/null"
[ "$shown" = "$saved" ] || cat "$TMP/replay.log"

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
