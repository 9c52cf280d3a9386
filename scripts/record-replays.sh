#!/bin/sh
# Re-records the regression replays in tests/replays/: one whole game per
# menu cell, started from the title and played by the autopilot
# (vortuxe-bot --from-title) back to the title, the kind the score board
# accepts; an endless game is steered to scene 12, then left to its game
# over. Each is checked at once by playing it back. Run it after any change that alters
# play on purpose (patterns, rules, tables); ctest then verifies them.
#
#   scripts/record-replays.sh [BUILD_DIR] [STEPS]
#
# BUILD_DIR defaults to build/, STEPS (the most a game may take) to 40000. The old replays stay in place
# unless every cell records and verifies.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
steps=${2:-40000}
out=tests/replays

cmake --build "$build" --target vortuxe-bot vortuxe-sim >/dev/null
bot="$build/vortuxe-bot"
sim="$build/vortuxe-sim"
data="$build/data"

# A private HOME: the player's own pattern folders must not slip into the
# library the replays are made with.
work=$(mktemp -d /tmp/vortuxe-replays.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/home" "$work/new"

cell=0
while [ "$cell" -le 13 ]; do
    name=$(printf 'cell-%02d.vrp' "$cell")
    if ! HOME="$work/home" "$bot" --cell "$cell" --from-title --max-steps "$steps" --max-scene 12 --data "$data" \
            --record "$work/new/$name" >"$work/bot.log" 2>&1 || [ ! -s "$work/new/$name" ]; then
        echo "record-replays: cell $cell did not record:" >&2
        cat "$work/bot.log" >&2
        exit 1
    fi
    if ! "$sim" --data "$data" --replay "$work/new/$name" --verify >"$work/sim.log" 2>&1; then
        echo "record-replays: cell $cell does not play back:" >&2
        cat "$work/sim.log" >&2
        exit 1
    fi
    echo "$name: $(grep '^replay end' "$work/sim.log")"
    cell=$((cell + 1))
done

mkdir -p "$out"
rm -f "$out"/*.vrp
mv "$work/new"/*.vrp "$out"/
echo "record-replays: 14 replays written to $out"
