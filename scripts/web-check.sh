#!/bin/sh
# The web build's checks, one line each (scripts/web-build.sh builds first,
# quick when its caches are warm):
#   - the node driver (build-web/vortuxe-sim.js) verifies every shipped
#     replay with the native end line, and prints the native driver's frame
#     hashes on the test patterns, the crowded scene and random play;
#   - the page in headless Chromium (web/check.mjs): the title, held keys
#     starting a stage and moving the ship, the player's folder kept across
#     a reload, a #replay= link ending with the native end line;
#   - the benchmarks: the gzipped page's size (at most 0.8 MB) and a
#     crowded pass in Chromium against the native driver's.
#
#   scripts/web-check.sh [NATIVE_BUILD_DIR]    (default build/)
#
# The native driver is built there when missing. WEB_SHOTS=DIR keeps the
# page's pictures. Each run has its own HOME: no player's file is touched.
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
native="${1:-build}"
export NODE_PATH=/usr/share/nodejs

./scripts/web-build.sh
if [ ! -x "$native/vortuxe-sim" ]; then
    cmake -S . -B "$native" >/dev/null
    cmake --build "$native" -j6 --target vortuxe-sim >/dev/null
fi
# The browser's driver, pinned by web/package-lock.json (the npm registry
# serves test tools only).
if [ ! -d web/node_modules/playwright-core ]; then
    command -v npm >/dev/null 2>&1 || apt-get -o DPkg::Lock::Timeout=900 install -y npm >&2
    (cd web && npm ci --no-audit --no-fund >/dev/null)
fi

tmp="$(mktemp -d /tmp/vortuxe-web-XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home"
mkdir -p "$HOME"
data="$native/data"
failed=0
line() { # line WHAT OK [DETAIL]
    if [ "$2" = 1 ]; then r=ok; else r=FAILED; failed=1; fi
    echo "web: $1 ... $r${3:+ ($3)}"
}
nodesim() { node --no-experimental-fetch build-web/vortuxe-sim.js "$@"; }

# --- the node driver against the native one --------------------------------
for r in tests/replays/*.vrp; do
    want="$("$native/vortuxe-sim" --data "$data" --replay "$r" --verify 2>&1 | grep '^Replay ended' || true)"
    got="$(nodesim --data "$data" --replay "$r" --verify 2>&1 | grep '^Replay ended' || true)"
    ok=0
    [ -n "$want" ] && [ "$got" = "$want" ] && ok=1
    line "node verifies $(basename "$r")" $ok "$got"
done
runs=""
for p in tests/fixtures/bulletml/*.xml; do
    runs="$runs
--place $p --steps 400 --hash 50 --hash 200 --hash 400"
done
runs="$runs
--crowd --steps 300 --hash 1 --hash 100 --hash 300
--random-input 7 --steps 4000 --hash 1000 --hash 2000 --hash 4000"
echo "$runs" | while read -r args; do
    [ -n "$args" ] || continue
    # shellcheck disable=SC2086
    "$native/vortuxe-sim" --data "$data" $args >"$tmp/native.txt" 2>"$tmp/native.err" || true
    # shellcheck disable=SC2086
    nodesim --data "$data" $args >"$tmp/node.txt" 2>"$tmp/node.err" || true
    ok=0
    grep -q . "$tmp/native.txt" && cmp -s "$tmp/native.txt" "$tmp/node.txt" &&
        cmp -s "$tmp/native.err" "$tmp/node.err" && ok=1
    line "node frame hashes: $args" $ok "$(grep -c -i hash "$tmp/node.txt") hash lines"
    [ $ok = 1 ] || echo fail >>"$tmp/failed"
done
[ -f "$tmp/failed" ] && failed=1

# --- the page in Chromium ----------------------------------------------------
# A short game recorded by the native driver, for the link.
"$native/vortuxe-sim" --data "$data" --start 0 --steps 400 --random-input 3 --record "$tmp/check.vrp" >/dev/null 2>&1
end="$("$native/vortuxe-sim" --data "$data" --replay "$tmp/check.vrp" --verify 2>&1 | grep '^Replay ended')"
WEB_BENCH=build-web-obj/bench node web/check.mjs build-web "$tmp/check.vrp" "$end" ${WEB_SHOTS:+"$WEB_SHOTS"} \
    >"$tmp/page.txt" 2>&1 || failed=1
grep -v '^web-bench' "$tmp/page.txt" || true

# --- the benchmarks ----------------------------------------------------------
size=0
for f in vortuxe.wasm vortuxe.js vortuxe.data; do
    size=$((size + $(gzip -9c "build-web/$f" | wc -c)))
done
ok=0
[ "$size" -le 800000 ] && ok=1
line "the gzipped page is at most 0.8 MB" $ok "$size bytes"
# The native crowded pass the same way: 1100 steps less 100, best of three.
ms() { s=$(date +%s%N); "$native/vortuxe-sim" --data "$data" --crowd --steps "$1" >/dev/null; echo $((($(date +%s%N) - s) / 1000000)); }
best=""
for i in 1 2 3; do
    t=$(($(ms 1100) - $(ms 100)))
    [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
done
web="$(sed -n 's/^web-bench //p' "$tmp/page.txt")"
if [ -n "$web" ] && [ "$best" -gt 0 ]; then
    echo "web: a crowded pass of 1000 steps: Chromium $web ms, native $best ms, ratio $(awk "BEGIN { printf \"%.2f\", $web / $best }")"
else
    line "a crowded pass in Chromium" 0 "no time measured"
fi
exit $failed
