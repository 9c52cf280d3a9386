#!/bin/bash
# The desktop window. Headless: the frame hashes of a run at factor 3 are
# those of the plain 320 x 240 run, and F12 saves exactly the frame the
# driver dumps. Under Xvfb on a 1920 x 1080 screen: the default window is
# 1280 x 960 (factor 4), --scale 1 is 320 x 240, F11 goes fullscreen and
# back, F12 saves a 320 x 240 PNG of what the window shows.
#
# usage: e2e_window.sh RUN_DIR SOURCE_DIR       (exit 77: no X server)
set -u
RUN=$(cd "$1" && pwd)
SIM=$RUN/vortuxe-sim

TMP=$(mktemp -d /tmp/vortuxe-window-XXXXXX)
. "$2/tests/e2elib.sh"
trap cleanup EXIT

# ---- headless ----------------------------------------------------------------
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
hashes="--hash 0 --hash 120 --hash 300 --hash 500"
HOME=$TMP "$SIM" --start 3 --steps 500 $hashes | grep '^frame' >"$TMP/plain.txt"
HOME=$TMP "$SIM" --start 3 --steps 500 $hashes --scale 3 | grep '^frame' >"$TMP/scaled.txt"
check "factor 3 leaves the frame hashes as they are" \
    sh -c "[ \$(wc -l <'$TMP/plain.txt') = 4 ] && cmp -s '$TMP/plain.txt' '$TMP/scaled.txt'"

mkdir -p "$TMP/home"
HOME=$TMP/home "$SIM" --start 3 --steps 260 --scale 2 --shot 250 --dump 250:"$TMP/dump.png" >"$TMP/shot.txt"
SHOT=$TMP/home/.vortuxe/screenshots/vortuxe-0001.png
check "the driver's F12 names its file" grep -qx "Screenshot $SHOT" "$TMP/shot.txt"
if [ -f "$SHOT" ]; then
    convert "$SHOT" -depth 8 rgb:"$TMP/shot.rgb"
    convert "$TMP/dump.png" -depth 8 rgb:"$TMP/dump.rgb"
    check "the screenshot is the frame dump, pixel for pixel" cmp -s "$TMP/shot.rgb" "$TMP/dump.rgb"
    check "it is 320 x 240" test "$(identify -format %wx%h "$SHOT")" = 320x240
fi
unset SDL_VIDEODRIVER

# ---- under Xvfb ----------------------------------------------------------------
need_tools Xvfb xdotool import convert python3
need_xvfb 1920x1080

# A copy of the run directory, so what the game writes stays out of the build.
GAME=$TMP/game
mkdir -p "$GAME"
cp "$RUN/vortuxe.dge" "$GAME/"
cp -rL "$RUN/data" "$GAME/data"
rm -f "$GAME/data/vortuxe.prf"*

start() {  # start ARGS...: runs the game, sets GPID and WID
    HOME=$TMP/xhome "$GAME/vortuxe.dge" "$@" >"$TMP/game.log" 2>&1 &
    GPID=$!
    WID=$(timeout 20 xdotool search --sync --name Vortuxe 2>/dev/null | head -n1)
}
press() {  # press KEY: held long enough for the game's loop to see it
    xdotool keydown "$1"
    sleep 0.2
    xdotool keyup "$1"
}
stop() {  # SDL turns the signal into a quit, which saves the preferences
    kill "$GPID" 2>/dev/null
    wait "$GPID" 2>/dev/null
    GPID=
    rm -f "$GAME/data/vortuxe.prf"*
}
geometry() {
    xdotool getwindowgeometry "$WID" 2>/dev/null | sed -n 's/.*Geometry: //p'
}
is_size() {  # is_size WxH: waits up to ten seconds for the window to be that size
    for _ in $(seq 100); do
        [ "$(geometry)" = "$1" ] && return 0
        sleep 0.1
    done
    echo "  (the window is $(geometry))"
    return 1
}
mkdir -p "$TMP/xhome"

start --scale 1
check "--scale 1 opens 320 x 240" is_size 320x240
stop

start
check "the default window on 1920 x 1080 is 1280 x 960" is_size 1280x960
# About seven seconds of logo on the real clock, then the title, whose
# entry writes the preference file.
wait_for_file "$GAME/data/vortuxe.prf" "$GPID"
sleep 1
xdotool windowfocus --sync "$WID" 2>/dev/null
press F12
XSHOT=$TMP/xhome/.vortuxe/screenshots/vortuxe-0001.png
wait_for_file "$XSHOT" "$GPID"
import -window "$WID" "$TMP/window.png"
check "F12 names its file on the console" grep -qx "Screenshot $XSHOT" "$TMP/game.log"
if check "F12 writes a 320 x 240 PNG" test "$(identify -format %m:%wx%h "$XSHOT" 2>/dev/null)" = PNG:320x240; then
    # The title letters are drawn over everything and stand still: there
    # the window, every fourth pixel, must show the screenshot (a few levels
    # of rounding allowed between the 16-bit picture and the 24-bit server).
    convert "$TMP/window.png" -sample 320x240 -depth 8 rgb:"$TMP/w.rgb"
    convert "$XSHOT" -depth 8 rgb:"$TMP/x.rgb"
    same=$(python3 - "$TMP/w.rgb" "$TMP/x.rgb" <<'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
at = lambda d, x, y: d[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3]
ink = [(x, y) for y in range(8, 30) for x in range(81, 242) if sum(at(b, x, y)) < 300]
near = sum(1 for x, y in ink if all(abs(p - q) <= 8 for p, q in zip(at(a, x, y), at(b, x, y))))
print(100 * near // len(ink) if len(ink) > 500 else 0)
PY
)
    check "the screenshot shows what the window shows (${same:-0} % of the ink of the letters)" [ "${same:-0}" -ge 98 ]
fi

press F11
check "F11 goes fullscreen (1920 x 1080)" is_size 1920x1080
sleep 0.5
import -window root -crop 320x60+0+0 +repage -depth 8 rgb:"$TMP/border.rgb"
check "the border is black" python3 -c "import sys; sys.exit(any(open('$TMP/border.rgb','rb').read()))"
press F11
check "F11 again comes back to 1280 x 960" is_size 1280x960
check "the game is still running" kill -0 "$GPID"
stop

start --fullscreen
check "--fullscreen starts fullscreen" is_size 1920x1080
stop

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    sed -n 1,10p "$TMP/game.log"
    exit 1
fi
echo "all checks passed"
