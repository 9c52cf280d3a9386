#!/usr/bin/env python3
# Softens a pattern's low ranks and keeps its top rank: in every sum "A+..."
# of a times, wait, direction or speed element whose leading term A is a
# whole number of 2 or more and whose rest holds $rank, a share of A moves
# onto the rank:  A+X  ->  K*A+X+(1-K)*A*$rank.  Rank 1 fires as before, rank
# 0 fires K as many, over the same spans (the waits and ring spacings that
# divide by the same sums change alike). Used on the boss patterns that cost
# far more ships than the rest of their category at rank 0.
#
# usage: scripts/pattern-soften.py K FILE...     (0 < K < 1; files rewritten)
import re
import sys


def soften(e, k):
    out, i = [], 0
    while i < len(e):
        m = re.match(r'\d+', e[i:])
        if m and (i == 0 or e[i - 1] not in '0123456789.$_') and e[i + len(m.group(0)):].startswith('+'):
            a = int(m.group(0))
            j = i + len(m.group(0))
            depth, t = 0, j
            while t < len(e):  # the sum runs to the parenthesis that closes it
                if e[t] == '(':
                    depth += 1
                elif e[t] == ')':
                    if depth == 0:
                        break
                    depth -= 1
                t += 1
            rest = e[j:t]
            if a >= 2 and '$rank' in rest:
                kept = round(a * k, 2)
                out.append('%g%s+%g*$rank' % (kept, soften(rest, k), round(a - kept, 2)))
                i = t
                continue
        out.append(e[i])
        i += 1
    return ''.join(out)


def main():
    if len(sys.argv) < 3:
        sys.exit('usage: pattern-soften.py K FILE...')
    k = float(sys.argv[1])
    if not 0 < k < 1:
        sys.exit('pattern-soften.py: K must lie between 0 and 1')
    tag = re.compile(r'(<(?:times|wait|direction[^>]*|speed)>)([^<]*)(</)')
    for name in sys.argv[2:]:
        with open(name) as f:
            text = f.read()
        text = tag.sub(lambda m: m.group(1) + soften(m.group(2), k) + m.group(3), text)
        with open(name, 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
