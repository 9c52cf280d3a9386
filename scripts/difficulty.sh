#!/bin/bash
# Plays every menu cell with a family of pilots over 20 seeds, in parallel,
# and prints for each pilot what each stage cost it, and whether its curve
# keeps the rules of a rising difficulty. The family: the three autopilots
# of vortuxe-bot (search, field, nearest) at reaction delays of 5, 10 and 15
# steps. The seeds are fixed (S x 7919 for S = 1 ... N): they start the
# virtual clock, so the patterns' $rand and the endless modes' stages; the
# stages themselves come from the stage table. A report: the exit status is
# 0 whatever the curves say.
#
# The stages are played to their end (vortuxe-bot --play-on): a pilot whose
# last ship is lost gets a spare, so a stage's cost is not capped by the stock
# it started with. "out" is the share of runs that needed a spare (they would
# have ended in game over there). The endless modes end at game over.
#
# The rules, on each pilot's mean ships lost per stage: stage 1 costs no
# ship; no stage is easier than the one before by more than 0.3; no stage is
# harder than the one before by more than twice the step between the two
# before it, with two allowances: a rise of up to 0.3 is always kept (read
# strictly, a pilot that loses nothing in stages 1 and 2 could never lose a
# ship later), and a rise is broken only when it passes its cap by more than
# two standard errors of the comparison (a second difference of three means
# of 20 runs: read strictly, a curve whose every rise is 1.5 times the one
# before fails it on some stage nearly always); stage 10 costs more ships
# than it gives (extends). The strict reading's count is printed too.
#
# --draws: run s composes every stage from stage seed s (s = 1 ... N)
# instead of the stage's own, so the curve is the stage table's, over N
# draws of each stage; the game's own stages 1 ... 10 are draws 1 ... 10.
#
# usage: scripts/difficulty.sh [--seeds N] [--delays "5 10 15"] [--jobs J]
#            [--bots "search field nearest"] [--cells "0 1 ..."] [--build DIR]
#            [--raw FILE] [--capped] [--stage-seed S] [--draws] [--detail]
# --capped: the stages end at game over too (no spares)
# --stage-seed S: every stage composed from seed S instead of its own
# --detail: each pilot's full table and the patterns its deaths came from
set -e
seeds=20 delays="5 10 15" jobs=15 bots="search field nearest" cells="0 1 2 3 4 5 6 7 8 9 10 11 12 13"
raw= stageseed= detail=
playon=--play-on
build=$(cd "$(dirname "$0")/.." && pwd)/build
while [ $# -gt 0 ]; do
    case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --delay|--delays) delays=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    --bots) bots=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --raw) raw=$2; shift 2 ;;
    --capped) playon=; shift ;;
    --stage-seed) stageseed=$2; shift 2 ;;
    --draws) stageseed=each; shift ;;
    --detail) detail=1; shift ;;
    -h|--help) sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "difficulty.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
