// Integer vector helpers. Products are 32-bit; callers keep values small.
#include "base/vector.h"

#include <math.h>

#include "base/degutil.h"

void vctAdd(Vector *a, Vector *b)
{
    a->x += b->x;
    a->y += b->y;
}

void vctSub(Vector *a, Vector *b)
{
    a->x -= b->x;
    a->y -= b->y;
}

void vctMul(Vector *a, int k)
{
    a->x *= k;
    a->y *= k;
}

void vctDiv(Vector *a, int k)
{
    a->x /= k;
    a->y /= k;
}

float vctInnerProduct(Vector *a, Vector *b)
{
    return (float)b->y * (float)a->y + (float)b->x * (float)a->x;
}

// Projection of a on the line of b.
Vector vctGetElement(Vector *a, Vector *b)
{
    Vector r = {0, 0};
    int c = b->x * b->x + b->y * b->y;
    if (c == 0)
        return r;
    int ip = (int)vctInnerProduct(b, a);
    r.x = b->x * ip / c;
    r.y = b->y * ip / c;
    return r;
}

// Signed side of p against the line through a and b.
int vctCheckSide(Vector *p, Vector *a, Vector *b)
{
    int dx = b->x - a->x, dy = b->y - a->y;
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return p->x - a->x;
    if (dy == 0)
        return a->y - p->y;
    if (dx * dy > 0)
        return (p->x - a->x) / dx + (a->y - p->y) / dy;
    return (a->x - p->x) / dx + (p->y - a->y) / dy;
}

// The octagonal length of the difference (see getDistance).
int vctDist(Vector *a, Vector *b)
{
    return getDistance(a->x - b->x, a->y - b->y);
}

int vctSize(Vector *a)
{
    int s = a->x * a->x + a->y * a->y;
    return (int)sqrt((double)s);
}
