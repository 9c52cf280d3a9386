#!/bin/bash
# Counts what one pass of the main loop costs, in instructions under
# callgrind (stable from run to run, unlike wall time), and prints them
# beside the handheld's budget:
#   - an empty stage and a crowded boss scene (bench/bench_field.cpp: boss
#     patterns at rank 1.0 in all fifteen slots of a boss scene, small
#     enemies coming, the ship firing), one pass = one logic step + one
#     frame + the present; the cost per live record is
#     (crowded - empty) / mean live records;
#   - floating-point operations per crowded pass: every executed x86 scalar
#     or packed float instruction that does arithmetic, a conversion or a
#     comparison (add, sub, mul, div, sqrt, min, max, cvt*, ucomi*, comi*,
#     cmp*s*, round*, and x87 arithmetic), in the game and in every library
#     it calls; moves, loads, stores and sign-bit logic are left out, as they
#     cost nothing extra on a CPU without an FPU, where each counted
#     instruction becomes a call into the soft-float library;
#   - start-up to the title: `vortuxe-sim --steps 1` on the virtual clock,
#     dynamic linking included, from the start of the process to the end of
#     its first pass that shows the title (the mark titleShown); the whole
#     run, teardown included, is printed below the table;
#   - peak RSS of the game's own process in the same crowded scene:
#     `vortuxe-sim --crowd` (the game's start-up and main loop, the scene
#     built by the code the benchmark uses) on the dummy drivers, run
#     natively for the benchmark's 1,300 settling passes and 300 measured
#     ones; the figure is the kernel's high-water mark (getrusage maxrss,
#     VmHWM) after the last pass, shared libraries included;
#   - the per-frame pixel passes (smoke, blend, present) of the crowded
#     scene against a plain 32-bit word copy of as many bytes as each pass
#     writes, counted in the same run.
#
# usage: scripts/bench-instructions.sh [BUILD_DIR]   (default build/)
# The build must have the benchmarks (Google Benchmark installed).
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" && pwd)
BENCH=$BUILD/bench_field
SIM=$BUILD/vortuxe-sim
for f in "$BENCH" "$SIM"; do
    [ -x "$f" ] || { echo "bench-instructions: no $f (build with benchmarks first)" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "bench-instructions: valgrind is needed" >&2; exit 2; }

