#!/bin/bash
# The real program in a real X window with a small-enemy pattern that once
# froze it: "1/(--1+1)" divided by zero in the library, and moving the
# title's cursor to STAGE 5 (whose demonstration plays it) stopped the window
# for good, deaf to Escape. Now the picture goes on changing and Escape
# ends the game.
#
# usage: e2e_xvfb_hostile.sh RUN_DIR SOURCE_DIR        (exit 77: no X server)
# Set VORTUXE_E2E_KEEP=DIR to keep the screenshots in DIR.
set -u
RUN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)

. "$SRC/tests/e2elib.sh"
need_tools Xvfb xdotool import convert python3
TMP=$(mktemp -d /tmp/vortuxe-xvfb-hostile-XXXXXX)
trap cleanup EXIT
SHOTS=${VORTUXE_E2E_KEEP:-$TMP}
mkdir -p "$SHOTS"
need_xvfb 640x480

copy_game
rm -f "$D/zako"/*.xml
cp "$SRC/tests/fixtures/hostile/zako/double-sign.xml" "$GAME/data/zako/"

must_open_window "$TMP/game.log"
# The start-up logo, then the title, whose entry writes the preference file.
for _ in $(seq 300); do
    [ -f "$GAME/data/vortuxe.prf" ] && break
    kill -0 "$GPID" 2>/dev/null || break
    sleep 0.1
done
sleep 1
xdotool windowfocus --sync "$WID" 2>/dev/null
press Down 0.3  # STAGE 2
press Down 0.3  # STAGE 4
press Right 0.3 # STAGE 5
sleep 1
import -window root -crop 320x240+0+0 +repage "$SHOTS/hostile-stage5-a.png"
sleep 3
import -window root -crop 320x240+0+0 +repage "$SHOTS/hostile-stage5-b.png"
convert "$SHOTS/hostile-stage5-a.png" -depth 8 rgb:"$TMP/a.rgb"
convert "$SHOTS/hostile-stage5-b.png" -depth 8 rgb:"$TMP/b.rgb"
changed=$(python3 -c 'import sys
a = open(sys.argv[1], "rb").read(); b = open(sys.argv[2], "rb").read()
print(sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3]))' "$TMP/a.rgb" "$TMP/b.rgb")
check "the title goes on moving with the cursor on STAGE 5 ($changed pixels changed in 3 s)" \
    [ "${changed:-0}" -gt 500 ]
check "the game is still running" kill -0 "$GPID"

press Escape 0.2
wait_end "$GPID" 100
check "Escape ends the game (status $rc)" [ "$rc" != running ]
[ "$rc" = running ] || GPID=
sed -n 1,5p "$TMP/game.log"

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
