#!/bin/bash
# The whole game cycle through the headless driver, as a player goes through
# it: the title and its cursor, a stage played with fire, moves and a pause,
# the loss of every ship, the game-over screen, the title again with the
# cursor on the cell just played and the new best, and the QUIT cell; then a
# stage played to its boss and the stage-clear screen.
#
# usage: e2e_cycle.sh RUN_DIR SOURCE_DIR
# Set VORTUXE_E2E_KEEP=DIR to keep the dumped frames in DIR.
set -u
RUN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
SIM=$RUN/vortuxe-sim
FIX=$SRC/tests/fixtures/cycle
SCRIPTS=$SRC/tests/scripts

TMP=$(mktemp -d /tmp/vortuxe-cycle-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
FRAMES=${VORTUXE_E2E_KEEP:-$TMP/frames}
mkdir -p "$FRAMES"

fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# A data folder with the built pictures, sounds and music and the given
# pattern folders, so the preference file lands in the temporary folder.
make_data() {  # make_data DIR PATTERN_ROOT
    mkdir -p "$1"
    for d in images sounds musics; do ln -s "$RUN/data/$d" "$1/$d"; done
    for d in zako middle boss; do ln -s "$2/$d" "$1/$d"; done
}

# Writes a preference file: default bests except stage 1's, and the last cell.
write_pref() {  # write_pref FILE STAGE1_BEST LAST_CELL
    python3 - "$@" <<'EOF'
import struct, sys
path, best, cell = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
words = [50]
for s in range(10):
    words.append(best if s == 0 else 100000)
    words += [10000] * 10
words += [100000] * 4 + [cell]
open(path, "wb").write(struct.pack("<116i", *words))
EOF
}

# Prints word N of a preference file.
pref_word() {  # pref_word FILE N
    python3 -c 'import struct,sys; print(struct.unpack("<116i", open(sys.argv[1],"rb").read())[int(sys.argv[2])])' "$1" "$2"
}

# Step at which the run entered a status the Nth time (N from 1).
status_step() {  # status_step OUTPUT STATUS N
    grep "^step [0-9]* status $2\$" "$1" | sed -n "$3p" | awk '{print $2}'
}

# Frame checks on dumped PNGs: counts pixels of a reference colour, taken
# from a known stroke of a frame, inside a box. The colours are read from
# the frames themselves so no palette value is assumed.
count_colour() {  # count_colour REF.png REFX REFY FRAME.png X0 Y0 X1 Y1
    convert "$1" -depth 8 rgb:"$TMP/ref.rgb" && convert "$4" -depth 8 rgb:"$TMP/frm.rgb" &&
    python3 - "$TMP/ref.rgb" "$2" "$3" "$TMP/frm.rgb" "$5" "$6" "$7" "$8" <<'EOF'
import sys
ref = open(sys.argv[1], "rb").read()
frm = open(sys.argv[4], "rb").read()
rx, ry, x0, y0, x1, y1 = map(int, sys.argv[2:3] + sys.argv[3:4] + sys.argv[5:9])
def px(d, x, y):
    i = (y * 320 + x) * 3
    return d[i:i + 3]
c = px(ref, rx, ry)
print(sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if px(frm, x, y) == c))
EOF
}

[ -x "$SIM" ] || { echo "no $SIM"; exit 1; }
command -v python3 >/dev/null || { echo "python3 missing (scripts/install-deps.sh)"; exit 1; }
command -v convert >/dev/null || { echo "imagemagick missing (scripts/install-deps.sh)"; exit 1; }

# ---- game over -------------------------------------------------------------
echo "== stage 1 to game over, back to the title, QUIT"
D=$TMP/over
make_data "$D" "$FIX/hard"
write_pref "$D/vortuxe.prf" 1 5
cp "$D/vortuxe.prf" "$TMP/over.prf"
"$SIM" --data "$D" --pref "$D/vortuxe.prf" --input "$SCRIPTS/cycle_gameover.txt" --steps 6000 >"$TMP/over1.txt" 2>&1
rc=$?
cat "$TMP/over1.txt" | grep -v "^frame"
check "the QUIT cell ends the program with status 0" [ "$rc" -eq 0 ]

seq=$(grep "^step [0-9]* status" "$TMP/over1.txt" | awk '{print $4}' | tr '\n' ' ')
check "states: title, game, pause, game, game over, title ($seq)" \
    [ "$seq" = "TITLE IN_GAME PAUSE IN_GAME GAMEOVER TITLE " ]
play=$(status_step "$TMP/over1.txt" IN_GAME 1)
paused=$(status_step "$TMP/over1.txt" PAUSE 1)
resumed=$(status_step "$TMP/over1.txt" IN_GAME 2)
over=$(status_step "$TMP/over1.txt" GAMEOVER 1)
back=$(status_step "$TMP/over1.txt" TITLE 2)
check "the game starts on the fire press at step 70 (at ${play:-none})" [ "${play:-0}" -eq 71 ]
check "the pause lasts from the press to the next press (${paused:-?}..${resumed:-?})" \
    [ "${paused:-0}" -eq 221 -a "${resumed:-0}" -eq 261 ]
if [ -n "$over" ] && [ -n "$back" ]; then
    check "with fire held the game-over screen runs its 902 steps ($over..$back)" [ $((back - over)) -eq 902 ]
    check "the title is back before the QUIT moves at step 4000" [ "$back" -lt 4000 ]