TMP=$(mktemp -d /tmp/vortuxe-instr-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$TMP

# One scene's passes under callgrind, counted only inside the toggled
# functions: the pass itself and the three word copies.
count_scene() {  # count_scene SCENE OUT
    (cd "$TMP" && valgrind --tool=callgrind --callgrind-out-file="$2" \
        --collect-atstart=no --toggle-collect=countedPass \
        --toggle-collect=copySmokeBytes --toggle-collect=copyBlendBytes \
        --toggle-collect=copyPresentBytes \
        --dump-instr=yes --compress-strings=no --compress-pos=no \
        "$BENCH" --benchmark_filter="BM_Passes/$1/" >"$2.log" 2>&1)
}
count_scene 0 "$TMP/empty.out" &
count_scene 1 "$TMP/crowded.out" &

# Start-up: the whole process, in a data folder of its own.
mkdir -p "$TMP/data"
for d in "$BUILD"/data/*/; do ln -s "$d" "$TMP/data/$(basename "$d")"; done
# The part before the mark goes to start.out.1, the rest to start.out.
(cd "$TMP" && valgrind --tool=callgrind --callgrind-out-file="$TMP/start.out" \
    --dump-before=titleShown "$SIM" --data "$TMP/data" --steps 1 >"$TMP/start.log" 2>&1)
wait

# Peak RSS of the game's own process, without valgrind.
rss=$(cd "$TMP" && "$SIM" --data "$TMP/data" --crowd --steps 1600 --rss-every 1600 |
    awk '/^rss step/ {print $5}')
[ -n "$rss" ] || { echo "bench-instructions: no rss line from vortuxe-sim --crowd" >&2; exit 2; }

python3 - "$TMP" "$rss" <<'EOF'
import re, subprocess, sys

tmp, rss_kb = sys.argv[1], int(sys.argv[2])

FLOAT_OPS = re.compile(
    r'^(v?(add|sub|mul|div|sqrt|min|max|rcp|rsqrt|round)(ss|sd|ps|pd)'
    r'|v?cvt\w+|v?u?comis[sd]|v?cmp\w*(ss|sd|ps|pd)'
    r'|f(add|sub|subr|mul|div|divr|sqrt|com|comp|ucom|ucomi|comi|ucomip|comip'
    r'|ild|ist|istp|isttp|rndint|scale|prem|prem1|sin|cos|sincos|patan|ptan|yl2x|2xm1)p?)$')

def parse(path):
    """Per-function inclusive cost is left to the callers' lines; here:
    self cost per (object, address) and per function, and the calls."""
    obj = fn = None
    per_addr, per_fn, inclusive = {}, {}, {}
    skip_next = False
    cfn = None
    with open(path) as f:
        for line in f:
            if line.startswith('ob='):
                obj = line[3:].strip()
            elif line.startswith('fn='):
                fn = line[3:].strip()
            elif line.startswith('cfn='):
                cfn = line[4:].strip()
            elif line.startswith('calls='):
                skip_next = True
            elif line.startswith('0x'):
                parts = line.split()
                cost = int(parts[-1])
                if skip_next:
                    # The cost of a call: inclusive cost of the callee.
                    inclusive[cfn] = inclusive.get(cfn, 0) + cost
                    per_fn[fn] = per_fn.get(fn, 0)
                    skip_next = False
                    continue
                key = (obj, int(parts[0], 16))
                per_addr[key] = per_addr.get(key, 0) + cost
                per_fn[fn] = per_fn.get(fn, 0) + cost
    return per_addr, per_fn, inclusive

def total(path):
    with open(path) as f:
        for line in f:
            if line.startswith('totals:') or line.startswith('summary:'):
                return int(line.split()[1])
    return 0

def float_ops(per_addr):
    mnemonics = {}
    n = 0
    objs = set(o for o, _ in per_addr)
    for o in objs:
        out = subprocess.run(['objdump', '-d', '--no-show-raw-insn', o],
                             capture_output=True, text=True).stdout
        table = {}
        for l in out.splitlines():
            m = re.match(r'^\s*([0-9a-f]+):\s+(\S+)', l)
            if m:
                table[int(m.group(1), 16)] = m.group(2)
        for (ob, a), c in per_addr.items():
            if ob == o and FLOAT_OPS.match(table.get(a, '')):
                n += c
    return n

def passes(log):
    with open(log) as f:
        for line in f:
            if line.startswith('passes'):
                p = line.split()
                return int(p[1]), int(p[3])
    raise SystemExit('bench-instructions: no pass count in ' + log)

def find(d, name):
    return sum(v for k, v in d.items() if k.split('(')[0] == name)

res = {}
for scene in ('empty', 'crowded'):
    path = f'{tmp}/{scene}.out'
    per_addr, per_fn, inc = parse(path)
    n, live = passes(path + '.log')
    res[scene] = dict(
        n=n, live=live, floats=float_ops(per_addr) / n,
        pass_=find(inc, 'countedPass') / n,
        smoke=find(inc, 'smokeScreen') / n, blend=find(inc, 'blendScreen') / n,
        present=find(inc, 'flipScreen') / n,
        csmoke=find(inc, 'copySmokeBytes') / n, cblend=find(inc, 'copyBlendBytes') / n,
        cpresent=find(inc, 'copyPresentBytes') / n)
start = total(f'{tmp}/start.out.1')
whole = start + total(f'{tmp}/start.out')
e, c = res['empty'], res['crowded']
per_record = (c['pass_'] - e['pass_']) / max(c['live'], 1)

def m(v):
    return f'{v / 1e6:.2f} M'

rows = [
    ('empty stage (fixed cost)', m(e['pass_']), '<= 0.5 M', e['pass_'] <= 0.5e6),
    (f'crowded boss scene, {c["live"]} live records', m(c['pass_']), '<= 1.3 M', c['pass_'] <= 1.3e6),
    ('cost per live record', f'{per_record:,.0f}', '<= 1,000', per_record <= 1000),
    ('float operations per crowded step', f'{c["floats"]:,.0f}', '<= 3,000', c['floats'] <= 3000),
    ('start-up to the title', m(start), '<= 75 M', start <= 75e6),
    ('peak RSS, crowded boss, dummy drivers, vortuxe-sim (MB of 10^6 bytes)', f'{rss_kb * 1024 / 1e6:.1f} MB', '<= 16 MB',
     rss_kb * 1024 <= 16e6),
]
print('| Field (instructions per pass) | Now | Goal | Met |')
print('|---|---|---|---|')
for r in rows:
    print(f'| {r[0]} | {r[1]} | {r[2]} | {"yes" if r[3] else "NO"} |')
print()
print(f'start-up, whole run (teardown included): {m(whole)}')
print()
print('| Frame pass (crowded) | Instructions | 32-bit word copy of its bytes | Ratio | Goal |')
print('|---|---|---|---|---|')
for name, k, ck in (('smoke (both layers)', 'smoke', 'csmoke'), ('blend', 'blend', 'cblend'),
                    ('present', 'present', 'cpresent')):
    ratio = c[k] / c[ck]
    print(f'| {name} | {c[k]:,.0f} | {c[ck]:,.0f} | {ratio:.2f} x | <= 8 x {"yes" if ratio <= 8 else "NO"} |')
EOF
