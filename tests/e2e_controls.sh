#!/bin/bash
# The options file and the replays watched from the title, on the headless
# driver: rebound keys start and play a game, a bad line is reported by its
# number while the rest applies, a game played with other keys records the
# same replay as with the built-in ones, the last games are kept newest
# first, and the slow key on the title plays a cell's replay, which fire or
# Escape end early (Escape does not quit there) and a damaged one is refused.
#
# usage: e2e_controls.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
SIM=$RUN/vortuxe-sim
TMP=$(mktemp -d /tmp/vortuxe-controls-XXXXXX)
. "$2/tests/e2elib.sh"
trap cleanup EXIT
export HOME=$TMP/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$TMP/prefs"
P=$TMP/prefs/vortuxe.prf

cat >"$TMP/vortuxe.cfg" <<'EOF'
# fire on Z, slow on X
key_fire = lft ctrl
key_fire = z
key_slow = x, left alt
music_volume = 30
EOF
# sim NAME OPTIONS...: stdout in NAME.out, stderr in NAME.err, status in NAME.rc
sim() {
    local name=$1
    shift
    "$SIM" --data "$RUN/data" "$@" >"$TMP/$name.out" 2>"$TMP/$name.err"
    echo $? >"$TMP/$name.rc"
}
script() { printf '%b' "$2" >"$TMP/$1.txt"; }
started() { grep -q 'status IN_GAME' "$TMP/$1.out"; }

# Z starts a game with the options file, Left Ctrl no longer does; the bad
# line is the one report and the lines after it apply.
script z '0\n10 z\n30 z left\n120 z right\n'
script ctrl '0\n10 fire\n30 fire left\n120 fire right\n'
sim rebound --config "$TMP/vortuxe.cfg" --pref "$P" --input "$TMP/z.txt" --steps 400
sim oldkey --config "$TMP/vortuxe.cfg" --input "$TMP/ctrl.txt" --steps 100
check "Z starts a game with key_fire = z" started rebound
check "Left Ctrl does not" sh -c "! grep -q 'status IN_GAME' '$TMP/oldkey.out'"
check "the bad line is reported as vortuxe.cfg:2" \
    grep -qx "$TMP/vortuxe.cfg:2: key_fire: unknown key 'lft ctrl'" "$TMP/rebound.err"
check "and nothing else is" [ "$(wc -l <"$TMP/rebound.err")" = 1 ]
sim missing --config "$TMP/none.cfg" --steps 1
check "a missing --config file is an error" grep -q "none.cfg" "$TMP/missing.err"

# The same game with the built-in keys: the same replay, byte for byte, and
# both kept, the newest as last.vrp.
sim builtin --pref "$P" --input "$TMP/ctrl.txt" --steps 400
D=$TMP/prefs
check "two games keep two replays" [ -s "$D/last.vrp" -a -s "$D/last-1.vrp" ]
check "the game with rebound keys recorded what the built-in keys do" cmp -s "$D/last.vrp" "$D/last-1.vrp"
sim verify --replay "$D/last-1.vrp" --verify
check "and plays back without the options file" [ "$(cat "$TMP/verify.rc")" = 0 ]

# The slow key on cell 0 plays its newest game and comes back to the title.
script watch '0\n10 slow\n14\n'
sim watch --pref "$P" --input "$TMP/watch.txt" --steps 700
check "the slow key plays the cell's replay" grep -qx "Playing replay $D/last.vrp" "$TMP/watch.out"
check "which ends on the title" sh -c "grep '^step' '$TMP/watch.out' | tail -1 | grep -q 'status TITLE'"
check "and ends as recorded" grep -q '^Replay ended at step' "$TMP/watch.out"
check "without a complaint" [ ! -s "$TMP/watch.err" ]

# Fire or Escape end it early; Escape does not quit there, but on the title.
script fire '0\n10 slow\n14\n100 fire\n104\n'
script esc '0\n10 slow\n14\n100 quit\n104\n'
script esc2 '0\n10 slow\n14\n100 quit\n104\n200 quit\n'
sim fire --pref "$P" --input "$TMP/fire.txt" --steps 300
sim esc --pref "$P" --input "$TMP/esc.txt" --steps 300
sim esc2 --pref "$P" --input "$TMP/esc2.txt" --steps 300
for k in fire esc; do
    back=$(awk '$1 == "step" && $4 == "TITLE" && $2 > 14 { print $2; exit }' "$TMP/$k.out")
    check "$k ends the replay at once (title at step ${back:-never})" [ "${back:-999}" -le 102 ]
    check "$k leaves the program running" grep -q '^end step 300 ' "$TMP/$k.out"
done
check "Escape on the title still quits, with status 0" \
    sh -c "[ \"\$(cat '$TMP/esc2.rc')\" = 0 ] && ! grep -q '^end step 300 ' '$TMP/esc2.out'"

# A damaged replay is refused in one line; the title stays.
cp "$D/last.vrp" "$TMP/good.vrp"
printf 'x' >>"$D/last.vrp"
sim refused --pref "$P" --input "$TMP/watch.txt" --steps 200
check "a damaged replay is refused in one line" \
    sh -c "[ \$(wc -l <'$TMP/refused.err') = 1 ] && grep -q 'last.vrp: damaged' '$TMP/refused.err'"
check "and the title stays" sh -c "! grep -q 'status IN_GAME' '$TMP/refused.out'"

if [ "$fails" -ne 0 ]; then
    for f in "$TMP"/*.err; do
        [ -s "$f" ] && { echo "== $f"; cat "$f"; }
    done
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
