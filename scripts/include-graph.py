#!/usr/bin/env python3
"""Module include graph of the game's sources, read from #include lines.

A module is a .cpp and its same-name .h in one layer folder of src/. The
layers, from the bottom up, are the folders of LAYERS; a file may include
headers of its own layer and of the layers below, never of one above. Prints
every cycle (each strongly connected component of more than one module,
largest first), the headers that include SDL, the sources outside the
platform and the loop that see SDL, and every include of a higher layer.

  scripts/include-graph.py [--src DIR] [--dot] [--max-cycle N]

--dot prints the graph in Graphviz form instead. --max-cycle N exits 1 when
there is more than one cycle, a cycle of more than N modules, SDL seen
outside the platform and the loop, or a header of a higher layer included.
"""
import argparse
import os
import re
import sys

# The layer folders of src/, from the bottom up.
LAYERS = ['base', 'platform', 'state', 'play', 'screens', 'flow', 'loop']
# Only these layers may include SDL: the platform and the loop above it.
SDL_LAYERS = {'platform', 'loop'}
# Tools that drive the platform itself: the headless driver reads the
# presented surface for its frame dumps; the virtual clock binds the
# joystick seams.
DRIVERS = {'sim', 'virtualclock'}
# Folders beside src/ whose sources are checked for SDL too.
OTHERS = ['tools', 'generators', 'board']

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
SDL = re.compile(r'\s*#\s*include\s+[<"]SDL')


def source_files(src):
    """(layer, path relative to src) of every .cpp and .h under src/."""
    out = []
    for layer in LAYERS:
        top = os.path.join(src, layer)
        for dp, _, fn in os.walk(top):
            for f in sorted(fn):
                if os.path.splitext(f)[1] in ('.cpp', '.h'):
                    out.append((layer, os.path.relpath(os.path.join(dp, f), src)))
    return sorted(out)


def read_modules(src):
    """{module: set of modules it includes}, {file: includes SDL}, [upward includes]."""
    deps, sdl, upward = {}, {}, []
    rank = {l: i for i, l in enumerate(LAYERS)}
    for layer, rel in source_files(src):
        mod = os.path.splitext(os.path.basename(rel))[0]
        out = deps.setdefault(mod, set())
        with open(os.path.join(src, rel), errors='replace') as f:
            for line in f:
                if SDL.match(line):
                    sdl[rel] = True
                m = INCLUDE.match(line)
                if not m or not os.path.exists(os.path.join(src, m.group(1))):
                    continue
                target = m.group(1)
                tlayer = target.split('/')[0]
                tmod = os.path.splitext(os.path.basename(target))[0]
                if tmod != mod and target.endswith('.h'):
                    out.add(tmod)
                if tlayer in rank and rank[tlayer] > rank[layer]:
                    upward.append('%s includes %s' % (rel, target))
    return deps, sdl, upward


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
            m = INCLUDE.match(line)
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

    deps, sdl, upward = read_modules(args.src)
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
    stray = sorted(set(os.listdir(args.src)) - set(LAYERS))
    headers = sorted(f for f in sdl if f.endswith('.h'))
    leaking = [f for f in headers if f.split('/')[0] not in SDL_LAYERS]
    memo, others = {}, []
    for layer, rel in source_files(args.src):
        if layer not in SDL_LAYERS and sees_sdl(os.path.join(args.src, rel), [args.src], memo):
            others.append('src/' + rel)
    for name in OTHERS:
        d = os.path.join(args.src, '..', name)
        if not os.path.isdir(d):
            continue
        for f in sorted(os.listdir(d)):
            mod, ext = os.path.splitext(f)
            if ext in ('.cpp', '.h') and mod not in DRIVERS:
                if sees_sdl(os.path.join(d, f), [args.src], memo):
                    others.append('%s/%s' % (name, f))
    print('headers including SDL: %s' % (' '.join(headers) or '-'))
    print('  outside the platform and the loop: %s' % (' '.join(leaking) or '-'))
    print('sources outside the platform and the loop that see SDL: %s' % (' '.join(others) or '-'))
    print('includes of a higher layer: %s' % ('-' if not upward else ''))
    for u in upward:
        print('  ' + u)
    if stray:
        print('outside the layer folders: %s' % ' '.join(stray))

    if args.max_cycle is not None:
        if len(comps) > 1 or (comps and len(comps[0]) > args.max_cycle) or leaking or others or upward \
                or stray:
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
