# Helpers shared by the end-to-end scripts (sourced, not run). The caller
# sets TMP to its temporary folder; XPID and GPID name the X server and the
# game, which cleanup ends.

fails=0
check() {  # check DESCRIPTION COMMAND...: one ok/FAIL line, counted in fails
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fails=$((fails + 1)); fi
}

# skip REASON: ends the script as skipped (status 77), or as failed when a
# check has failed already.
skip() {
    echo "SKIP: $1"
    [ "$fails" -eq 0 ] && exit 77
    exit 1
}

# need_tools TOOL...: skip unless every TOOL is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            skip "$tool is not installed (scripts/install-deps.sh installs it)"
    done
}

XPID=
GPID=
cleanup() {
    [ -n "$GPID" ] && kill "$GPID" 2>/dev/null
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
    rm -rf "$TMP"
}

# end_game: after wait_end, a game still running is stopped now, so that no
# game outlives its check; GPID is forgotten either way.
end_game() {
    [ "$rc" = running ] && kill -KILL "$GPID" 2>/dev/null
    GPID=
}

# press KEY SECONDS: KEY held in the focused window across a few passes of
# the game's loop, which reads the key state once a pass.
press() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
    sleep 0.3
}

# wait_for_file FILE [PID]: up to a minute for FILE to be non-empty, giving
# up early when PID ends.
wait_for_file() {
    for _ in $(seq 600); do
        [ -s "$1" ] && return 0
        [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null && break
        sleep 0.1
    done
    [ -s "$1" ]
}

# start_xvfb WxH: an X server on a free display (XPID, DISPLAY set); fails
# with its log when none starts. -noreset keeps it from resetting when its
# last client (a game that was stopped) goes.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -screen 0 "$1"x24 -nolisten tcp 3>"$TMP/display" 2>"$TMP/xvfb.log" &
    XPID=$!
    for _ in $(seq 50); do
        [ -s "$TMP/display" ] && break
        kill -0 "$XPID" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$TMP/display" ]; then
        cat "$TMP/xvfb.log"
        return 1
    fi
    export DISPLAY=:$(head -n1 "$TMP/display")
}

# need_xvfb WxH: start_xvfb, or skip when no X server starts.
need_xvfb() {
    start_xvfb "$1" || skip "Xvfb could not start an X server"
}

# copy_game: the run directory's game copied into $TMP/game (GAME, its data
# folder D) without any of a player's files, and HOME a fresh $TMP/home, so
# what the game writes stays out of the build and the player's own folder.
copy_game() {
    GAME=$TMP/game
    D=$GAME/data
    export HOME=$TMP/home
    mkdir -p "$GAME" "$HOME"
    cp "$RUN/vortuxe.dge" "$GAME/"
    cp -rL "$RUN/data" "$D"
    rm -f "$D"/vortuxe.prf* "$D"/*.vrp "$D"/vortuxe.rec "$D"/vortuxe.cfg
}

# open_window LOG [OPTIONS...]: starts the copied game in a real window
# (GPID), its output in LOG, waits for the window (WID, empty when none came)
# and gives it the focus. Returns whether the window came.
open_window() {
    local log=$1
    shift
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$GAME/vortuxe.dge" "$@" >"$log" 2>&1 &
    GPID=$!
    WID=$(timeout 20 xdotool search --sync --name Vortuxe 2>/dev/null | head -n1)
    [ -n "$WID" ] && xdotool windowfocus --sync "$WID" 2>/dev/null
    [ -n "$WID" ]
}

# must_open_window LOG [OPTIONS...]: open_window, or the script fails with
# the game's output.
must_open_window() {
    open_window "$@" && return
    echo "FAIL: no window named Vortuxe appeared"
    cat "$1"
    exit 1
}

# wait_end PID N: waits at most N tenths of a second for PID to end; sets rc
# to its exit status, or to "running".
wait_end() {
    rc=running
    for _ in $(seq "$2"); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            rc=$?
            return
        fi
        sleep 0.1
    done
}
