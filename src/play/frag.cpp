// Explosion fragments and sparks. They live in whole pixels of the play-field
// layer, fly in straight lines for a few steps and are drawn into the
// drifting trail layer l2buf, so they smear into smoke as they fade.
#include "play/frag.h"

#include <stdlib.h>

#include "platform/draw.h"
#include "base/rand.h"
#include "platform/screen.h"

Frag frag[FRAG_MAX];

// Interior and border colour by kind and by the parity of cnt: the pair
// swaps every step so each fragment flickers.
static const unsigned char fragColor[3][2][2] = {
    {{121, 30}, {25, 126}}, // spark
    {{73, 30}, {25, 78}},   // debris
    {{6, 11}, {11, 6}},     // cleared bullet
};

#define FRAG_SPARK 0
#define FRAG_DEBRIS 1
#define FRAG_CLEAR 2

#define SHIP_SPARKS 48
#define SHIP_DEBRIS 32

// 1/256 pixel to layer pixels; the same rule as every other object.
static void toPixel(Vector *out, Vector *in)
{
    out->x = pixelX(in->x);
    out->y = pixelY(in->y);
}

void initFrags(void)
{
    for (int i = 0; i < FRAG_MAX; i++)
        frag[i].cnt = 0;
}

// p and v are already in pixels. A full pool drops the fragment.
void addFrag(Vector *p, Vector *v, int type, int size)
{
    Frag *f = NULL;
    for (int i = 0; i < FRAG_MAX; i++) {
        if (frag[i].cnt <= 0) {
            f = &frag[i];
            break;
        }
    }
    if (!f)
        return;
    f->pos = *p;
    f->vel = *v;
    switch (type) {
    case FRAG_SPARK:
        f->width = (gameRand() % 10 + 5) / 2;
        f->height = (gameRand() % 10 + 5) / 2;
        f->cnt = gameRand() % 8 + 4;
        break;
    case FRAG_DEBRIS:
        // The random part is taken modulo 3 * size; keep it away from zero.
        if (size < 1)
            size = 1;
        f->width = (size * 5 + gameRand() % (size * 3)) / 2;
        f->height = (size * 5 + gameRand() % (size * 3)) / 2;
        f->cnt = gameRand() % 12 + 12;
        break;
    default:
        f->width = f->height = 2;
        f->cnt = gameRand() % 4 + 10;
        type = FRAG_CLEAR;
        break;
    }
    f->type = type;
}

// The sparks go first; the debris takes whatever room is left in the pool.
void addShipFrag(Vector *pos)
{
    Vector p, v;
    toPixel(&p, pos);
    for (int i = 0; i < SHIP_SPARKS; i++) {
        v.x = gameRand() % 48 - 24;
        v.y = gameRand() % 48 - 24;
        addFrag(&p, &v, FRAG_SPARK, 0);
    }
    for (int i = 0; i < SHIP_DEBRIS; i++) {
        v.x = gameRand() % 8 - 4;
        v.y = gameRand() % 8 - 4;
        addFrag(&p, &v, FRAG_DEBRIS, gameRand() % 6 + 1);
    }
}

// Bigger foes burst into more and larger pieces. The bound of each loop is
// drawn afresh before every fragment, so the counts lean to the low end.
void addEnemyFrag(Vector *pos, int vx, int vy, int c)
{
    Vector p, v;
    int e = c * 2 + 1;
    int mx = pixelX(vx), my = pixelY(vy);
    toPixel(&p, pos);
    for (int i = 0; i < gameRand() % (e * 2) + e; i++) {
        v.x = gameRand() % 32 - 16;
        v.y = gameRand() % 32 - 16;
        addFrag(&p, &v, FRAG_SPARK, 0);
    }
    for (int i = 0; i < gameRand() % e + e * 2; i++) {
        v.x = mx + gameRand() % 6 - 3;
        v.y = my + gameRand() % 6 - 3;
        addFrag(&p, &v, FRAG_DEBRIS, c * 2 + 3);
    }
}

// A shot that hits throws one spark back up the way it came.
void addShotFrag(Vector *pos)
{
    Vector p, v = {-2, -18};
    toPixel(&p, pos);
    addFrag(&p, &v, FRAG_SPARK, 0);
}

// A cleared bullet leaves a dot that keeps the bullet's course.
void addClearFrag(Vector *pos, Vector *vel)
{
    Vector p, v;
    toPixel(&p, pos);
    toPixel(&v, vel);
    addFrag(&p, &v, FRAG_CLEAR, 0);
}

void moveFrags(void)
{
    for (int i = 0; i < FRAG_MAX; i++) {
        Frag *f = &frag[i];
        if (f->cnt <= 0)
            continue;
        f->pos.x += f->vel.x;
        f->pos.y += f->vel.y;
        f->cnt--;
    }
}

void drawFrags(void)
{
    for (int i = 0; i < FRAG_MAX; i++) {
        Frag *f = &frag[i];
        if (f->cnt <= 0)
            continue;
        const unsigned char *c = fragColor[f->type][f->cnt & 1];
        drawBox(f->pos.x, f->pos.y, f->width, f->height, c[0], c[1], l2buf);
    }
}