bot=$build/vortuxe-bot
[ -x "$bot" ] || { echo "difficulty.sh: no $bot; build first" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pilots=
for b in $bots; do for d in $delays; do pilots="$pilots $b@$d"; done; done
for p in $pilots; do
    for c in $cells; do
        for s in $(seq 1 "$seeds"); do
            echo "${p%@*} ${p#*@} $c $((s * 7919)) $s"
        done
    done
done | PLAY_ON="$playon" STAGE_SEED="$stageseed" xargs -P "$jobs" -L 1 sh -c \
    'extra=$PLAY_ON; ss=$STAGE_SEED; [ "$ss" = each ] && ss=$6
     [ -n "$ss" ] && [ "$4" -lt 10 ] && extra="$extra --stage-seed $ss"
     nice "$0" --bot "$2" --delay "$3" --cell "$4" --seed "$5" --deaths $extra >"$1/run-$2@$3-$4-$5.txt" 2>/dev/null' \
    "$bot" "$tmp" || true
: >"$tmp/all.txt"
for p in $pilots; do
    # Each run's lines tagged with its pilot, so one raw file holds them all.
    for f in "$tmp"/run-"$p"-*.txt; do
        [ -e "$f" ] && sed "s/^/$p /" "$f" >>"$tmp/all.txt"
    done
done
[ -n "$raw" ] && cp "$tmp/all.txt" "$raw"

if [ -n "$playon" ]; then
    echo "Ships lost per stage, mean of $seeds seeds; stages played to their end on spare ships"
else
    echo "Ships lost per stage, mean of $seeds seeds; every cell ends at game over (--capped)"
fi
if [ "$stageseed" = each ]; then
    echo "Run s of each stage composed from stage seed s (--draws): the stage table over $seeds draws"
elif [ -n "$stageseed" ]; then
    echo "Every stage composed from stage seed $stageseed"
fi
echo
awk -v pilots="$pilots" '
$2 == "result" { p = $1; c = $4; n[p, c]++; lost[p, c] += $16; sq[p, c] += $16 * $16; ext[p, c] += $26; sc[p, c] += $14 }
# the standard error of the mean ships lost by pilot p in cell c
function se(p, c,   v) {
    if (n[p, c] < 2) return 0
    v = (sq[p, c] - lost[p, c] * lost[p, c] / n[p, c]) / (n[p, c] - 1)
    return v > 0 ? sqrt(v / n[p, c]) : 0
}
END {
    np = split(pilots, P, " ")
    printf "%-11s", "pilot"
    for (c = 0; c < 10; c++) printf " %5s", "s" (c + 1)
    printf " %5s  %s\n", "ext10", "rules"
    bad = 0
    for (i = 1; i <= np; i++) {
        p = P[i]; printf "%-11s", p
        for (c = 0; c < 10; c++) {
            m[c] = n[p, c] ? lost[p, c] / n[p, c] : -1
            if (m[c] < 0) printf " %5s", "-"; else printf " %5.2f", m[c]
        }
        e = n[p, 9] ? ext[p, 9] / n[p, 9] : -1
        if (e < 0) printf " %5s", "-"; else printf " %5.2f", e
        why = ""
        if (m[0] > 0) why = why " s1>0"
        for (c = 1; c < 10; c++)
            if (m[c] >= 0 && m[c - 1] >= 0 && m[c] < m[c - 1] - 0.3 - 1e-9) why = why " s" (c + 1) "-drop"
        strict = 0
        for (c = 2; c < 10; c++) {
            if (m[c] < 0 || m[c - 1] < 0 || m[c - 2] < 0) continue
            cap = 2 * (m[c - 1] - m[c - 2])
            if (m[c] - m[c - 1] > cap + 1e-9) strict = 1
            # the sampling error of the comparison itself: of m[c] - 3 m[c-1] + 2 m[c-2],
            # or of m[c] - m[c-1] where the 0.3 allowance stands in for the cap
            if (cap < 0.3) {
                cap = 0.3; err = sqrt(se(p, c) ^ 2 + se(p, c - 1) ^ 2)
            } else
                err = sqrt(se(p, c) ^ 2 + 9 * se(p, c - 1) ^ 2 + 4 * se(p, c - 2) ^ 2)
            if (m[c] - m[c - 1] > cap + 2 * err + 1e-9) why = why " s" (c + 1) "-jump"
        }
        if (m[9] >= 0 && e >= 0 && m[9] <= e) why = why " s10-gives"
        for (c = 0; c < 10; c++) if (m[c] < 0) { why = " no runs"; break }
        printf "  %s\n", why == "" ? "kept" : "broken:" why
        if (why != "") bad++
        if (why != "" || strict) sbad++
    }
    printf "\n%d of %d pilots keep every rule (%d read strictly: no allowance on a rise)\n", np - bad, np, np - sbad
    printf "\nendless modes, mean scene reached at game over (scene 40 ends a run):\n%-11s", "pilot"
    for (c = 10; c < 14; c++) printf " %11s", c == 10 ? "endless 80" : c == 11 ? "endless" : c == 12 ? "endless 120" : "insane"
    printf "\n"
    for (i = 1; i <= np; i++) {
        printf "%-11s", P[i]
        for (c = 10; c < 14; c++) printf " %11s", n[P[i], c] ? sprintf("%.1f", sc[P[i], c] / n[P[i], c]) : "-"
        printf "\n"
    }
}' "$tmp/all.txt"
[ -z "$detail" ] && exit 0
echo
for b in $pilots; do
    echo "Autopilot ${b%@*}, reaction delay ${b#*@} steps, $seeds seeds per cell"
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
