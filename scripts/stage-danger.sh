#!/bin/bash
# The expected danger of each stage, from the patterns' own: each stage is
# composed from many stage seeds (vortuxe-bot --scenes --stage-seed), and
# every scene's patterns are priced with the table of scripts/pattern-danger.sh
# (its --raw file): ships per minute at the pattern's rank (interpolated
# between the measured ranks), times its frequency, times the scene's
# length: a normal scene 1000 steps, a boss scene 1500 steps of the boss and
# its emitters with the small enemies entering. Prints per stage the danger
# of the table's own seed and the mean, lowest and highest over the seeds,
# and whether the lowest of each stage is above the highest of the one
# before ("whatever the seed"). A report: the exit status is 0 either way.
#
# usage: scripts/stage-danger.sh DANGER_RAW [--seeds N] [--build DIR] [--jobs J]
set -e
[ $# -ge 1 ] || { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
raw=$1
shift
seeds=40 jobs=15
build=$(cd "$(dirname "$0")/.." && pwd)/build
while [ $# -gt 0 ]; do
    case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "stage-danger.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
bot=$build/vortuxe-bot
[ -x "$bot" ] || { echo "stage-danger.sh: no $bot; build first" >&2; exit 2; }
[ -r "$raw" ] || { echo "stage-danger.sh: cannot read $raw" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The composition alone: the pilot does not matter, scene 9 starts at step 9009.
for c in 0 1 2 3 4 5 6 7 8 9; do
    echo "$c own"
    for s in $(seq 1 "$seeds"); do echo "$c $s"; done
done | xargs -P "$jobs" -L 1 sh -c \
    'extra=; [ "$3" = own ] || extra="--stage-seed $3"
     nice "$0" --cell "$2" --scenes --play-on --max-steps 9100 $extra 2>/dev/null | grep "^scene" |
         sed "s/^/$2 $3 /" >"$1/c$2-s$3.txt"' "$bot" "$tmp" || true
cat "$tmp"/c*.txt >"$tmp/scenes.txt"
[ -n "${KEEP_SCENES:-}" ] && cp "$tmp/scenes.txt" "$KEEP_SCENES"

awk -v rawfile="$raw" '
BEGIN {
    # arena PATTERN rank R role ROLE bot NAME delay D seed S steps N lost N
    while ((getline l < rawfile) > 0) {
        split(l, f, " ")
        if (f[1] != "arena") continue
        k = f[2] SUBSEP (f[6] == "boss" ? "boss" : "enemy"); r = f[4] + 0
        lost[k, r] += f[16]; steps[k, r] += f[14]; ranks[r] = 1
    }
    nr = 0
    for (r in ranks) R[++nr] = r + 0
    for (i = 1; i <= nr; i++) for (j = i + 1; j <= nr; j++) if (R[j] < R[i]) { t = R[i]; R[i] = R[j]; R[j] = t }
}
function rate(p, role, r,   k, i, a, b, da, db) {
    k = p SUBSEP role
    if (r <= R[1]) return steps[k, R[1]] ? 3750 * lost[k, R[1]] / steps[k, R[1]] : 0
    for (i = 2; i <= nr; i++) if (r <= R[i] || i == nr) {
        a = R[i - 1]; b = R[i]
        da = steps[k, a] ? 3750 * lost[k, a] / steps[k, a] : 0
        db = steps[k, b] ? 3750 * lost[k, b] / steps[k, b] : 0
        return da + (db - da) * (r - a) / (b - a)
    }
}
# CELL SEED scene N CATEGORY/PATTERN@RANKxFREQ ...
{
    c = $1; s = $2; boss = ($4 % 10 == 9); d = 0
    for (i = 5; i <= NF; i++) {
        split($i, a, "@"); split(a[2], b, "x")
        p = a[1]; r = b[1] + 0; fq = b[2] + 0
        if (boss) d += (i == 5 ? rate(p, "enemy", r) : rate(p, "boss", r)) * 1500 / 3750
        else d += rate(p, "enemy", r) * fq * 1000 / 3750
    }
    D[c, s] += d; seen[c, s] = 1
}
END {
    printf "%-9s %7s %7s %7s %7s\n", "stage", "table", "mean", "lowest", "highest"
    ok = 1
    for (c = 0; c < 10; c++) {
        n = 0; sum = 0; lo = -1; hi = -1
        for (k in seen) {
            split(k, q, SUBSEP)
            if (q[1] != c || q[2] == "own") continue
            v = D[k]; n++; sum += v
            if (lo < 0 || v < lo) lo = v
            if (v > hi) hi = v
        }
        printf "%-9s %7.2f %7.2f %7.2f %7.2f\n", "stage " (c + 1), D[c, "own"], n ? sum / n : 0, lo, hi
        if (c > 0 && lo <= prevHi) ok = 0
        prevHi = hi
    }
    print ok ? "whatever the seeds, stage n+1 is above stage n" : "the seeds overlap between some stages"
}' "$tmp/scenes.txt"
