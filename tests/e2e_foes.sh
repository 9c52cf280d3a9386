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

python3 - "$OUT" <<'PY'
import struct, sys, zlib

def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat = 8, b''
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and ctype == 2, 'want 8-bit RGB'
        elif kind == b'IDAT':
            idat += body
    raw, stride = zlib.decompress(idat), w * 3
    rows, prev, p = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        rows.append(bytes(line))
        prev = line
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
