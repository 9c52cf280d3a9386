#!/bin/bash
# Pattern files that change under the game: each file is read once, so the
# bytes checked are the bytes parsed. A file swapped between a good pattern,
# one that crashes the library, a FIFO and an empty file while vortuxe-check
# reads it; a loaded pattern replaced by a link to /dev/zero before the game
# starts (the library digest used to reopen it and read for ever); a folder
# of 10 000 refused files, of which only the first few are read; a SIGTERM
# during the start-up, acted on at once.
#
# usage: e2e_loading.sh RUN_DIR SOURCE_DIR
set -u
RUN=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
TMP=$(mktemp -d /tmp/vortuxe-loading-XXXXXX)
. "$SRC/tests/e2elib.sh"
SWAP=
trap '[ -n "$SWAP" ] && kill $SWAP 2>/dev/null; [ -n "${KEEP:-}" ] || cleanup' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

GOOD=$SRC/data/zako/$(ls "$SRC/data/zako" | head -n1)
BAD=$SRC/tests/fixtures/patterncheck/refused/cdata-carriage-return.xml

# 1. The swap race: 60 checks while the file keeps changing under them.
mkdir -p "$TMP/swap/zako"
P=$TMP/swap/zako/p.xml
cp "$GOOD" "$P"
(
    i=0
    while :; do
        case $((i % 4)) in
        0) cp "$GOOD" "$TMP/swap/next" ;;
        1) cp "$BAD" "$TMP/swap/next" ;;
        2) rm -f "$TMP/swap/next"; mkfifo "$TMP/swap/next" ;;
        3) : >"$TMP/swap/next" ;;
        esac
        mv -f "$TMP/swap/next" "$P"
        i=$((i + 1))
    done
) &
SWAP=$!
bad=0
for _ in $(seq 60); do
    timeout 20 "$RUN/vortuxe-check" --steps 200 "$TMP/swap/zako" >/dev/null 2>&1
    rc=$?
    [ "$rc" -le 1 ] || { bad=$((bad + 1)); echo "vortuxe-check exit status $rc"; }
done
kill $SWAP 2>/dev/null
wait $SWAP 2>/dev/null
SWAP=
check "60 checks of a file swapped under them neither crash nor hang ($bad did)" [ "$bad" = 0 ]

# 2. A loaded pattern becomes a link to /dev/zero (or a FIFO) before a game
# starts; the game must start and play as if nothing happened.
for kind in zero fifo; do
    D=$TMP/data-$kind
    cp -rL "$RUN/data" "$D"
    rm -f "$D"/*.prf "$D"/*.vrp
    printf '0\n3000 fire\n3010\n' >"$TMP/start.txt"
    timeout 60 "$RUN/vortuxe-sim" --data "$D" --input "$TMP/start.txt" --steps 3300 --record "$TMP/$kind.vrp" \
        >"$TMP/$kind.log" 2>&1 &
    SIM=$!
    for _ in $(seq 200); do
        grep -q "^step 0 status TITLE" "$TMP/$kind.log" && break
        sleep 0.05
    done
    F=$D/zako/$(ls "$D/zako" | head -n1)
    rm -f "$F"
    if [ $kind = zero ]; then ln -s /dev/zero "$F"; else mkfifo "$F"; fi
    wait $SIM
    rc=$?
    check "a loaded pattern turned into $kind: the game starts and plays (status $rc)" \
        sh -c "[ $rc = 0 ] && grep -q 'status IN_GAME' '$TMP/$kind.log'"
done

# 3. 10 000 refused files in a folder, after the shipped ones in name
# order: only the first 64 files are read, and the game starts with the
# shipped patterns. Put first, they leave no pattern to start with: a
# clear line, at once.
D=$TMP/many
cp -rL "$RUN/data" "$D"
rm -f "$D"/*.prf "$D"/*.vrp
shipped=$(ls "$D/zako" | grep -c '\.xml$')
python3 - "$D/zako" <<'EOF'
import os, sys
for i in range(10000):
    with open(os.path.join(sys.argv[1], "zz-refused-%05d.xml" % i), "wb") as f:
        f.truncate(1 << 20)  # a megabyte of NUL bytes, sparse on the disk
EOF
out=$(timeout 60 "$RUN/vortuxe-sim" --data "$D" --steps 1 2>&1)
rc=$?
check "10 000 refused files: the game starts (status $rc)" [ "$rc" = 0 ]
check "only the first 64 files are read" \
    sh -c "echo '$out' | grep -q 'Only 64 files are read in .*zako; $((10000 + shipped - 64)) not read'"
n=$(echo "$out" | grep -c "^Skipped BulletML file")
check "each refused one read is named in one line ($n of $((64 - shipped)))" [ "$n" = $((64 - shipped)) ]
python3 -c 'import os, sys
for n in os.listdir(sys.argv[1]):
    if n.startswith("zz-"):
        os.rename(os.path.join(sys.argv[1], n), os.path.join(sys.argv[1], "0" + n[2:]))' "$D/zako"
out=$(timeout 60 "$RUN/vortuxe-sim" --data "$D" --steps 1 2>&1)
rc=$?
check "put first, they stop the start-up with a line naming the folder (status $rc)" \
    sh -c "[ $rc = 1 ] && echo '$out' | grep -q 'No usable BulletML pattern in .*zako'"

# 4. SIGTERM during the start-up: the game leaves at once, writing nothing.
mkdir -p "$TMP/game"
cp "$RUN/vortuxe.dge" "$TMP/game/"
cp -rL "$RUN/data" "$TMP/game/data"
rm -f "$TMP/game/data"/*.prf "$TMP/game/data"/*.vrp
HOME=$TMP/home "$TMP/game/vortuxe.dge" >"$TMP/term.log" 2>&1 &
GPID=$!
sleep 1
kill -TERM "$GPID"
left=
for i in $(seq 40); do
    kill -0 "$GPID" 2>/dev/null || { left=$i; break; }
    sleep 0.05
done
wait "$GPID" 2>/dev/null
GPID=
check "a SIGTERM during the start-up ends it within 2 s (${left:+$((left * 50)) ms})" [ -n "$left" ]
check "and nothing is saved" [ ! -e "$TMP/game/data/vortuxe.prf" ]

if [ "$fails" -ne 0 ]; then
    echo "$fails check(s) failed"
    exit 1
fi
echo "all checks passed"
