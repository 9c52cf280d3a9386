#!/bin/sh
# Counts the MIPS instructions the console build executes, under the
# emulator, in the scenes of scripts/bench-instructions.sh:
#   - one pass of the crowded boss scene and of the empty stage (the mean of
#     300 passes after 1,300 settling ones), counted between the marks that
#     `vortuxe-sim --count-from` calls around each pass (countBegin,
#     countEnd);
#   - the start-up to the title: `vortuxe-sim --steps 1` from the start of
#     the process to the end of its first pass that shows the title (the
#     mark titleShown); the whole run, teardown included, is printed too.
# Only the main thread counts. The counter is our own QEMU plugin
# (tools/countplugin.c), compiled against the plugin header of Debian's
# qemu source package, the version of the installed qemu-user; the header is
# fetched once with apt-get source (a private apt state with deb-src
# entries, nothing on the host changes) and kept in
# $VORTUXE_CACHE/qemu-plugin/VERSION (VORTUXE_CACHE defaults to
# /var/cache/vortuxe).
#
# It also prints the crowded scene's peak resident memory (`vortuxe-sim
# --crowd` for the same 1,600 passes), measured two ways:
#   - the game's own: the plugin sums, every ten million instructions, the
#     resident pages of the host mappings that make up the guest's address
#     space (its program, heap, stack, every mapping it made) and keeps the
#     highest sum;
#   - the emulator's: the kernel's high-water mark of qemu running the game
#     minus the same for a trivial static program built by the same
#     compiler. This also holds what the emulator keeps for the game's code
#     (its translations), so it overstates the game's memory on the console.
#
# usage: scripts/console-instructions.sh [--cpu CPU] [--profile N] [BUILD_DIR]
#   BUILD_DIR  a build of the game for mipsel with vortuxe-sim and data/
#              (default: build-cross/console, the console build of
#              scripts/console-build.sh, else build-cross/build)
#   --cpu      the emulated core (default 4Kc: MIPS32 release 1, no FPU)
#   --profile  also print the N costliest functions of each count
# A dynamically linked build runs against build-cross/sysroot.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
cpu=4Kc
profile=0
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --cpu) cpu="$2"; shift 2 ;;
    --profile) profile="$2"; shift 2 ;;
    -*) echo "console-instructions: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
    esac
done
if [ -z "$build" ]; then
    build="$SRC/build-cross/console"
    [ -x "$build/vortuxe-sim" ] || build="$SRC/build-cross/build"
fi
build=$(cd "$build" && pwd)
sim="$build/vortuxe-sim"
[ -x "$sim" ] || { echo "console-instructions: no $sim (make a console build first)" >&2; exit 2; }
command -v qemu-mipsel >/dev/null || { echo "console-instructions: qemu-mipsel is needed (qemu-user)" >&2; exit 2; }

# The plugin header of the installed qemu's own source version.
cache="${VORTUXE_CACHE:-/var/cache/vortuxe}"
version=$(dpkg-query -W -f='${source:Version}' qemu-user)
hdir="$cache/qemu-plugin/$(echo "$version" | tr ':' '_')"
if [ ! -f "$hdir/qemu-plugin.h" ]; then
    apt="$cache/qemu-plugin/apt"
    . "$SRC/scripts/common.sh"
    private_apt_debian_src "$apt"
    echo "console-instructions: fetching the source of qemu $version for its plugin header" >&2
    APT_CONFIG="$apt/apt.conf" apt-get -q update >"$apt/update.log" 2>&1 ||
        { cat "$apt/update.log" >&2; exit 1; }
    rm -rf "$apt/fetch" && mkdir -p "$apt/fetch"
    (cd "$apt/fetch" && APT_CONFIG="$apt/apt.conf" apt-get -q source --download-only "qemu=$version" \
        >"$apt/fetch.log" 2>&1) || { cat "$apt/fetch.log" >&2; exit 1; }
    # Debian's patches leave the header alone; take it from the upstream tarball.
    tar -xJf "$apt"/fetch/qemu_*.orig.tar.xz -C "$apt/fetch" --wildcards '*/include/qemu/qemu-plugin.h'
    mkdir -p "$hdir"
    cp "$apt"/fetch/*/include/qemu/qemu-plugin.h "$hdir/qemu-plugin.h.new"
    mv "$hdir/qemu-plugin.h.new" "$hdir/qemu-plugin.h"
    rm -rf "$apt/fetch"
fi

TMP=$(mktemp -d /tmp/vortuxe-console-instr-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
cc -O2 -Wall -Wextra -shared -fPIC -I"$hdir" -o "$TMP/countplugin.so" "$SRC/tools/countplugin.c"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$TMP" QEMU_CPU="$cpu"
# A program with an interpreter (dynamically linked) runs on the sysroot.
python3 -c 'import struct, sys
f = open(sys.argv[1], "rb").read()
phoff, = struct.unpack_from("<I", f, 0x1c)
size, num = struct.unpack_from("<HH", f, 0x2a)
sys.exit(0 if any(struct.unpack_from("<I", f, phoff + i * size)[0] == 3 for i in range(num)) else 1)' "$sim" &&
    export QEMU_LD_PREFIX="$SRC/build-cross/sysroot"
mkdir -p "$TMP/data"
for d in "$build"/data/*/; do ln -s "$d" "$TMP/data/$(basename "$d")"; done

