#!/bin/bash
# The pad's menus in a real X window (Xvfb) with real keys, on the
# console's button layout (d-pad, A = Left Ctrl, Start = Return, Select =
# Escape): in a game, Return, down twice and Left Ctrl return to the title
# with the game's replay kept and the program running; on the title Return
# and Left Ctrl open SETTINGS, where left three times on MUSIC save
# music_volume = 70; Escape goes back; Return, down and Left Ctrl open
# REPLAYS, whose Left Ctrl plays the newest kept game; Escape in a game
# opens the pause menu, whose QUIT ends the program with status 0; in a
# replay shown with --replay, Escape quits.
#
# usage: e2e_xvfb_pad.sh RUN_DIR SOURCE_DIR        (exit 77: no X server)
set -u
RUN=$(cd "$1" && pwd)

. "$2/tests/e2elib.sh"
need_tools Xvfb xdotool
TMP=$(mktemp -d /tmp/vortuxe-xvfbpad-XXXXXX)
trap cleanup EXIT
need_xvfb 640x480

copy_game
CFG=$HOME/.vortuxe/vortuxe.cfg

waitlog() { # waitlog PATTERN: up to 20 s for a line of the game's output
    for _ in $(seq 200); do
        grep -q "$1" "$TMP/game.log" && return 0
        sleep 0.1
    done
    return 1
}

open_window "$TMP/game.log"
check "the game opens its window" [ -n "$WID" ]
sleep 0.5
press Control_L 0.5 # skips the logo
for _ in $(seq 400); do
    [ -f "$D/vortuxe.prf" ] && break
    sleep 0.05
done
check "and reaches the title" [ -f "$D/vortuxe.prf" ]
sleep 0.5

# A game, left by the pause menu's TITLE.
press Control_L 0.3
press Left 1.5
press Return 0.2
press Down 0.15
press Down 0.15
press Control_L 0.2
check "pause, down twice and fire keep the game's replay" waitlog "^Replay saved: $D/last.vrp"
check "the program still running" kill -0 "$GPID"
check "the game counted in the records" [ -s "$D/vortuxe.rec" ]

# SETTINGS: left three times on MUSIC.
sleep 0.5
press Return 0.2
press Control_L 0.2
for _ in 1 2 3; do press Left 0.15; done
check "left three times on MUSIC save the settings" waitlog "^Settings saved: $CFG$"
check "the file holds music_volume = 70" grep -qx 'music_volume = 70' "$CFG"
press Escape 0.2 # back to the title's menu
check "Escape goes back, not out" kill -0 "$GPID"

# REPLAYS: down, fire, fire plays the newest kept game.
press Down 0.15
press Control_L 0.2
press Control_L 0.2
check "REPLAYS and fire play the newest kept game" waitlog "^Playing replay $D/last.vrp$"
check "which ends" waitlog "^Replay ended at step"
sleep 1

# Back to the title (Escape closes the list and the menu), a game, and
# Escape in it: the pause menu, down three times to QUIT.
press Escape 0.2
press Escape 0.2
check "the title's menus closed by Escape, the program still running" kill -0 "$GPID"
press Control_L 0.3
press Right 1
press Escape 0.2
for _ in 1 2 3; do press Down 0.15; done
press Control_L 0.2
wait_end "$GPID" 100
end_game
check "QUIT in the pause menu ends the program with status 0 (got $rc)" [ "$rc" = 0 ]
check "keeping that game's replay too" [ "$(grep -c "^Replay saved: $D/last.vrp" "$TMP/game.log")" = 2 ]

# A replay shown with --replay: Escape in its game quits, it does not pause.
open_window "$TMP/replay.log" --replay "$2/tests/replays/cell-03.vrp"
sleep 12 # the start-up, then a few seconds of the game
press Escape 0.2
wait_end "$GPID" 100
end_game
check "Escape in a shown replay's game quits with status 0 (got $rc)" [ "$rc" = 0 ]

if [ "$fails" -ne 0 ]; then
    cat "$TMP/game.log"
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
