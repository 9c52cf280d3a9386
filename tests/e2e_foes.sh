#!/bin/bash
# End-to-end look at an enemy that fires at the ship, through the headless
# driver. Three runs of the same length differ only in the placed pattern:
#   aim.xml    drifts down and fires aimed pairs every 12 steps,
#   still.xml  drifts the same way and never fires,
#   vanish.xml is gone after ten steps.
# Against the empty field the enemy's box must show where the enemy is;
# against the silent enemy the aimed streaks must show in the column down
# to the ship, each drawn alike, with wakes joining them back to the enemy.
# Usage: e2e_foes.sh RUN_DIR SOURCE_DIR. Exit 77 when it cannot run here.
set -u
RUN_DIR=$1
SOURCE_DIR=$2
SIM=$RUN_DIR/vortuxe-sim
OUT=$RUN_DIR/e2e_foes
FIX=$SOURCE_DIR/tests/fixtures/bulletml
STEP=60

[ -x "$SIM" ] || { echo "no $SIM"; exit 77; }
command -v python3 >/dev/null || { echo "no python3"; exit 77; }
rm -rf "$OUT"
mkdir -p "$OUT"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

for p in aim still vanish; do
    if ! "$SIM" --place "$FIX/$p.xml" --steps $STEP --dump "$STEP:$OUT/$p.png" >"$OUT/$p.log" 2>&1; then
        echo "FAIL: vortuxe-sim --place $p.xml:"
        cat "$OUT/$p.log"
        exit 1
    fi
done

SOURCE_DIR="$SOURCE_DIR" python3 - "$OUT" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.environ['SOURCE_DIR'], 'tests'))
import framepng

def read_png(path):
    w, h, rows = framepng.read_png(path)
    assert (w, h) == (320, 240), (w, h)
    return lambda x, y: rows[y][x * 3:x * 3 + 3]

out = sys.argv[1]
aim, still, empty = (read_png('%s/%s.png' % (out, n)) for n in ('aim', 'still', 'vanish'))
fails = []

# The enemy: placed at play-field x 80 (screen 160), it has drifted down
# 0.3 BulletML speed (240/256 pixel) a step to about row 94; its box is 15
# pixels across.
box = [(x, y) for x in range(153, 168) for y in range(87, 102)]
shown = sum(aim(x, y) != empty(x, y) for x, y in box)
if shown < len(box) * 2 // 3:
    fails.append('enemy box: only %d of %d pixels differ from the empty field' % (shown, len(box)))
if sum(aim(x, y) != still(x, y) for x, y in box if y < 95) > len(box) // 4:
    fails.append('enemy box differs between the firing and the silent enemy')

# The aimed column below the enemy, down to the ship at row 191.
col = 160
rows = range(104, 200)
diff = [y for y in rows if aim(col, y) != still(col, y)]
if len(diff) < len(rows) * 3 // 4:
    fails.append('aimed column: only %d of %d rows show bullets or wakes' % (len(diff), len(rows)))

# Streaks: one colour, the same for every bullet, in several separate runs
# down the column; the rows between them are wake.
def runs(colour):
    n, inside = 0, False
    for y in rows:
        hit = aim(col, y) == colour and aim(col, y) != still(col, y)
        if hit and not inside:
            n += 1
        inside = hit
    return n
colours = set(aim(col, y) for y in diff)
best = max(colours, key=runs) if colours else None
if best is None or runs(best) < 3:
    fails.append('no bullet colour repeats down the aimed column (%s)' % (best and runs(best)))
else:
    wake = [y for y in diff if aim(col, y) != best]
    if len(wake) < 30:
        fails.append('too few wake rows between the streaks: %d' % len(wake))
    if len(set(aim(col, y) for y in wake)) < 3:
        fails.append('the wake does not fade: %d colours' % len(set(aim(col, y) for y in wake)))

# The second bullet of each pair leans 8 degrees off the aim: streaks left
# of the column too.
left = sum(aim(x, y) != still(x, y) for x in range(120, 155) for y in range(150, 230))
if left < 20:
    fails.append('no leaning streaks left of the aimed column: %d pixels' % left)

for f in fails:
    print('FAIL:', f)
if not fails:
    print('enemy, aimed streaks and wakes all shown')
sys.exit(1 if fails else 0)
PY
