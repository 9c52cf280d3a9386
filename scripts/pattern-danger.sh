#!/bin/bash
# Measures each pattern's danger: every pattern of the data folder plays
# alone (vortuxe-bot --pattern) at the ranks a stage gives it, against a
# family of pilots, and the table says how many ships each cost per minute
# of play. Small and middle enemies enter at their category's rate (small
# ones also at once when none is left, as in most scenes); a boss-category
# pattern is measured twice, as a large enemy of a normal scene and as a
# boss that cannot be destroyed. A minute is 3750 logic steps (16 ms each).
# A report, not a test: nothing here passes or fails.
#
# The family: the three autopilots (search, field, nearest) at reaction
# delays of 5, 10 and 15 steps, nine pilots. Each value is the mean over the
# pilots and the seeds; "worst" is the pilot that lost most at the top rank.
#
# usage: scripts/pattern-danger.sh [--seeds N] [--steps N] [--ranks "0 0.35 0.7 1"]
#                                  [--bots "search field nearest"] [--delays "5 10 15"]
#                                  [--patterns "zako/sniper ..."] [--jobs J]
#                                  [--build DIR] [--raw FILE]
set -e
seeds=3 steps=7500 ranks="0 0.35 0.7 1" bots="search field nearest" delays="5 10 15"
patterns= raw= jobs=15
build=$(cd "$(dirname "$0")/.." && pwd)/build
while [ $# -gt 0 ]; do
    case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --ranks) ranks=$2; shift 2 ;;
    --bots) bots=$2; shift 2 ;;
    --delays) delays=$2; shift 2 ;;
    --patterns) patterns=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --raw) raw=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "pattern-danger.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
bot=$build/vortuxe-bot
[ -x "$bot" ] || { echo "pattern-danger.sh: no $bot; build first" >&2; exit 2; }
if [ -z "$patterns" ]; then
    for f in "$build"/data/zako/*.xml "$build"/data/middle/*.xml "$build"/data/boss/*.xml; do
        patterns="$patterns $(basename "$(dirname "$f")")/$(basename "$f" .xml)"
    done
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for p in $patterns; do
    roles=-
    case $p in boss/*) roles="- --as-boss" ;; esac
    for role in $roles; do
        for r in $ranks; do
            for b in $bots; do
                for d in $delays; do
                    for s in $(seq 1 "$seeds"); do
                        echo "$p $r $b $d $((s * 7919)) $role"
                    done
                done
            done
        done
    done
done | STEPS="$steps" xargs -P "$jobs" -L 1 sh -c \
    'role=; [ "$6" = --as-boss ] && role=--as-boss
     nice "$0" --pattern "$1" --rank "$2" --bot "$3" --delay "$4" --seed "$5" $role --max-steps "$STEPS" 2>/dev/null' \
    "$bot" >"$tmp/all.txt" || true
[ -n "$raw" ] && cp "$tmp/all.txt" "$raw"

echo "Ships lost per minute (3750 steps), each pattern alone; mean of $(echo $bots | wc -w) pilots x delays $delays, $seeds seeds"
echo
awk -v ranks="$ranks" '
# arena PATTERN rank R role ROLE bot NAME delay D seed S steps N lost N
$1 == "arena" {
    k = $2 " " $6; r = $4 + 0; key[k] = 1
    lost[k, r] += $16; steps[k, r] += $14
    p = $8 "@" $10; pl[k, r, p] += $16; ps[k, r, p] += $14; pilots[p] = 1
}
END {
    nr = split(ranks, R, " ")
    printf "%-24s %-6s", "pattern", "role"
    for (i = 1; i <= nr; i++) printf " %6s", sprintf("r%.2f", R[i])
    printf "  %-17s\n", "worst at top rank"
    n = 0
    for (k in key) order[++n] = k
    # by category (folder order), then by the danger at the top rank
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
        split(order[i], a, " "); split(order[j], b, " ")
        top = R[nr] + 0
        va = steps[order[i], top] ? lost[order[i], top] / steps[order[i], top] : 0
        vb = steps[order[j], top] ? lost[order[j], top] / steps[order[j], top] : 0
        ca = cat(a[1], a[2]); cb = cat(b[1], b[2])
        if (ca > cb || (ca == cb && vb > va)) { t = order[i]; order[i] = order[j]; order[j] = t }
    }
    for (i = 1; i <= n; i++) {
        k = order[i]; split(k, a, " ")
        printf "%-24s %-6s", a[1], a[2]
        for (j = 1; j <= nr; j++) {
            r = R[j] + 0
            printf " %6.2f", steps[k, r] ? 3750 * lost[k, r] / steps[k, r] : 0
        }
        top = R[nr] + 0; w = ""; wv = -1
        for (p in pilots) if (ps[k, top, p] && pl[k, top, p] / ps[k, top, p] > wv) {
            wv = pl[k, top, p] / ps[k, top, p]; w = p
        }
        printf "  %-12s %5.2f\n", w, 3750 * wv
    }
}
function cat(p, role) {
    if (p ~ /^zako/) return 0
    if (p ~ /^middle/) return 1
    return role == "boss" ? 3 : 2
}' "$tmp/all.txt"
