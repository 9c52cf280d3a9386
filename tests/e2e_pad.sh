#!/bin/bash
# The game driven with the pad alone, on the headless driver with scripted
# keys: the pause menu's TITLE keeps the game's replay and the program
# running, its QUIT ends the program with status 0; a replay of a game that
# used the menu plays back exactly; on the title the pause key opens the
# menu, SETTINGS saves the music volume and a new fire key into the options
# file, which the next start reads; REPLAYS plays the newest kept game, four
# times faster with the slow key held; two games of stage 1 leave its best
# replay and two rows of records, which vortuxe.dge --records prints.
#
# usage: e2e_pad.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
. "$2/tests/e2elib.sh"
SIM=$RUN/vortuxe-sim
TMP=$(mktemp -d /tmp/vortuxe-pad-XXXXXX)
trap cleanup EXIT
export TZ=UTC
copy_game

# sim NAME STEPS [OPTIONS...]: the script NAME.txt on the game's data and
# preference file; stdout in NAME.out, stderr in NAME.err, status in NAME.rc.
sim() {
    local name=$1 steps=$2
    shift 2
    "$SIM" --data "$D" --pref "$D/vortuxe.prf" --input "$TMP/$name.txt" --steps "$steps" "$@" \
        >"$TMP/$name.out" 2>"$TMP/$name.err"
    echo $? >"$TMP/$name.rc"
}
script() { printf '%b' "$2" >"$TMP/$1.txt"; }
# A press of KEY at step S, held four steps: "S KEY\n(S+4)\n".
tap() { printf '%d %s\\n%d\\n' "$1" "$2" "$(($1 + 4))"; }
ended() { awk '$1 == "end" { print $3 }' "$TMP/$1.out"; }
# pictures NAME: how many times the picture changed from step 60 to 160,
# hashed after every step (a pass that runs several steps shows one).
pictures() { grep '^frame' "$TMP/$1.out" | awk '$4 != last { n++ } { last = $4 } END { print n + 0 }'; }

# ---- the pause menu ---------------------------------------------------------
# Two games of stage 1, each left by the pause menu: pause, down twice (to
# TITLE), fire.
script two "0\n10 fire\n14\n20 fire left\n120 fire\n$(tap 200 pause)$(tap 210 down)$(tap 220 down)$(tap 230 fire)\
$(tap 300 fire)310 fire right\n390\n$(tap 400 pause)$(tap 410 down)$(tap 420 down)$(tap 430 fire)"
sim two 600
seq=$(grep '^step [0-9]* status' "$TMP/two.out" | awk '{print $4}' | tr '\n' ' ')
check "pause, down twice and fire return to the title, twice ($seq)" \
    [ "$seq" = "TITLE IN_GAME PAUSE TITLE IN_GAME PAUSE TITLE " ]
check "each game's replay is kept" [ "$(grep -c "^Replay saved: $D/last.vrp" "$TMP/two.out")" = 2 ]
check "the program keeps running (ended at step $(ended two))" [ "$(ended two)" = 600 ]
check "the best game of stage 1 is its best replay" [ -s "$D/best-00.vrp" ]
check "the records file holds the two games" [ "$(grep -c '^0 ' "$D/vortuxe.rec")" = 2 ]
"$GAME/vortuxe.dge" --records >"$TMP/records.out" 2>&1
rc=$?
check "vortuxe.dge --records exits 0 (got $rc)" [ "$rc" = 0 ]
check "and prints two rows of stage 1 with their dates" \
    [ "$(grep -cE '^STAGE 1 +[12] +[0-9]+ +1  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$' "$TMP/records.out")" = 2 ]
for f in last last-1; do
    "$SIM" --data "$D" --replay "$D/$f.vrp" --verify >"$TMP/v-$f.out" 2>&1
    check "$f.vrp, ended by the menu, plays back exactly" [ $? = 0 ]
done

# A game whose pause menu is used and left: down, up, fire on RESUME, then
# the pause key twice, then TITLE: the replay follows every choice.
script resume "0\n10 fire\n14\n20 fire right\n$(tap 100 pause)$(tap 110 down)$(tap 120 up)$(tap 130 fire)\
140 fire left\n$(tap 200 pause)$(tap 210 pause)$(tap 300 pause)$(tap 310 down)$(tap 320 down)$(tap 330 fire)"
sim resume 400
seq=$(grep '^step [0-9]* status' "$TMP/resume.out" | awk '{print $4}' | tr '\n' ' ')
check "RESUME and the pause key go back to the game ($seq)" \
    [ "$seq" = "TITLE IN_GAME PAUSE IN_GAME PAUSE IN_GAME PAUSE TITLE " ]
"$SIM" --data "$D" --replay "$D/last.vrp" --verify >"$TMP/v-resume.out" 2>&1
check "its replay plays back exactly" [ $? = 0 ]

