#!/bin/bash
# The real program's start-up as a new user meets it: started through a
# symlink from another folder and by name from PATH it still finds its
# data; with no display it stops with one line instead of drawing on the
# terminal; with no sound it says why.
#
# usage: e2e_startup.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
TMP=$(mktemp -d /tmp/vortuxe-startup-XXXXXX)
. "$2/tests/e2elib.sh"
PIDS=
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null; done
    rm -rf "$TMP"
}
trap cleanup EXIT

# A game folder of its own (a copy of the program, data linked from the
# run directory) so the preference file it writes stays here.
GAME=$TMP/game
mkdir -p "$GAME/data" "$TMP/bin" "$TMP/elsewhere" "$TMP/home"
cp "$RUN/vortuxe.dge" "$GAME/"
for d in images sounds musics zako middle boss; do ln -s "$RUN/data/$d" "$GAME/data/$d"; done
ln -s "$GAME/vortuxe.dge" "$TMP/bin/vortuxe"
export HOME=$TMP/home

# Starts the game in the background from $TMP/elsewhere: start NAME CMD...
start() {
    local name=$1
    shift
    (cd "$TMP/elsewhere" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=bogus "$@") \
        >"$TMP/$name.out" 2>"$TMP/$name.err" &
    PIDS="$PIDS $!"
    eval "pid_$name=$!"
}

start link "$TMP/bin/vortuxe"
start path env PATH="$TMP/bin:$PATH" vortuxe
# Up to the title, whose entry writes the preference file (a SIGTERM during
# the start-up would end it before anything is written).
for _ in $(seq 200); do
    [ -f "$GAME/data/vortuxe.prf" ] && break
    sleep 0.1
done
sleep 1
for name in link path; do
    pid=$(eval echo "\$pid_$name")
    check "$name: still running at the title (start-up found its data)" kill -0 "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
done
for name in link path; do
    pid=$(eval echo "\$pid_$name")
    wait_end "$pid" 300
    check "$name: SIGTERM ends it as a quit, with status 0 (got $rc)" [ "$rc" = 0 ]
    check "$name: the data path is the program's real folder" \
        grep -qx "DataPath is $GAME/data/" "$TMP/$name.out"
    check "$name: nothing else went wrong (no missing file)" \
        [ -z "$(grep -v "^Couldn't open audio" "$TMP/$name.err")" ]
    check "$name: the audio line names the failing driver" \
        grep -qx "Couldn't open audio: audio driver \"bogus\" is not available" "$TMP/$name.err"
done
check "the preference file was written beside the real program" [ -f "$GAME/data/vortuxe.prf" ]
sed -n 1,4p "$TMP/link.err"

# No display: no X server, no framebuffer, no driver named.
(cd "$TMP/elsewhere" && exec env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY SDL_FBDEV=/nonexistent \
    SDL_AUDIODRIVER=dummy timeout 20 "$GAME/vortuxe.dge") >"$TMP/nodisp.out" 2>"$TMP/nodisp.err" </dev/null
rc=$?
check "no display: exit status 1 (got $rc)" [ "$rc" = 1 ]
check "no display: one 'No display: ...' line" \
    [ "$(grep -c '^No display: ' "$TMP/nodisp.err")" = 1 ]
check "no display: nothing drawn on the terminal" \
    bash -c "! grep -q $'\\e' '$TMP/nodisp.out' '$TMP/nodisp.err'"
cat "$TMP/nodisp.err"

# A driver the user names is used as asked: the console's fbcon, here with no
# framebuffer behind it, fails with SDL's own reason.
(cd "$TMP/elsewhere" && exec env -u DISPLAY SDL_VIDEODRIVER=fbcon SDL_FBDEV=/nonexistent \
    SDL_AUDIODRIVER=dummy timeout 20 "$GAME/vortuxe.dge") >"$TMP/fb.out" 2>"$TMP/fb.err" </dev/null
rc=$?
check "fbcon asked for: exit status 1 (got $rc)" [ "$rc" = 1 ]
check "fbcon asked for: SDL's reason, not 'No display'" \
    bash -c "grep -q '^Unable to initialize SDL: ' '$TMP/fb.err' && ! grep -q '^No display' '$TMP/fb.err'"
cat "$TMP/fb.err"

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
