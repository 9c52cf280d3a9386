#!/bin/bash
# The build's pattern copy: a modder's files dropped into the run
# directory's pattern folders survive a rebuild, shipped files are updated,
# and a shipped file deleted from the source tree leaves the run directory.
#
# usage: e2e_modpatterns.sh RUN_DIR SOURCE_DIR
set -u
SRC=$(cd "$2" && pwd)
TMP=$(mktemp -d /tmp/vortuxe-modpat-XXXXXX)
trap 'rm -rf "$TMP"' EXIT

fails=0
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fails=$((fails + 1)); fi
}
copy() {
    cmake -DSRC="$TMP/src" -DDST="$TMP/run/data" -DMANIFEST="$TMP/manifest" \
        -P "$SRC/cmake/copy-patterns.cmake" || fails=$((fails + 1))
}

mkdir -p "$TMP/src/zako" "$TMP/src/middle" "$TMP/src/boss"
echo one >"$TMP/src/zako/a.xml"
echo two >"$TMP/src/zako/b.xml"
echo boss >"$TMP/src/boss/big.xml"
copy
check "the shipped files are copied" cmp -s "$TMP/src/zako/b.xml" "$TMP/run/data/zako/b.xml"
check "an empty category is made" [ -d "$TMP/run/data/middle" ]

echo mine >"$TMP/run/data/zako/mine.xml"
mkdir -p "$TMP/run/data/boss/drafts"
echo draft >"$TMP/run/data/boss/drafts/d.xml"
rm "$TMP/src/zako/b.xml"
echo changed >"$TMP/src/zako/a.xml"
copy
check "a modder's pattern survives the rebuild" [ "$(cat "$TMP/run/data/zako/mine.xml" 2>/dev/null)" = mine ]
check "and so does a folder of them" [ -f "$TMP/run/data/boss/drafts/d.xml" ]
check "a shipped file removed from the source is gone" [ ! -e "$TMP/run/data/zako/b.xml" ]
check "a changed shipped file is updated" [ "$(cat "$TMP/run/data/zako/a.xml")" = changed ]
check "the list of copied files stays out of the data folder" \
    [ -z "$(find "$TMP/run/data" -name '.*' -o -name '*manifest*')" ]
copy
check "a third run keeps the modder's file" [ -f "$TMP/run/data/zako/mine.xml" ]

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
