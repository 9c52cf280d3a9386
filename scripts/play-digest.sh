#!/bin/bash
# Prints one digest line per headless run of the game: the title, every menu
# cell played with scripted input (and once invincible), every shipped
# pattern placed on an empty stage, and the runs of the end-to-end scripts.
# Each line holds the run's name, the checksum of everything it printed
# (frame hashes every few steps, a trace line per step, status changes) and
# its end line. Two builds play the same game when their digests match:
#
#   scripts/play-digest.sh build/vortuxe-sim /frozen/data > before.txt
#   ... change the code, rebuild ...
#   scripts/play-digest.sh build/vortuxe-sim /frozen/data > after.txt
#   diff before.txt after.txt
#
# usage: play-digest.sh SIM DATA_DIR [KEEP_DIR]
# KEEP_DIR keeps each run's full output, to find the first step that differs.
# Every run gets its own data folder (links to DATA_DIR's contents and a
# private preference file) and its own HOME, so runs cannot influence each
# other and the player's files are never touched.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 SIM DATA_DIR [KEEP_DIR]" >&2; exit 2; }
SIM=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DATA=$(cd "$2" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
KEEP=${3:-}
JOBS=${JOBS:-6}

TMP=$(mktemp -d /tmp/vortuxe-digest-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
[ -n "$KEEP" ] && mkdir -p "$KEEP"

# Input: weave across the field with fire held, a pause, slow moves.
cat >"$TMP/weave.txt" <<'EOF'
0
10 fire
40 fire left
90 fire right up
160 fire right
230 fire left down
300 fire slow
330 fire slow left
360 pause
362
380 pause
382 fire
420 fire up
450 fire down right
520 fire left
600 fire right
700 fire left up
800 fire
EOF
# Input for placed patterns: hold fire under the enemy.
printf '0 fire\n' >"$TMP/fire.txt"

# hashes FROM TO STEP: --hash options every STEP logic steps.
hashes() {
    local s
    for ((s = $1; s <= $2; s += $3)); do printf -- '--hash %d ' "$s"; done
}

# One run per line of the job list: NAME then the sim's options.
jobs=$TMP/jobs
: >"$jobs"
add() { echo "$*" >>"$jobs"; }

add "start0 --steps 1 --hash 0"
add "title --steps 3000 --trace $(hashes 0 3000 20)"
add "title-seed --seed 987654 --steps 2000 --trace $(hashes 0 2000 50)"
for cell in $(seq 0 13); do
    add "cell$cell --start $cell --input $TMP/weave.txt --steps 3000 --trace $(hashes 0 3000 20)"
    add "cell$cell-inv --start $cell --invincible --input $TMP/weave.txt --steps 4000 --trace $(hashes 0 4000 40)"
done
add "cell12-seed --seed 4242 --start 12 --input $TMP/weave.txt --steps 3000 --trace $(hashes 0 3000 40)"
for f in "$DATA"/zako/*.xml; do
    add "zako-$(basename "$f" .xml) --place $f --type 0 --input $TMP/fire.txt --invincible --steps 600 --trace $(hashes 0 600 10)"
    add "zakonofire-$(basename "$f" .xml) --place $f --type 0 --rank 1.0 --steps 600 --trace $(hashes 0 600 10)"
done
for f in "$DATA"/middle/*.xml; do
    add "middle-$(basename "$f" .xml) --place $f --type 1 --input $TMP/fire.txt --invincible --steps 800 --trace $(hashes 0 800 10)"
    add "middlenofire-$(basename "$f" .xml) --place $f --type 1 --rank 1.0 --steps 800 --trace $(hashes 0 800 10)"
done
for f in "$DATA"/boss/*.xml; do
    add "boss-$(basename "$f" .xml) --place $f --boss --rank 1.0 --input $TMP/fire.txt --invincible --steps 1200 --trace $(hashes 0 1200 10)"
    add "bossnofire-$(basename "$f" .xml) --place $f --boss --rank 1.0 --steps 1200 --trace $(hashes 0 1200 20)"
done
for f in "$SRC"/tests/fixtures/bulletml/*.xml "$SRC"/tests/fixtures/effects/*.xml; do
    add "fixture-$(basename "$f" .xml) --place $f --input $TMP/fire.txt --invincible --steps 300 --trace $(hashes 0 300 10)"
done
for s in "$SRC"/tests/scripts/*.txt; do
    add "script-$(basename "$s" .txt) --input $s --steps 14000 --trace $(hashes 0 14000 50)"
done

run_one() {
    local name=$1
    shift
    local dir=$TMP/run-$name
    mkdir -p "$dir/data" "$dir/home"
    for d in "$DATA"/*/; do ln -s "$d" "$dir/data/$(basename "$d")"; done
    local out=$dir/out.txt
    (cd "$dir" && HOME=$dir/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "$SIM" --data "$dir/data" "$@" >"$out" 2>&1) || true
    [ -n "$KEEP" ] && cp "$out" "$KEEP/$name.txt"
    printf '%s %s %s\n' "$name" "$(grep -v '^DataPath is' "$out" | md5sum | cut -c1-16)" \
        "$(grep '^end ' "$out" | tail -1)" >"$dir/digest"
}
export -f run_one
export SIM DATA TMP KEEP

# Sort the results by job order so the listing is stable.
n=0
while read -r line; do
    n=$((n + 1))
    printf '%04d %s\n' "$n" "$line"
done <"$jobs" >"$TMP/numbered"
cut -d' ' -f2- "$TMP/numbered" | xargs -P "$JOBS" -L 1 bash -c 'run_one "$@"' _
while read -r num name rest; do
    cat "$TMP/run-$name/digest"
done <"$TMP/numbered"
