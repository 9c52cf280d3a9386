#!/bin/bash
# One frame per pattern, a contact sheet per category: each pattern placed
# alone with vortuxe-sim --place (rank 0.8, ship invincible), caught at the
# step with the most records on the field, the play field cropped out and
# the frames laid out with ImageMagick's montage.
#
# usage: scripts/contact-sheets.sh OUT_DIR [--build DIR] [--rank R]
set -e
out=${1:?usage: scripts/contact-sheets.sh OUT_DIR [--build DIR] [--rank R]}
shift
build=$(cd "$(dirname "$0")/.." && pwd)/build rank=0.8
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --rank) rank=$2; shift 2 ;;
    *) echo "contact-sheets.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
sim=$build/vortuxe-sim
[ -x "$sim" ] || { echo "contact-sheets.sh: no $sim; build first" >&2; exit 2; }
command -v montage >/dev/null || { echo "contact-sheets.sh: needs ImageMagick (montage)" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for cat in zako middle boss; do
    case $cat in
    zako) role="--type 0" steps=400 ;;
    middle) role="--type 1" steps=600 ;;
    boss) role="--boss" steps=900 ;;
    esac
    for f in "$build/data/$cat"/*.xml; do
        n=$(basename "$f" .xml)
        # trace STEP STATUS score N left N scene N foes N interval N
        best=$("$sim" --place "$f" $role --rank "$rank" --invincible --steps $steps --trace 2>/dev/null |
            awk '$1 == "trace" && $2 > 20 && $11 > m { m = $11; s = $2 } END { print s + 0 }')
        "$sim" --place "$f" $role --rank "$rank" --invincible --steps "$best" \
            --dump "$best:$tmp/full.png" >/dev/null 2>&1
        convert "$tmp/full.png" -crop 160x240+80+0 +repage "$tmp/$cat-$n.png"
    done
    montage -label '%t' "$tmp/$cat"-*.png -tile 6x -geometry +2+12 -pointsize 10 "$out/sheet-$cat.png"
    echo "$out/sheet-$cat.png"
done
