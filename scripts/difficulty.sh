#!/bin/bash
# Plays every menu cell with both autopilots of vortuxe-bot (search, field)
# over several seeds, in parallel, and prints a table per pilot of what each
# cell cost it: ships lost, extends won, scene reached, clear rate, bullets
# on the field, steps with no enemy, and which patterns the deaths came from.
# A report, not a test: nothing here passes or fails.
#
# The stages are played to their end (vortuxe-bot --play-on): a pilot whose
# last ship is lost gets a spare, so a stage's cost is not capped by the stock
# it started with. "out" is the share of runs that needed a spare (they would
# have ended in game over there). The endless modes end at game over.
#
# usage: scripts/difficulty.sh [--seeds N] [--delay D] [--jobs J] [--bots "search field"]
#                              [--cells "0 1 ..."] [--build DIR] [--raw FILE] [--capped]
# --capped: the stages end at game over too (no spares)
set -e
seeds=5 delay=10 jobs=8 bots="search field" cells="0 1 2 3 4 5 6 7 8 9 10 11 12 13" raw=
playon=--play-on
build=$(cd "$(dirname "$0")/.." && pwd)/build
while [ $# -gt 0 ]; do
    case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    --bots) bots=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --raw) raw=$2; shift 2 ;;
    --capped) playon=; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "difficulty.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
bot=$build/vortuxe-bot
[ -x "$bot" ] || { echo "difficulty.sh: no $bot; build first" >&2; exit 2; }
[ "$jobs" -gt 8 ] && jobs=8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for b in $bots; do
    for c in $cells; do
        for s in $(seq 1 "$seeds"); do
            echo "$b $c $((s * 7919))"
        done
    done
done | PLAY_ON="$playon" xargs -P "$jobs" -L 1 sh -c \
    '"$0" --bot "$3" --cell "$4" --seed "$5" --delay "$1" --deaths $PLAY_ON >"$2/run-$3-$4-$5.txt" 2>/dev/null' \
    "$bot" "$delay" "$tmp" || true
: >"$tmp/all.txt"
for b in $bots; do
    # Each run's lines tagged with its pilot, so one raw file holds them all.
    for f in "$tmp"/run-"$b"-*.txt; do
        [ -e "$f" ] && sed "s/^/$b /" "$f" >>"$tmp/all.txt"
    done
done
[ -n "$raw" ] && cp "$tmp/all.txt" "$raw"

for b in $bots; do
    echo "Autopilot $b, reaction delay $delay steps, $seeds seeds per cell"
    if [ -n "$playon" ]; then
        echo "Stages played to their end: a spare ship whenever the last is lost (out: runs that needed one)"
    else
        echo "Every cell ends at game over (--capped): a stage's losses are capped by the stock"
    fi
    echo
    awk -v bot="$b" '
function name(c) {
    if (c < 10) return "stage " (c + 1)
    return c == 10 ? "endless 80" : c == 11 ? "endless" : c == 12 ? "endless 120" : "insane"
}
$1 == bot && $2 == "result" {
    # PILOT result cell C seed S delay D end E steps N scene N lost N left N bullets X peak N idle N
    #   extends N bot NAME spares N
    c = $4; n[c]++; out[c] += ($30 > 0)
    lost[c] += $16; if (!(c in lmin) || $16 < lmin[c]) lmin[c] = $16; if (!(c in lmax) || $16 > lmax[c]) lmax[c] = $16
    sc[c] += $14; cl[c] += ($10 == "CLEARED"); left[c] += $18; ext[c] += $26
    bul[c] += $20; if ($22 > peak[c]) peak[c] = $22; idle[c] += $24; steps[c] += $12
}
END {
    printf "%-12s %5s %6s %-7s %5s %6s %5s %5s %6s %5s %6s %6s\n", "cell", "runs", "lost", "(range)", "ext", "scene", "clear", "out", "left", "bul", "peak", "idle%"
    for (c = 0; c < 14; c++) if (c in n)
        printf "%-12s %5d %6.1f %-7s %5.1f %6.1f %4d%% %4d%% %6.1f %5.1f %6d %5.1f%%\n", name(c), n[c], lost[c] / n[c], \
            lmin[c] "-" lmax[c], ext[c] / n[c], sc[c] / n[c], 100 * cl[c] / n[c], 100 * out[c] / n[c], left[c] / n[c], bul[c] / n[c], \
            peak[c], 100 * idle[c] / steps[c]
}' "$tmp/all.txt"
    echo
    echo "Deaths of the $b pilot by the pattern nearest to them (all cells):"
    awk -v bot="$b" '$1 == bot && $2 == "death" { d[$7]++; t++ }
         END { for (p in d) printf "%6d %5.1f%%  %s\n", d[p], 100 * d[p] / t, p; if (!t) print "  none" }' \
        "$tmp/all.txt" | sort -rn | head -25
    total=$(grep -c "^$b death" "$tmp/all.txt" || true)
    echo "total deaths: $total"
    never=
    for f in "$build"/data/zako/*.xml "$build"/data/middle/*.xml "$build"/data/boss/*.xml; do
        p=$(basename "$(dirname "$f")")/$(basename "$f" .xml)
        grep -q "^$b death .* near $p\$" "$tmp/all.txt" || never="$never $p"
    done
    echo "never killed:${never:- (none)}"
    echo
done
