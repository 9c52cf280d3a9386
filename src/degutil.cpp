// Angle tables. A circle is 1024 steps, 0 up the screen, growing clockwise.
// The step angle uses 3.14 for pi, so the tables are slightly off a true
// circle; the game's motion is defined by them.
#include "degutil.h"

#include <math.h>
#include <stdlib.h>

int sctbl[SC_TABLE_SIZE];
int tantbl[TAN_TABLE_SIZE];

static const double STEP_ANGLE = 3.14 / 512;

void initDegutil(void)
{
    int i = 0, j = 0;
    for (;;) {
        double a = i * STEP_ANGLE;
        int t = (int)((sin(a) / cos(a)) * 1024.0);
        if (t < j) {
            i++;
            continue;
        }
        tantbl[j] = i;
        if (j >= 1023)
            break;
        j++;
    }
    tantbl[1024] = tantbl[1025] = 128;
    for (i = 0; i < SC_TABLE_SIZE; i++)
        sctbl[i] = (int)(sin(i * STEP_ANGLE) * 256.0);
}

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
