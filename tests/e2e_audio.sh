#!/bin/bash
# End-to-end check of the sound through the headless driver:
#  1. a stage started from the menu, with SDL's disk audio driver writing
#     the mixed output to a file: the audio written while the stage plays
#     must not be silent;
#  2. the sound and music generators, run again, write the same bytes as
#     the shipped data.
# Usage: e2e_audio.sh RUN_DIR SOURCE_DIR. Exit 77 when it cannot run here.
set -u
RUN_DIR=$1
SIM=$RUN_DIR/vortuxe-sim
OUT=$RUN_DIR/e2e_audio

[ -x "$SIM" ] || { echo "no $SIM"; exit 77; }
command -v python3 >/dev/null || { echo "no python3"; exit 77; }
rm -rf "$OUT"
mkdir -p "$OUT/sounds" "$OUT/musics"

fail() {
    echo "FAIL: $*"
    exit 1
}

# The disk driver paces itself by SDL_DISKAUDIODELAY per 1024-frame buffer;
# 2 ms keeps it well ahead of real time without flooding the disk. The
# driver writes in wall time, so the game runs at its own pace too
# (--real-time): 240 steps are about four seconds of play however fast the
# machine is (on the virtual clock alone an idle machine played the stage
# in a tenth of a second and wrote less than a second of sound).
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$OUT/out.raw" SDL_DISKAUDIODELAY=2 \
    "$SIM" --start 0 --invincible --steps 240 --real-time >"$OUT/sim.log" 2>&1 || fail "sim failed: $(tail -3 "$OUT/sim.log")"
grep -q "Couldn't" "$OUT/sim.log" && fail "sound problem: $(grep "Couldn't" "$OUT/sim.log")"
grep -q "^end step 240 status IN_GAME" "$OUT/sim.log" || fail "the stage did not play: $(tail -1 "$OUT/sim.log")"

# Signed 16-bit mono samples. The stage has started long before the last
# quarter of the file, so that part must carry its music.
python3 - "$OUT/out.raw" <<'PY' || fail "audio check"
import array, math, sys
a = array.array('h')
a.frombytes(open(sys.argv[1], 'rb').read())
if len(a) < 22050:
    sys.exit("only %d samples written" % len(a))
tail = a[len(a) * 3 // 4:]
rms = math.sqrt(sum(x * x for x in tail) / len(tail))
print("samples %d, rms of the last quarter %.0f" % (len(a), rms))
if rms < 300:
    sys.exit("silent while the stage plays")
PY

"$RUN_DIR/gen_sounds" "$OUT/sounds" || fail "gen_sounds"
"$RUN_DIR/gen_music" "$OUT/musics" || fail "gen_music"
for f in "$OUT"/sounds/*.wav "$OUT"/musics/*.mod; do
    cmp -s "$f" "$RUN_DIR/data/${f#$OUT/}" || fail "$f differs from the built data"
done
[ "$(ls "$OUT"/sounds/*.wav "$OUT"/musics/*.mod | wc -l)" -eq 15 ] || fail "expected 7 effects and 8 tunes"
echo "ok"
