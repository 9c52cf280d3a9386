#!/bin/bash
# The autopilot's measuring modes: one pattern alone (--pattern) in each of
# its roles, the third pilot, another stage seed or budget, and the refusals.
# Usage: e2e_bot.sh RUN_DIR SOURCE_DIR. Exit 77 when it cannot run here.
set -u
BOT=$1/vortuxe-bot
[ -x "$BOT" ] || { echo "no $BOT"; exit 77; }
fail() {
    echo "FAIL: $*"
    exit 1
}

# PATTERN ARGS -> the role its arena line must name; every run lasts its steps.
while read -r pattern role args; do
    out=$("$BOT" --pattern "$pattern" --rank 0.8 --max-steps 900 --bot nearest --delay 10 $args 2>/dev/null) ||
        fail "$pattern $args: exit $?"
    echo "$out" | grep -q "^arena $pattern rank 0.80 role $role bot nearest delay 10 seed 0 steps 900 lost [0-9]*$" ||
        fail "$pattern $args: $out"
done <<'CASES'
zako/sniper small
middle/mortar middle
boss/whip large
boss/whip boss --as-boss
CASES

# The boss of the arena is never destroyed: the search pilot fires at it
# all the time and the run still ends on its step count.
"$BOT" --pattern boss/orbit-cage --as-boss --rank 0 --max-steps 3000 2>/dev/null | grep -q ' steps 3000 ' ||
    fail "the arena's boss did not last"

# Another stage seed composes another stage 1; the same seed the same one.
a=$("$BOT" --cell 0 --scenes --max-steps 1200 2>/dev/null | grep '^scene')
b=$("$BOT" --cell 0 --scenes --max-steps 1200 --stage-seed 4 2>/dev/null | grep '^scene')
c=$("$BOT" --cell 0 --scenes --max-steps 1200 --stage-seed 4 2>/dev/null | grep '^scene')
[ -n "$a" ] && [ "$a" != "$b" ] && [ "$b" = "$c" ] || fail "stage seed: '$a' / '$b' / '$c'"

# The cell's own budget composes the cell's own stage; another budget ranks
# its patterns otherwise.
d=$("$BOT" --cell 0 --scenes --max-steps 1200 --budget 0.1 0.01 2>/dev/null | grep '^scene')
e=$("$BOT" --cell 0 --scenes --max-steps 1200 --budget 3 0.3 2>/dev/null | grep '^scene')
[ "$a" = "$d" ] && [ -n "$e" ] && [ "$a" != "$e" ] || fail "budget: '$a' / '$d' / '$e'"

# Refusals: one line and status 2.
while read -r args; do
    err=$("$BOT" $args 2>&1 >/dev/null)
    [ $? -eq 2 ] && [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "'$args' was not refused: $err"
done <<'CASES'
--pattern zako/no-such-pattern
--pattern zako/sniper --as-boss
--cell 0 --as-boss
--pattern zako/sniper --rank 1.5
--cell 11 --stage-seed 3
--cell 0 --bot dodger
--cell 2 --stage-seed 3 --from-title
--cell 12 --budget 5 1
--cell 2 --budget -1 0
--cell 2 --budget 3 0.3 --from-title
CASES
echo "ok"
