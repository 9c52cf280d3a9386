#!/bin/bash
# Measures the mix in play: stage 1 is played for a stretch of firing (the
# ship invincible, fire held throughout) by the headless driver at the
# game's own pace, with SDL's disk audio driver writing what the mixer puts
# out, once per source alone:
#   music    the options file's effects volume at 0
#   shot     the music volume at 0 and every effect but the shot silent
#   effects  the music volume at 0, every effect (shots, hits, explosions)
# The other volume stays at the options file's value (default: the game's
# own, 100). Prints each source's RMS level in dBFS over the stretch (and its
# quietest and loudest second), the shot's distance under the music, and the
# level, length and brightness of every effect file as it plays at that
# volume. A report: the exit status is 0 whatever the levels are.
#
# usage: scripts/mix-levels.sh [--build DIR] [--steps N] [--music-volume V]
#                              [--effects-volume V]
set -eu
build=$(cd "$(dirname "$0")/.." && pwd)/build
steps=1250 music=100 effects=100
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --music-volume) music=$2; shift 2 ;;
    --effects-volume) effects=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "mix-levels.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
sim=$build/vortuxe-sim
[ -x "$sim" ] || { echo "mix-levels.sh: no $sim; build first" >&2; exit 2; }
command -v python3 >/dev/null || { echo "mix-levels.sh: needs python3" >&2; exit 2; }

tmp=$(mktemp -d /tmp/vortuxe-mix.XXXXXX)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/shotonly/sounds"
# A data folder whose effects are all silent but the shot: links to the
# built data, and silent copies of the other effect files.
for e in "$build"/data/*; do
    [ "$(basename "$e")" = sounds ] || ln -s "$e" "$tmp/shotonly/"
done
python3 - "$build/data/sounds" "$tmp/shotonly/sounds" <<'PY'
import os, sys
src, dst = sys.argv[1], sys.argv[2]
for n in os.listdir(src):
    b = open(os.path.join(src, n), 'rb').read()
    if n != 'shot.wav':
        b = b[:44] + bytes(len(b) - 44)
    open(os.path.join(dst, n), 'wb').write(b)
PY
printf 'music_volume = %s\neffects_volume = 0\n' "$music" >"$tmp/music.cfg"
printf 'music_volume = 0\neffects_volume = %s\n' "$effects" >"$tmp/effects.cfg"
echo "0 fire" >"$tmp/fire.txt"

# The disk driver sleeps 46 ms per 1024-frame buffer, the buffer's own
# length at 22050 Hz, so the sound comes out at the pace the game plays.
record() { # NAME CONFIG DATA
    HOME="$tmp/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/$1.raw" \
        SDL_DISKAUDIODELAY=46 "$sim" --data "$3" --config "$2" --start 0 --invincible \
        --input "$tmp/fire.txt" --steps "$steps" --real-time >"$tmp/$1.log" 2>&1 ||
        { echo "mix-levels.sh: the $1 run failed: $(tail -2 "$tmp/$1.log")" >&2; exit 1; }
}
record music "$tmp/music.cfg" "$build/data" &
record shot "$tmp/effects.cfg" "$tmp/shotonly" &
record effects "$tmp/effects.cfg" "$build/data" &
wait %1 && wait %2 && wait %3

python3 - "$tmp" "$build/data/sounds" "$effects" <<'PY'
import array, math, os, sys
tmp, sounds, vol = sys.argv[1], sys.argv[2], int(sys.argv[3])
RATE = 22050

def db(x):
    return 20 * math.log10(x / 32768.0) if x > 0 else float('-inf')

def rms(a):
    return math.sqrt(sum(x * x for x in a) / len(a)) if a else 0.0

def load(name):
    a = array.array('h')
    a.frombytes(open(os.path.join(tmp, name + '.raw'), 'rb').read())
    return a

# The stretch: from the first second in which the music plays on to the
# end, the start-up's fades left out (the stage starts after them).
runs = {n: load(n) for n in ('music', 'shot', 'effects')}
music = runs['music']
start = 0
for i in range(0, len(music) - RATE, RATE // 2):
    if rms(music[i:i + RATE // 2]) > 30:
        start = i + RATE
        break
print('default mix, stage 1 with fire held; stretch of %.1f s from %.1f s' %
      ((len(music) - start) / RATE, start / RATE))
print('%-8s %8s %8s %8s' % ('source', 'dBFS', 'min 1 s', 'max 1 s'))
level = {}
for n in ('music', 'shot', 'effects'):
    a = runs[n][start:len(music)]
    secs = [rms(a[i:i + RATE]) for i in range(0, len(a) - RATE + 1, RATE)]
    level[n] = db(rms(a))
    print('%-8s %8.1f %8.1f %8.1f' % (n, level[n], db(min(secs)) if secs else 0, db(max(secs)) if secs else 0))
print('shot under the music by %.1f dB (all effects: %.1f dB)' %
      (level['music'] - level['shot'], level['music'] - level['effects']))

# Each effect file at the effects volume (the mixer scales by vol/100):
# its loudest 50 ms, its length and its zero crossings per second, a rough
# brightness that sets the thud, the blip and the hiss apart.
print()
print('%-12s %7s %9s %8s %10s' % ('effect', 'len ms', 'peak dBFS', 'RMS50 dBFS', 'crossings/s'))
for n in ('shot', 'hit', 'foedst', 'bossdst', 'shipdst', 'bonus', 'extend'):
    b = open(os.path.join(sounds, n + '.wav'), 'rb').read()[44:]
    a = array.array('h')
    a.frombytes(b)
    a = [x * vol / 100.0 for x in a]
    w = RATE // 20
    loud = max(rms(a[i:i + w]) for i in range(0, max(1, len(a) - w + 1), w // 4))
    zc = sum(1 for i in range(1, len(a)) if (a[i - 1] < 0) != (a[i] < 0))
    print('%-12s %7.0f %9.1f %10.1f %10.0f' % (n, 1000.0 * len(a) / RATE, db(max(abs(x) for x in a)),
                                              db(loud), zc * RATE / len(a)))
PY