fi
endline=$(grep "^end step" "$TMP/over1.txt")
final=$(echo "$endline" | awk '{for (i = 1; i < NF; i++) if ($i == "score") print $(i + 1)}')
leftend=$(echo "$endline" | awk '{for (i = 1; i < NF; i++) if ($i == "left") print $(i + 1)}')
check "every ship was lost (left ${leftend:-?})" [ "${leftend:-0}" = "-1" ]
P=$D/vortuxe.prf
if [ -f "$P" ]; then
    check "the preference file is 464 bytes" [ "$(stat -c %s "$P")" -eq 464 ]
    check "its version word is 50" [ "$(pref_word "$P" 0)" -eq 50 ]
    check "it records cell 0 as the last played" [ "$(pref_word "$P" 115)" -eq 0 ]
    check "stage 1's best is the game's score ${final:-?}, above the old 1" \
        [ "$(pref_word "$P" 1)" = "${final:-x}" -a "${final:-0}" -gt 1 ]
    check "no temporary file is left" [ -z "$(ls "$D" | grep "^vortuxe\.prf\.")" ]
else
    fail "no preference file written"
fi

# Same run again with frames of every screen; the run must repeat exactly.
if [ -n "$over" ] && [ -n "$back" ]; then
    cp "$TMP/over.prf" "$D/vortuxe.prf"
    "$SIM" --data "$D" --pref "$D/vortuxe.prf" --input "$SCRIPTS/cycle_gameover.txt" --steps 6000 \
        --dump 60:"$FRAMES/over-title.png" --dump 150:"$FRAMES/over-play.png" \
        --dump 240:"$FRAMES/over-pause.png" --dump 300:"$FRAMES/over-resumed.png" \
        --dump $((over + 200)):"$FRAMES/over-gameover.png" \
        --dump $((back + 16)):"$FRAMES/over-title-after.png" >"$TMP/over2.txt" 2>&1
    check "a second run passes the same states at the same steps" \
        diff <(grep "^step\|^end" "$TMP/over1.txt") <(grep "^step\|^end" "$TMP/over2.txt")
    grep "^frame" "$TMP/over2.txt"
    T0=$FRAMES/over-title.png
    # Reference strokes on the first title: the "1" label of cell 0 (colour
    # 15, also the captions' border) and the top of "S" of "STAGE" (colour
    # 14, the header and best score).
    cap() { count_colour "$T0" 99 85 "$1" 90 60 230 100; }
    pause_px=$(cap "$FRAMES/over-pause.png")
    play_px=$(cap "$FRAMES/over-resumed.png")
    go_px=$(cap "$FRAMES/over-gameover.png")
    check "PAUSE shows over the field ($pause_px against $play_px)" [ "$pause_px" -gt $((play_px + 100)) ]
    check "GAME OVER shows over the field ($go_px against $play_px)" [ "$go_px" -gt $((play_px + 100)) ]
    best0=$(count_colour "$T0" 170 31 "$T0" 140 52 239 68)
    best1=$(count_colour "$T0" 170 31 "$FRAMES/over-title-after.png" 140 52 239 68)
    check "the title shows the new best ($best1 pixels of digits against $best0 for 1)" \
        [ "$best1" -gt $((best0 + 20)) ]
    # The cursor: at step 60 a 25-pixel box round cell 0 (field 20, 90), its
    # left side on screen column 88; 16 steps into the title after the game
    # it is 28 pixels, its left side on column 86, round cell 0 and not
    # round cell 5 (field 68, 138).
    on0=$(count_colour "$T0" 88 90 "$FRAMES/over-title-after.png" 86 76 86 103)
    on5=$(count_colour "$T0" 88 90 "$FRAMES/over-title-after.png" 134 124 134 151)
    check "the cursor is back on the cell just played ($on0 against $on5 on cell 5)" \
        [ "$on0" -ge 24 -a "$on5" -lt 5 ]
fi

# ---- stage clear -----------------------------------------------------------
echo "== stage 1 played to its boss and cleared"
D=$TMP/clear
make_data "$D" "$FIX/weak"
"$SIM" --data "$D" --pref "$D/vortuxe.prf" --input "$SCRIPTS/cycle_stageclear.txt" --steps 14000 >"$TMP/clear.txt" 2>&1
rc=$?
grep -v "^frame" "$TMP/clear.txt"
check "the run ends when its steps run out (status 0)" [ "$rc" -eq 0 ]
seq=$(grep "^step [0-9]* status" "$TMP/clear.txt" | awk '{print $4}' | tr '\n' ' ')
check "states: title, game, stage clear, title ($seq)" [ "$seq" = "TITLE IN_GAME STAGE_CLEAR TITLE " ]
sc=$(status_step "$TMP/clear.txt" STAGE_CLEAR 1)
back=$(status_step "$TMP/clear.txt" TITLE 2)
if [ -n "$sc" ] && [ -n "$back" ]; then
    check "with fire held the stage-clear screen runs its 902 steps ($sc..$back)" [ $((back - sc)) -eq 902 ]
    P=$D/vortuxe.prf
    final=$(grep "^end step" "$TMP/clear.txt" | awk '{for (i = 1; i < NF; i++) if ($i == "score") print $(i + 1)}')
    check "the two ships left paid 200000 (score ${final:-?})" [ "${final:-0}" -ge 200000 ]
    check "stage 1's best is the score" [ "$(pref_word "$P" 1)" = "${final:-x}" ]
    "$SIM" --data "$D" --pref "$D/vortuxe.prf" --input "$SCRIPTS/cycle_stageclear.txt" --steps $((sc + 300)) \
        --dump $((sc - 100)):"$FRAMES/clear-boss.png" --dump $((sc + 60)):"$FRAMES/clear-rising.png" \
        --dump $((sc + 200)):"$FRAMES/clear-caption.png" >"$TMP/clear2.txt" 2>&1
    grep "^frame" "$TMP/clear2.txt"
fi

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
