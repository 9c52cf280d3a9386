#!/usr/bin/env python3
"""Module include graph of the game's sources, read from #include lines.

A module is a .cpp and its same-name .h under src/. Prints every cycle (each
strongly connected component of more than one module, largest first), the
headers that include SDL, and the sources outside the platform modules that
see SDL, directly or through a header (tools/ is read for this too).

  scripts/include-graph.py [--src DIR] [--dot] [--max-cycle N]

--dot prints the graph in Graphviz form instead. --max-cycle N exits 1 when
there is more than one cycle, a cycle of more than N modules, or SDL seen
outside the platform modules.
"""
import argparse
import os
import re
import sys

# The modules that stand between the game and SDL: display, input, the
# start-up screen, window, pictures, sound, the main loop and the seams'
# SDL defaults. Only these may include SDL.
PLATFORM = {'screen', 'input', 'intro', 'window', 'screenshot', 'soundmanager', 'vortuxe', 'main', 'video',
            'defs'}
# Tools that drive the platform itself: the headless driver reads the
# presented surface for its frame dumps; the virtual clock binds the
# joystick seams.
DRIVERS = {'sim', 'virtualclock'}

LOCAL = re.compile(r'\s*#\s*include\s+"(?:[^"/]*/)*([^"/]+)\.(?:h|inc)"')
SDL = re.compile(r'\s*#\s*include\s+[<"]SDL')


def read_modules(src):
    """{module: set of modules it includes}, {file: includes SDL}."""
    deps, sdl = {}, {}
    for name in sorted(os.listdir(src)):
        mod, ext = os.path.splitext(name)
        if ext not in ('.cpp', '.h'):
            continue
        out = deps.setdefault(mod, set())
        with open(os.path.join(src, name), errors='replace') as f:
            for line in f:
                if SDL.match(line):
                    sdl[name] = True
                m = LOCAL.match(line)
                if m and m.group(1) != mod and os.path.exists(os.path.join(src, m.group(1) + '.h')):
                    out.add(m.group(1))
    return deps, sdl


def sees_sdl(path, dirs, memo):
    """Whether a file includes SDL, itself or through the local headers it includes."""
    if path in memo:
        return memo[path]
    memo[path] = False
    found = False
    with open(path, errors='replace') as f:
        for line in f:
            if SDL.match(line):
                found = True
                break
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            for d in [os.path.dirname(path)] + dirs:
                h = os.path.normpath(os.path.join(d, m.group(1)))
                if os.path.exists(h):
                    if sees_sdl(h, dirs, memo):
                        found = True
                    break
            if found:
                break
    memo[path] = found
    return found


def cycles(deps):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on, comps, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(deps.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(deps):
        if v not in index:
            visit(v)
    return sorted(comps, key=lambda c: (-len(c), c))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--src', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src'))
    ap.add_argument('--dot', action='store_true')
    ap.add_argument('--max-cycle', type=int)
    args = ap.parse_args()

    deps, sdl = read_modules(args.src)
    if args.dot:
        print('digraph includes {')
        for m in sorted(deps):
            for d in sorted(deps[m]):
                print('  "%s" -> "%s";' % (m, d))
        print('}')
        return 0

    comps = cycles(deps)
    for c in comps:
        print('cycle of %d: %s' % (len(c), ' '.join(c)))
    if not comps:
        print('no cycle')
    headers = sorted(f for f in sdl if f.endswith('.h'))
    leaking = [f for f in headers if os.path.splitext(f)[0] not in PLATFORM]
    tools = os.path.join(args.src, '..', 'tools')
    memo, others = {}, []
    for d in (args.src, tools):
        if not os.path.isdir(d):
            continue
        for f in sorted(os.listdir(d)):
            mod, ext = os.path.splitext(f)
            if ext in ('.cpp', '.h') and mod not in (PLATFORM if d == args.src else DRIVERS):
                if sees_sdl(os.path.join(d, f), [args.src], memo):
                    others.append(os.path.relpath(os.path.join(d, f), os.path.join(args.src, '..')))
    print('headers including SDL: %s' % (' '.join(headers) or '-'))
    print('  outside the platform modules: %s' % (' '.join(leaking) or '-'))
    print('sources outside the platform modules that see SDL: %s' % (' '.join(others) or '-'))

    if args.max_cycle is not None:
        if len(comps) > 1 or (comps and len(comps[0]) > args.max_cycle) or leaking or others:
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