count() { # count NAME PLUGIN-ARGS SIM-ARGS...
    name=$1 args=$2
    shift 2
    (cd "$TMP" && qemu-mipsel -plugin "$TMP/countplugin.so$args,out=$TMP/$name.count" \
        "$sim" --data "$TMP/data" "$@" >"$TMP/$name.log" 2>&1) ||
        { cat "$TMP/$name.log" >&2; echo "console-instructions: the $name run failed" >&2; exit 1; }
}
marks=",begin=countBegin,end=countEnd"
count crowded "$marks" --crowd --steps 1600 --count-from 1300 &
p1=$!
count empty "$marks" --empty --steps 1600 --count-from 1300 &
p2=$!
count start-up ",end=titleShown" --steps 1 &
p3=$!
count whole "" --steps 1 &
p5=$!
# The guest address of the program's first loaded segment (none for a
# position-independent program, loaded where the emulator likes).
vaddr=$(python3 -c 'import struct, sys
f = open(sys.argv[1], "rb").read()
if struct.unpack_from("<H", f, 0x10)[0] != 2:
    sys.exit(0)
phoff, = struct.unpack_from("<I", f, 0x1c)
size, num = struct.unpack_from("<HH", f, 0x2a)
print(next(hex(v) for t, o, v in (struct.unpack_from("<III", f, phoff + i * size) for i in range(num)) if t == 1))' "$sim")
if [ -n "$vaddr" ]; then
    count memory ",guest=$(realpath "$sim"),vaddr=$vaddr" --crowd --steps 1600 &
    p4=$!
else
    echo "instructions 0 marks 0" >"$TMP/memory.count"
    p4=""
fi

# The trivial static program, by the build's own compiler.
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -1)
[ -n "$cxx" ] || { echo "console-instructions: no compiler named in $build/CMakeFiles" >&2; exit 2; }
printf 'int main(void) { return 0; }\n' >"$TMP/trivial.c"
"$cxx" -x c -O2 -static -o "$TMP/trivial" "$TMP/trivial.c"
peak() { # the emulator's peak resident kB for one run
    python3 -c 'import os, sys
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY)
    os.dup2(fd, 1)
    os.dup2(fd, 2)
    os.execvp(sys.argv[1], sys.argv[1:])
_, status, ru = os.wait4(pid, 0)
sys.exit("console-instructions: a memory run failed") if status else print(ru.ru_maxrss)' "$@"
}
base=$(cd "$TMP" && peak qemu-mipsel "$TMP/trivial")
game=$(cd "$TMP" && peak qemu-mipsel "$sim" --data "$TMP/data" --crowd --steps 1600)
wait $p1 && wait $p2 && wait $p3 && wait $p5 && { [ -z "$p4" ] || wait $p4; }

python3 - "$TMP" "$profile" "$base" "$game" <<'EOF'
import subprocess, sys

tmp, profile, base, game = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

def read(name):
    with open(f'{tmp}/{name}.count') as f:
        head = f.readline().split()
        rows = [l.split(None, 1) for l in f if not l.startswith('guest-peak-kb')]
    return int(head[1]), int(head[3]), [(int(c), s.strip()) for c, s in rows]

def guest_peak_kb():
    with open(f'{tmp}/memory.count') as f:
        for l in f:
            if l.startswith('guest-peak-kb'):
                return int(l.split()[1])
    return None

out = []
for name in ('crowded', 'empty', 'start-up'):
    n, marks, rows = read(name)
    per = n if name == 'start-up' else n / max(marks, 1)
    label = name if name == 'start-up' else name + ' pass'
    print(f'{label}: {round(per)} instructions')
    if name == 'start-up':
        print(f'start-up, whole run (teardown included): {read("whole")[0]} instructions')
    if profile:
        div = 1 if name == 'start-up' else max(marks, 1)
        for c, s in rows[:profile]:
            out.append(f'  {name:8} {c / div:12,.0f}  {s}')
own = guest_peak_kb()
own = f'{own * 1024 / 1e6:.1f} MB' if own else 'n/a'
print(f'crowded peak memory: {own} (the game\'s own resident pages; '
      f'the emulator\'s peak minus a trivial static program\'s: {(game - base) * 1024 / 1e6:.1f} MB)')
if out:
    print(subprocess.run(['c++filt'], input='\n'.join(out), capture_output=True, text=True).stdout, end='')
EOF