# RESTART: the game ends (its replay kept) and the same cell starts anew;
# the new game's replay plays from the title like any other.
script restart "0\n10 fire\n14\n20 fire left\n$(tap 100 pause)$(tap 110 down)$(tap 120 fire)130 fire right\n\
$(tap 200 pause)"
sim restart 260
seq=$(grep '^step [0-9]* status' "$TMP/restart.out" | awk '{print $4}' | tr '\n' ' ')
check "RESTART starts the cell anew ($seq)" [ "$seq" = "TITLE IN_GAME PAUSE TITLE IN_GAME PAUSE " ]
"$SIM" --data "$D" --replay "$D/last-1.vrp" --verify >"$TMP/v-restart.out" 2>&1
check "the restarted game's replay plays back exactly" [ $? = 0 ]

# Pause, down three times, fire: the program ends, with status 0.
script quit "0\n10 fire\n14\n$(tap 100 pause)$(tap 110 down)$(tap 120 down)$(tap 130 down)$(tap 140 fire)"
sim quit 400
check "QUIT in the pause menu ends the program with status 0 (got $(cat "$TMP/quit.rc"))" \
    [ "$(cat "$TMP/quit.rc")" = 0 ]
check "at once (ended at step $(ended quit))" [ "$(ended quit)" -lt 150 ]
check "keeping the game's replay" grep -q "^Replay saved: $D/last.vrp" "$TMP/quit.out"

# REPLAYS: pause, down, fire, fire plays the newest kept game; with the
# slow key held it reaches its end in a quarter of the passes.
script list "0\n$(tap 20 pause)$(tap 30 down)$(tap 40 fire)$(tap 50 fire)"
script listfast "0\n$(tap 20 pause)$(tap 30 down)$(tap 40 fire)$(tap 50 fire)60 slow\n"
H=$(for s in $(seq 60 160); do printf -- '--hash %d ' "$s"; done)
sim list 1200 $H
sim listfast 1200 $H
check "REPLAYS and fire play the newest kept game" grep -qx "Playing replay $D/last.vrp" "$TMP/list.out"
normal=$(awk '$1 == "step" && $4 == "TITLE" && $2 > 50 { print $2; exit }' "$TMP/list.out")
fast=$(awk '$1 == "step" && $4 == "TITLE" && $2 > 50 { print $2; exit }' "$TMP/listfast.out")
check "which ends on the title (step ${normal:-never}; fast ${fast:-never})" [ -n "$normal" ] && [ "$normal" = "$fast" ]
slow=$(pictures list)
quick=$(pictures listfast)
check "four times faster with the slow key held ($quick pictures for $slow)" \
    [ "$quick" -gt 0 ] && [ $((4 * quick)) -le $((slow + 8)) ]


# A damaged best replay: the slow key on its cell says why, it is not
# skipped for an older game.
printf 'VRPL\001\000\000\000garbage' >"$D/best-00.vrp"
script damaged "0\n$(tap 10 slow)"
sim damaged 60
check "a damaged best replay is refused in one line" \
    grep -qx "Cannot play replay $D/best-00.vrp: truncated" "$TMP/damaged.err"
check "and the title stays" sh -c "! grep -q 'status IN_GAME' '$TMP/damaged.out'"

# ---- the title's menu -------------------------------------------------------
# Pause, fire (SETTINGS), left three times on MUSIC.
CFG=$HOME/.vortuxe/vortuxe.cfg
mkdir -p "$HOME/.vortuxe"
printf '# my settings\nkey_slow = left alt  # kept\n' >"$CFG"
script music "0\n$(tap 20 pause)$(tap 30 fire)$(tap 40 left)$(tap 50 left)$(tap 60 left)"
sim music 100 --config "$CFG"
check "left three times on MUSIC save the settings three times" \
    [ "$(grep -c "^Settings saved: $CFG$" "$TMP/music.out")" = 3 ]
check "the file holds music_volume = 70" grep -qx 'music_volume = 70' "$CFG"
check "and its own lines" sh -c "grep -qx '# my settings' '$CFG' && grep -qx 'key_slow = left alt # kept' '$CFG'"

# FIRE bound to Z: pause, fire, down twice, fire, then Z.
script bind "0\n$(tap 20 pause)$(tap 30 fire)$(tap 40 down)$(tap 50 down)$(tap 60 fire)$(tap 80 z)"
sim bind 120 --config "$CFG"
check "a key bound to FIRE is saved" grep -qx 'key_fire = z' "$CFG"
script zstart "0\n10 z\n14\n"
script ctrlstart "0\n10 fire\n14\n"
sim zstart 40 --config "$CFG"
sim ctrlstart 40 --config "$CFG"
check "at the next start Z starts a game" grep -q 'status IN_GAME' "$TMP/zstart.out"
check "and Left Ctrl no longer does" sh -c "! grep -q 'status IN_GAME' '$TMP/ctrlstart.out'"
# Binding the only pause key to FIRE is refused; the file keeps Z.
script refuse "0\n$(tap 20 pause)$(tap 30 z)$(tap 40 down)$(tap 50 down)$(tap 60 z)$(tap 80 return)"
sim refuse 120 --config "$CFG"
check "taking the only key of PAUSE is refused" grep -qx 'key_fire = z' "$CFG"

exit $((fails > 0))
