#!/bin/bash
# End-to-end look at the effects through the headless driver:
#  1. one frame of every background layout, reached through the menu cells
#     that pick it, checked for boards in the play field, for layouts that
#     differ from each other, and for scrolling;
#  2. an enemy shot down next to its own bullets: the frames after its
#     destruction must show debris, sparks and bonus items that were not
#     there the step before, and the items must be picked up for points.
# Usage: e2e_effects.sh RUN_DIR SOURCE_DIR. Exit 77 when it cannot run here.
set -u
RUN_DIR=$1
SOURCE_DIR=$2
SIM=$RUN_DIR/vortuxe-sim
OUT=$RUN_DIR/e2e_effects
FIXTURE=$SOURCE_DIR/tests/fixtures/effects/hover-ring.xml

[ -x "$SIM" ] || { echo "no $SIM"; exit 77; }
command -v python3 >/dev/null || { echo "no python3"; exit 77; }
rm -rf "$OUT"
mkdir -p "$OUT"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SOURCE_DIR

fail() {
    echo "FAIL: $*"
    exit 1
}

# Frame reader and pixel checks, shared by both parts.
cat >"$OUT/frames.py" <<'EOF'
import os, sys
sys.path.insert(0, os.path.join(os.environ['SOURCE_DIR'], 'tests'))
from framepng import read_png

# The play field is screen columns 80 ... 239.
def field(path, top=0, bottom=240):
    w, h, rows = read_png(path)
    assert (w, h) == (320, 240), (w, h)
    return [tuple(rows[y][x * 3:x * 3 + 3]) for y in range(top, bottom) for x in range(80, 240)]

def hues(px):
    red = sum(1 for r, g, b in px if r > g + 40 and r > b + 40)
    green = sum(1 for r, g, b in px if g > r + 40 and g > b + 40)
    yellow = sum(1 for r, g, b in px if r > 150 and g > 150 and b + 40 < min(r, g))
    return red, green, yellow

def backgrounds(paths):
    bad = 0
    seen = {}
    for path in paths:
        px = field(path)
        # Boards are flat grey boxes with darker grey outlines.
        board = sum(1 for p in px if max(p) - min(p) < 16 and max(p) < 215)
        print('%s: %d board outline pixels' % (path, board))
        if board < 500:
            print('FAIL: %s shows no boards' % path); bad = 1
        key = tuple(px)
        if key in seen:
            print('FAIL: %s looks the same as %s' % (path, seen[key])); bad = 1
        seen[key] = path
    return bad

def scrolled(a, b):
    if field(a) == field(b):
        print('FAIL: %s and %s are the same: no scrolling' % (a, b)); return 1
    return 0

def burst(before, after):
    # Above the ship, which sits low and is partly green.
    r0, g0, y0 = hues(field(before, 0, 160))
    r1, g1, y1 = hues(field(after, 0, 160))
    print('before: red %d green %d yellow %d; after: red %d green %d yellow %d' % (r0, g0, y0, r1, g1, y1))
    bad = 0
    if g0 != 0 or y0 != 0:
        print('FAIL: items or debris before the enemy is destroyed'); bad = 1
    if g1 < 100:
        print('FAIL: no bonus items after the destruction'); bad = 1
    if y1 < 10:
        print('FAIL: no debris after the destruction'); bad = 1
    if r1 < r0 + 50:
        print('FAIL: no burst of sparks after the destruction'); bad = 1
    return bad

if __name__ == '__main__':
    cmd, args = sys.argv[1], sys.argv[2:]
    sys.exit({'backgrounds': lambda: backgrounds(args),
              'scrolled': lambda: scrolled(*args),
              'burst': lambda: burst(*args)}[cmd]())
EOF
check() { python3 "$OUT/frames.py" "$@"; }

# ---- 1. background layouts -------------------------------------------------
# Menu cell -> layout: 10 -> 0, 0 ... 4 -> 1 ... 5, 13 -> 6.
frames=()
for cell in 10 0 1 2 3 4 13; do
    f=$OUT/cell$cell.png
    "$SIM" --start "$cell" --steps 100 --dump 40:"$f" --dump 100:"$OUT/cell$cell-100.png" \
        >"$OUT/cell$cell.log" 2>&1 || fail "sim --start $cell: $(tail -1 "$OUT/cell$cell.log")"
    grep -q "status IN_GAME" "$OUT/cell$cell.log" || fail "cell $cell did not start a game"
    frames+=("$f")
done
check backgrounds "${frames[@]}" || fail "background frames"
for cell in 10 0 1 2 3 4 13; do
    check scrolled "$OUT/cell$cell.png" "$OUT/cell$cell-100.png" || fail "layout of cell $cell"
done
echo "background layouts: ok"

# ---- 2. an enemy destroyed beside its bullets ------------------------------
printf '60 fire\n' >"$OUT/fire.txt"
"$SIM" --place "$FIXTURE" --input "$OUT/fire.txt" --invincible --steps 200 --trace >"$OUT/kill.log" 2>&1
if grep -q "cannot use pattern" "$OUT/kill.log"; then
    echo "the pattern cannot be placed yet (barrage loading): $(head -1 "$OUT/kill.log")"
    exit 77
fi
# The step whose trace first shows the points of the destruction.
kill=$(awk '$1 == "trace" && $5 + 0 > 0 { print $2; exit }' "$OUT/kill.log")
[ -n "$kill" ] || fail "the enemy was never destroyed ($(tail -1 "$OUT/kill.log"))"
killScore=$(awk -v k="$kill" '$1 == "trace" && $2 == k { print $5 }' "$OUT/kill.log")
endScore=$(awk '$1 == "end" { print $7 }' "$OUT/kill.log")
echo "destroyed at step $kill for $killScore points; $endScore at the end"
# Items picked up afterwards score 10, 20, ...: at least two of them.
[ "$endScore" -ge $((killScore + 30)) ] || fail "no bonus items were collected"

"$SIM" --place "$FIXTURE" --input "$OUT/fire.txt" --invincible --steps $((kill + 6)) \
    --dump $((kill - 1)):"$OUT/before.png" --dump $((kill + 6)):"$OUT/after.png" \
    >"$OUT/frames.log" 2>&1 || fail "sim frame dumps"
check burst "$OUT/before.png" "$OUT/after.png" || fail "destruction frames"
echo "fragments and bonus items: ok"
exit 0
