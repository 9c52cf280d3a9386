// Angle tables. A circle is 1024 steps, 0 up the screen, growing clockwise.
// The tables are made at build time by tools/gen_degtbl.cpp.
#include "base/degutil.h"

#include <stdlib.h>

// sctbl: sine in 1/256 for steps 0 to 1279 (the cosine is 256 steps on);
// tantbl: the step of each tangent in 1/1024, for the first octant.
#include "degtbl_data.inc"

// Direction of (x, y): octant by signs and magnitudes, then one table read.
int getDeg(int x, int y)
{
    int r;
    if (x == 0 && y == 0)
        return 0;
    if (x >= 0) {
        if (y >= 0) {
            if (y < x)
                r = 256 + tantbl[(y << 10) / x];
            else
                r = 512 - tantbl[(x << 10) / y];
        } else {
            if (-y < x)
                r = 256 - tantbl[((-y) << 10) / x];
            else
                r = tantbl[(x << 10) / (-y)];
        }
    } else {
        if (y >= 0) {
            if (y < -x)
                r = 768 - tantbl[(y << 10) / (-x)];
            else
                r = 512 + tantbl[((-x) << 10) / y];
        } else {
            if (-y < -x)
                r = 768 + tantbl[((-y) << 10) / (-x)];
            else
                r = 1024 - tantbl[((-x) << 10) / (-y)];
        }
    }
    return r & 1023;
}

// The larger magnitude plus half the smaller: an octagonal length.
int getDistance(int x, int y)
{
    int a = abs(x), b = abs(y);
    if (b < a)
        return a + (b >> 1);
    return b + (a >> 1);
}
