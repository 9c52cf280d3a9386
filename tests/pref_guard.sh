#!/bin/sh
# Guards the player's preference file in the run directory around the whole
# test run: "record" notes its checksum (or its absence) before any test,
# "check" fails when a test changed, created or removed it.
#
# usage: pref_guard.sh record|check RUN_DIR
set -u
prf=$2/data/vortuxe.prf
note=$2/pref-guard.sum
sum() { if [ -e "$prf" ]; then cksum <"$prf"; else echo absent; fi; }
case $1 in
record) sum >"$note" ;;
check)
    now=$(sum)
    was=$(cat "$note" 2>/dev/null || echo unrecorded)
    rm -f "$note"
    if [ "$now" != "$was" ]; then
        echo "FAIL: the tests changed $prf (before: $was, after: $now)"
        exit 1
    fi
    echo "ok: $prf is as the tests found it ($now)"
    ;;
*) echo "usage: pref_guard.sh record|check RUN_DIR" >&2; exit 2 ;;
esac
