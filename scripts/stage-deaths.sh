#!/bin/bash
# Each pattern's danger where it plays: in the stages, among the others. The
# nine pilots of scripts/difficulty.sh play every stage composed from N stage
# seeds (vortuxe-bot --stage-seed --scenes --deaths); each scene's patterns
# and each death (given to the pattern nearest the ship) are kept. Prints:
#
# - per pattern and role (enemy in a normal scene, boss in a boss scene) the
#   deaths given to it against the deaths it would get for its share of the
#   scene's budget (rank + 1, times its frequency) of the ships a scene of that
#   pilot and size costs on the mean: a ratio of 1 is a pattern that costs
#   what it is paid, above 1 one that costs more (a candidate for
#   scripts/pattern-soften.py or a lower rank scaling), below 1 less;
# - per stage the spread over the draws of the pilots' mean ships lost,
#   split into the boss scene and the other scenes: how much of a stage's
#   cost its draw decides.
#
# A report, not a test.
#
# usage: scripts/stage-deaths.sh [--draws N] [--first S] [--jobs J] [--build DIR]
#                                [--keep DIR]
# --first S: the first stage seed (default 1); --keep DIR keeps each run's lines
set -e
draws=20 first=1 jobs=15 keep=
build=$(cd "$(dirname "$0")/.." && pwd)/build
while [ $# -gt 0 ]; do
    case $1 in
    --draws) draws=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "stage-deaths.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
bot=$build/vortuxe-bot
[ -x "$bot" ] || { echo "stage-deaths.sh: no $bot; build first" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=${keep:-$tmp}
mkdir -p "$out"
rm -f "$out"/r-*.txt # a kept folder's earlier runs would join this report
for c in 0 1 2 3 4 5 6 7 8 9; do
    for b in search field nearest; do
        for d in 5 10 15; do
            for s in $(seq "$first" $((first + draws - 1))); do echo "$c $b $d $s"; done
        done
    done
done | xargs -P "$jobs" -L 1 sh -c \
    'nice "$0" --cell "$2" --stage-seed "$5" --bot "$3" --delay "$4" --seed $(($5 * 7919)) --play-on --scenes --deaths 2>/dev/null |
         grep -E "^(scene|death|result)" >"$1/r-$2-$3@$4-$5.txt"' "$bot" "$out" || true

python3 - "$out" <<'EOF'
import collections, math, os, re, sys

d = sys.argv[1]
rows = []  # pilot, stage, draw, boss scene?, [(pattern, rank, frequency, role)], [nearest pattern per death]
for name in sorted(os.listdir(d)):
    m = re.match(r'r-(\d+)-(\S+)-(\d+)\.txt$', name)
    if not m:
        continue
    stage, pilot, draw = int(m.group(1)), m.group(2), int(m.group(3))
    comp, deaths = {}, collections.defaultdict(list)
    for line in open(os.path.join(d, name)):
        f = line.split()
        if f[0] == 'scene':
            scene = int(f[1])
            items = []
            for t in f[2:]:
                p, rest = t.split('@')
                r, q = rest.split('x')
                role = 'boss' if scene % 10 == 9 and p.startswith('boss/') else 'enemy'
                items.append((p, float(r), int(q), role))
            comp[scene] = items
        elif f[0] == 'death':
            deaths[int(f[3])].append(f[5])
    for scene, items in comp.items():
        if scene <= 9:
            rows.append((pilot, stage, draw, scene == 9, items, deaths.get(scene, [])))
if not rows:
    sys.exit('stage-deaths.sh: no runs')


def cost(items):
    return sum((r + 1) * q for p, r, q, role in items)


def size(items):
    # scenes of about the same budget, a third apart
    return int(math.log(cost(items) + 0.5) / math.log(1.35))


mean = collections.defaultdict(lambda: [0, 0])
for pilot, stage, draw, boss, items, ds in rows:
    b = mean[(pilot, boss, size(items))]
    b[0] += 1
    b[1] += len(ds)
got, paid, scenes = collections.Counter(), collections.Counter(), collections.Counter()
for pilot, stage, draw, boss, items, ds in rows:
    n, lost = mean[(pilot, boss, size(items))]
    total = cost(items)
    for p, r, q, role in items:
        paid[(p, role)] += lost / n * (r + 1) * q / total
        scenes[(p, role)] += 1
    for near in ds:
        roles = [role for p, r, q, role in items if p == near]
        got[(near, roles[0] if roles else 'enemy')] += 1
print('Deaths given to each pattern against its share of the budget (ratio 1: it costs what it is paid)')
print()
print('%-26s %-5s %6s %6s %7s %5s' % ('pattern', 'role', 'scenes', 'deaths', 'paid', 'ratio'))
for k in sorted(paid, key=lambda k: -(got[k] + 1) / (paid[k] + 1)):
    print('%-26s %-5s %6d %6d %7.1f %5.2f' % (k[0], k[1], scenes[k], got[k], paid[k], (got[k] + 1) / (paid[k] + 1)))

per = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0]))
for pilot, stage, draw, boss, items, ds in rows:
    v = per[stage][draw]
    v[1 if boss else 0] += len(ds)


def spread(xs):
    m = sum(xs) / len(xs)
    return m, (math.sqrt(sum((x - m) ** 2 for x in xs) / (len(xs) - 1)) if len(xs) > 1 else 0)


pilots = len({r[0] for r in rows})
print()
print('Ships lost per stage over %d draws, mean of the %d pilots: mean and spread over the draws' %
      (len(per[0]), pilots))
print('%-9s %14s %14s %14s' % ('stage', 'boss scene', 'other scenes', 'whole stage'))
for stage in sorted(per):
    bs = [v[1] / pilots for v in per[stage].values()]
    os_ = [v[0] / pilots for v in per[stage].values()]
    ws = [a + b for a, b in zip(bs, os_)]
    (mb, sb), (mo, so), (mw, sw) = spread(bs), spread(os_), spread(ws)
    print('stage %-3d %6.2f +- %-5.2f %6.2f +- %-5.2f %6.2f +- %-5.2f' % (stage + 1, mb, sb, mo, so, mw, sw))
EOF
