#!/bin/bash
# Plays every menu cell with the autopilot (vortuxe-bot) over several seeds,
# in parallel, and prints what each cell cost it: ships lost, scene reached,
# clear rate, bullets on the field, steps with no enemy, and which patterns
# the deaths came from. A report, not a test: nothing here passes or fails.
#
# usage: scripts/difficulty.sh [--seeds N] [--delay D] [--jobs J]
#                              [--cells "0 1 ..."] [--build DIR] [--raw FILE]
set -e
seeds=5 delay=10 jobs=8 cells="0 1 2 3 4 5 6 7 8 9 10 11 12 13" raw=
build=$(cd "$(dirname "$0")/.." && pwd)/build
while [ $# -gt 0 ]; do
    case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --raw) raw=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "difficulty.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
bot=$build/vortuxe-bot
[ -x "$bot" ] || { echo "difficulty.sh: no $bot; build first" >&2; exit 2; }
[ "$jobs" -gt 8 ] && jobs=8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for c in $cells; do
    for s in $(seq 1 "$seeds"); do
        echo "$c $((s * 7919))"
    done
done | xargs -P "$jobs" -L 1 sh -c \
    '"$0" --cell "$3" --seed "$4" --delay "$1" --deaths >"$2/run-$3-$4.txt" 2>/dev/null' \
    "$bot" "$delay" "$tmp" || true
cat "$tmp"/run-*.txt >"$tmp/all.txt"
[ -n "$raw" ] && cp "$tmp/all.txt" "$raw"

echo "Autopilot, reaction delay $delay steps, $seeds seeds per cell"
echo
awk '
function name(c) {
    if (c < 10) return "stage " (c + 1)
    return c == 10 ? "endless 80" : c == 11 ? "endless" : c == 12 ? "endless 120" : "insane"
}
$1 == "result" {
    # result cell C seed S delay D end E steps N scene N lost N left N bullets X peak N idle N
    c = $3; n[c]++
    lost[c] += $15; if (!(c in lmin) || $15 < lmin[c]) lmin[c] = $15; if (!(c in lmax) || $15 > lmax[c]) lmax[c] = $15
    sc[c] += $13; cl[c] += ($9 == "CLEARED"); left[c] += $17
    bul[c] += $19; if ($21 > peak[c]) peak[c] = $21; idle[c] += $23; steps[c] += $11
}
END {
    printf "%-12s %5s %6s %-7s %6s %5s %6s %5s %6s %6s\n", "cell", "runs", "lost", "(range)", "scene", "clear", "left", "bul", "peak", "idle%"
    for (c = 0; c < 14; c++) if (c in n)
        printf "%-12s %5d %6.1f %-7s %6.1f %4d%% %6.1f %5.1f %6d %5.1f%%\n", name(c), n[c], lost[c] / n[c], \
            lmin[c] "-" lmax[c], sc[c] / n[c], 100 * cl[c] / n[c], left[c] / n[c], bul[c] / n[c], peak[c], \
            100 * idle[c] / steps[c]
}' "$tmp/all.txt"
echo
echo "Deaths by the pattern nearest to them (all cells):"
awk '$1 == "death" { d[$6]++; t++ }
     END { for (p in d) printf "%6d %5.1f%%  %s\n", d[p], 100 * d[p] / t, p; if (!t) print "  none" }' \
    "$tmp/all.txt" | sort -rn | head -25
total=$(grep -c '^death' "$tmp/all.txt" || true)
echo "total deaths: $total"
never=
for f in "$build"/data/zako/*.xml "$build"/data/middle/*.xml "$build"/data/boss/*.xml; do
    p=$(basename "$(dirname "$f")")/$(basename "$f" .xml)
    grep -q " near $p\$" "$tmp/all.txt" || never="$never $p"
done
echo "never killed:${never:- (none)}"
