#!/bin/bash
# Stage 1 played headless with an invincible ship: the game loads every
# pattern of its data without a complaint, composes scene 0 and then
# scene 1, and enemies come onto the field.
# Arguments: RUN_DIR SOURCE_DIR.
RUN_DIR=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$RUN_DIR/vortuxe-sim" --start 0 --invincible --steps 1200 --trace >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc -ne 0 ]; then
    echo "vortuxe-sim exited with $rc"
    tail -20 "$tmp/out" "$tmp/err"
    exit 1
fi
if grep -E "Skipped BulletML file|Only 32 patterns|No usable BulletML|BulletML pattern dropped" "$tmp/err"; then
    echo "the game complained about its patterns"
    exit 1
fi
# trace STEP STATUS score N left N scene N foes N interval N
awk '
    $1 == "trace" && $3 == "IN_GAME" && $9 == 0 && $11 > 0 { seen0 = 1 }
    $1 == "trace" && $3 == "IN_GAME" && $9 == 1 && $11 > 0 { seen1 = 1 }
    $1 == "trace" && $9 > 1 { early = 1 }
    END {
        if (!seen0) print "no enemies on the field in scene 0"
        if (!seen1) print "scene 1 never had enemies on the field"
        if (early) print "scene 2 came before step 1200"
        exit !(seen0 && seen1 && !early)
    }' "$tmp/out" || { grep -m3 "scene 1 " "$tmp/out"; tail -3 "$tmp/out"; exit 1; }
echo "stage 1 reached scene 1 with enemies"
