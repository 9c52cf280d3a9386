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
