// The pool of enemies and bullets. Every enemy, boss emitter and active
// bullet carries a FoeCommand that steers it; moveFoes runs them, moves the
// records, tests shots against enemies and bullets against the ship, and
// slows the game down when the field gets crowded.
#include "play/foe.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>

#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlrunner.h>

#include "play/barragemanager.h"
#include "play/bonus.h"
#include "base/defs.h"
#include "base/degutil.h"
#include "platform/draw.h"
#include "play/foecommand.h"
#include "play/frag.h"
#include "play/patterncheck.h"
#include "state/score.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "play/shot.h"
#include "platform/soundmanager.h"

struct foe foe[FOE_MAX];

// By size class: small, middle, large, boss.
static const int foeSize[FOE_TYPE_NUM] = {15, 20, 28, 48};
// Three quarters of the box, in 1/256 pixel: the reach of a shot.
static int foeScanSize[FOE_TYPE_NUM] = {15 * 192, 20 * 192, 28 * 192, 48 * 192};
static const int enemyScore[FOE_TYPE_NUM] = {500, 1000, 5000, 50000};
const unsigned char foeColor[FOE_TYPE_NUM][2] = {{63, 153}, {31, 121}, {95, 185}, {5, 12}};
// By bullet generation mod 3.
static const unsigned char bulletColor[3][2] = {{223, 31}, {255, 63}, {191, 95}};

int enNum[FOE_TYPE_NUM];
int foeLoad;
// The scripts' clock: steps the pool has moved. It stands still while the
// foes do (pause, stage clear), so a pause never lets a wait elapse.
int foeTurn;

#define SHOT_REACH_Y 1536 // six pixels of shot length
#define SHIP_HIT_DIST2 262144.0f
#define BONUS_RADIUS 7200
#define HIT_COLOR 47

// ---------------------------------------------------------------------------
// Faulty patterns. A script error must not end the game: the runner that met
// it is dropped and the pattern is named once on standard error.

#define REPORTED_MAX 64

static BulletMLParser *reported[REPORTED_MAX];
static int reportedNum;

static void reportPattern(BulletMLParser *p, const char *what)
{
    int i;
    for (i = 0; i < reportedNum; i++)
        if (reported[i] == p)
            return;
    if (reportedNum < REPORTED_MAX)
        reported[reportedNum++] = p;
    const char *name = barrageName(p);
    if (name)
        fprintf(stderr, "BulletML pattern dropped: %s: %s\n", name, what);
    else
        fprintf(stderr, "BulletML pattern dropped: %s\n", what);
}

// A runner for a parser, or null when the library refuses it.
static FoeCommand *startRunner(BulletMLParser *p, struct foe *f)
{
    if (!p)
        return NULL;
    try {
        return new FoeCommand(p, f);
    } catch (std::exception &e) {
        reportPattern(p, e.what());
    }
    return NULL;
}

// ---------------------------------------------------------------------------
// Allocation

// A free record still holding a runner is the one whose runner is running
// right now after a vanish; it must not be handed out before moveFoes has
// deleted that runner. The first free record is handed out. The records
// below freeFrom are all in use: every place that frees one lowers it, so
// the search starts there instead of at the pool's first record.
static int freeFrom;

static void markFree(const struct foe *f)
{
    int i = (int)(f - foe);
    if (i < freeFrom)
        freeFrom = i;
}

static struct foe *takeFoe(void)
{
    int i;
    for (i = freeFrom; i < FOE_MAX; i++)
        if (foe[i].kind == NOT_EXIST && !foe[i].runner) {
            freeFrom = i;
            return &foe[i];
        }
    freeFrom = FOE_MAX;
    return NULL;
}

static void placeFoe(struct foe *f, Vector *p, double rank, int dir, int speed, int kind)
{
    foePoolChanged();
    f->pos = *p;
    f->tail = *p;
    f->origin = *p;
    f->vel.x = f->vel.y = 0;
    f->accel.x = f->accel.y = 0;
    f->dir = dir & 1023;
    f->speed = speed;
    f->rank = rank;
    f->kind = kind;
    f->cnt = 0;
    f->runner = NULL;
}

static void releaseFoe(struct foe *f)
{
    foePoolChanged();
    if (f->kind == KIND_ENEMY)
        enNum[f->type]--;
    f->kind = NOT_EXIST;
    if (f->runner) {
        delete f->runner;
        f->runner = NULL;
    }
    markFree(f);
}

void initFoes(void)
{
    int i;
    for (i = 0; i < FOE_MAX; i++)
        releaseFoe(&foe[i]);
    for (i = 0; i < FOE_TYPE_NUM; i++)
        enNum[i] = 0;
}

// A record driven by a pattern from the library: an enemy or a boss emitter.
static struct foe *addScripted(int x, int y, double rank, int dir, int speed, int kind, int type,
                               int shield, BulletMLParser *script)
{
    struct foe *f = takeFoe();
    Vector p = {x, y};
    if (!f)
        return NULL;
    placeFoe(f, &p, rank, dir, speed, kind);
    f->type = type;
    f->shield = shield;
    f->generation = 0;
    f->wasHit = 0;
    f->script = script;
    if (kind == KIND_ENEMY)
        enNum[type]++;
    f->runner = startRunner(script, f);
    return f;
}

struct foe *addFoe(int x, int y, double rank, int dir, int speed, int type, int shield,
                   BulletMLParser *script)
{
    struct foe *f = addScripted(x, y, rank, dir, speed, KIND_ENEMY, type, shield, script);
    if (f && !f->runner && script && type != BOSS_TYPE) {
        releaseFoe(f);
        return NULL;
    }
    return f;
}

struct foe *addFoeBossActiveBullet(int x, int y, double rank, int dir, int speed, BulletMLParser *script)
{
    return addScripted(x, y, rank, dir, speed, KIND_BOSS_ACTIVE_BULLET, BOSS_TYPE, 0, script);
}

// The runner takes the state over; with no record free nobody would, so it
// is released here.
void addFoeActiveBullet(Vector *pos, double rank, int dir, int speed, int generation,
                        BulletMLState *state)
{
    struct foe *f = takeFoe();
    if (!f) {
        delete state;
        return;
    }
    placeFoe(f, pos, rank, dir, speed, KIND_ACTIVE_BULLET);
    f->type = 0;
    f->generation = generation;
    f->script = state->getBulletML();
    try {
        f->runner = new FoeCommand(state, f);
    } catch (std::exception &e) {
        reportPattern(f->script, e.what());
        f->runner = NULL;
        releaseFoe(f);
    }
}

void addFoeNormalBullet(Vector *pos, double rank, int dir, int speed, int generation)
{
    struct foe *f = takeFoe();
    if (!f)
        return;
    placeFoe(f, pos, rank, dir, speed, KIND_NORMAL_BULLET);
    f->type = 0;
    f->generation = generation;
}

// Called from inside the record's own run: the runner is deleted by
// moveFoes once run returns. The boss and its emitters never vanish.
void removeFoe(struct foe *f)
{
    foePoolChanged();
    if (f->type == BOSS_TYPE)
        return;
    if (f->kind == KIND_ENEMY)
        enNum[f->type]--;
    f->kind = NOT_EXIST;
    markFree(f);
}

// ---------------------------------------------------------------------------
// One step

// Drops the runner of a record whose pattern failed: the boss stays, so the
// stage can still be cleared, anything else goes. Returns 0 when the record
// is gone.
long droppedRunners;
char droppedWhy[128];

static int dropRunner(struct foe *f, const char *what)
{
    droppedRunners++;
    snprintf(droppedWhy, sizeof(droppedWhy), "%s", what);
    reportPattern(f->runner->getParser(), what);
    delete f->runner;
    f->runner = NULL;
    if (f->type == BOSS_TYPE)
        return 1;
    releaseFoe(f);
    return 0;
}

// Runs the record's script once. Returns 0 when the record is gone.
static int runFoe(struct foe *f)
{
    try {
        // The boss's patterns loop: an ended one starts again.
        if (f->type == BOSS_TYPE && f->runner->isEnd()) {
            delete f->runner;
            f->runner = NULL;
            f->runner = new FoeCommand(f->script, f);
        }
        f->runner->run();
    } catch (std::exception &e) {
        return dropRunner(f, e.what());
    }
    if (f->runner->isOverrun() && f->kind != NOT_EXIST)
        return dropRunner(f, "more than " STEP_COMMAND_MAX_TEXT " commands in one step");
    if (f->kind == NOT_EXIST) {
        delete f->runner;
        f->runner = NULL;
        markFree(f);
        return 0;
    }
    return 1;
}

static void moveFoe(struct foe *f)
{
    int s;
    f->vel.x = f->accel.x + ((f->speed * sctbl[f->dir]) >> 8);
    f->vel.y = f->accel.y - ((f->speed * sctbl[f->dir + 256]) >> 8);
    f->pos.x += f->vel.x;
    f->pos.y += f->vel.y;
    // The streak grows from one to four steps of movement.
    s = f->cnt < 4 ? 1 : f->cnt < 8 ? 2 : 4;
    f->tail.x = f->pos.x - f->vel.x * s;
    f->tail.y = f->pos.y - f->vel.y * s;
    f->cnt++;
}

static void destroyFoe(struct foe *e)
{
    int i, r = BONUS_RADIUS * (e->type + 1);
    Vector v = e->vel;

    addScore(enemyScore[e->type]);
    for (i = 0; i < FOE_MAX; i++) {
        struct foe *k = &foe[i];
        if (k->kind != KIND_ACTIVE_BULLET && k->kind != KIND_NORMAL_BULLET)
            continue;
        if (vctDist(&e->pos, &k->pos) < r) {
            addBonus(&k->pos, &k->vel);
            releaseFoe(k);
        }
    }
    addEnemyFrag(&e->pos, v.x, v.y, e->type);
    if (e->type == BOSS_TYPE) {
        bossDestroyed();
        playChunk(SND_BOSS_DESTROYED);
    } else {
        playChunk(SND_FOE_DESTROYED);
    }
    if (e->kind != NOT_EXIST)
        releaseFoe(e);
}

static void hitByShots(struct foe *f)
{
    int j, s = foeScanSize[f->type];
    f->wasHit = 0;
    for (j = 0; j < SHOT_MAX; j++) {
        if (shot[j].cnt == NOT_EXIST)
            continue;
        if (abs(f->pos.x - shot[j].pos.x) >= s || abs(f->pos.y - shot[j].pos.y) >= s + SHOT_REACH_Y)
            continue;
        f->shield--;
        shot[j].cnt = NOT_EXIST;
        f->wasHit = 1;
        addShotFrag(&shot[j].pos);
        if (f->shield > 0) {
            playChunk(SND_HIT);
            continue;
        }
        destroyFoe(f);
        return;
    }
}

// True when the streak is so far from the ship that the float test below
// cannot find a hit: the ship lies outside the streak's bounding box grown
// by four pixels and an eighth of its length. A hit needs the ship within
// two pixels of a point of the streak (the projection, which the float
// rounding can move by a few hundredths of the length); the rest of the
// margin covers the float rounding of the distance, which stays under
// half a pixel while the ship is less than 512 pixels from the tail.
#define REJECT_REACH 1024
#define REJECT_NEAR (1 << 17)

static int farFromShip(const struct foe *b)
{
    int x0 = b->tail.x, x1 = b->pos.x, y0 = b->tail.y, y1 = b->pos.y;
    int wx = ship.pos.x - x0, wy = ship.pos.y - y0;
    if (wx >= REJECT_NEAR || wx <= -REJECT_NEAR || wy >= REJECT_NEAR || wy <= -REJECT_NEAR)
        return 0;
    if (x0 > x1) {
        x0 = b->pos.x;
        x1 = b->tail.x;
    }
    if (y0 > y1) {
        y0 = b->pos.y;
        y1 = b->tail.y;
    }
    int len = x1 - x0 > y1 - y0 ? x1 - x0 : y1 - y0;
    int reach = REJECT_REACH + (len >> 3);
    return ship.pos.x < x0 - reach || ship.pos.x > x1 + reach || ship.pos.y < y0 - reach ||
           ship.pos.y > y1 + reach;
}

// The streak from tail to pos against the ship's centre.
static void hitShip(struct foe *b)
{
    Vector seg = b->pos, w = ship.pos;
    float ll, dot, t, d2;

    if (farFromShip(b))
        return;
    vctSub(&seg, &b->tail);
    ll = vctInnerProduct(&seg, &seg);
    if (!(ll > 1.0f))
        return;
    vctSub(&w, &b->tail);
    dot = vctInnerProduct(&seg, &w);
    t = dot / ll;
    if (!(t > 0.0f && t < 1.0f))
        return;
    d2 = vctInnerProduct(&w, &w) - (dot * dot) / ll;
    if (d2 >= 0.0f && d2 < SHIP_HIT_DIST2 && destroyShip())
        clearFoesZako(); // a ship lost, the game goes on: the small foes' bullets go
}

// Only destroying the boss ends its scene, so a boss its pattern drives out
// of the field is held at the edge instead of being lost with the stage.
static void holdInField(struct foe *f)
{
    f->pos.x = f->pos.x < 0 ? 0 : f->pos.x > FIELD_MAX_X ? FIELD_MAX_X : f->pos.x;
    f->pos.y = f->pos.y < 0 ? 0 : f->pos.y > FIELD_MAX_Y ? FIELD_MAX_Y : f->pos.y;
    f->tail = f->pos;
}

void moveFoes(void)
{
    int i, count = 0;
    foePoolChanged();
    for (i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        if (f->kind == NOT_EXIST)
            continue;
        if (f->runner && !runFoe(f))
            continue;
        moveFoe(f);
        if (f->kind == KIND_ENEMY)
            hitByShots(f);
        else
            hitShip(f);
        if (f->tail.x < 0 || f->tail.x > FIELD_MAX_X || f->tail.y < 0 || f->tail.y > FIELD_MAX_Y) {
            if (f->kind == KIND_ENEMY && f->type == BOSS_TYPE) {
                holdInField(f);
                count++;
            } else if (f->kind != NOT_EXIST) {
                releaseFoe(f);
            }
        } else {
            count++;
        }
    }
    foeLoad = count;
    foeTurn++;
}

void clearFoes(void)
{
    int i;
    for (i = 0; i < FOE_MAX; i++) {
        if (foe[i].kind == NOT_EXIST)
            continue;
        addClearFrag(&foe[i].pos, &foe[i].vel);
        releaseFoe(&foe[i]);
    }
}

int liveFoes(void)
{
    int n = 0;
    for (int i = 0; i < FOE_MAX; i++)
        n += foe[i].kind != NOT_EXIST;
    return n;
}

// Everything but the boss and its emitters.
void clearFoesZako(void)
{
    int i;
    for (i = 0; i < FOE_MAX; i++) {
        if (foe[i].kind == NOT_EXIST || foe[i].type == BOSS_TYPE ||
            foe[i].kind == KIND_BOSS_ACTIVE_BULLET)
            continue;
        addClearFrag(&foe[i].pos, &foe[i].vel);
        releaseFoe(&foe[i]);
    }
}

// ---------------------------------------------------------------------------
// Drawing

// Boxes that grow in over 16 steps, flash when hit and carry a turning ring
// of small boxes, one per hit left.
void drawFoes(void)
{
    int i, k;
    for (i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        if (f->kind != KIND_ENEMY)
            continue;
        int t = f->type;
        int px = pixelX(f->pos.x), py = pixelY(f->pos.y);
        int size = f->cnt < 16 ? (f->cnt * foeSize[t]) >> 4 : foeSize[t];
        unsigned char c1 = f->wasHit ? HIT_COLOR : foeColor[t][0];
        unsigned char c2 = foeColor[t][1];
        drawBox(px, py, size, size, c1, c2, l1buf);
        if (f->shield < 1)
            continue;
        int o = size / 3;
        int step = 16384 / f->shield;
        for (k = 0; k < f->shield; k++) {
            int a = ((f->cnt * 128 + k * step) >> 4) & 1023;
            drawBox(px + ((o * sctbl[a]) >> 7), py + ((o * sctbl[a + 256]) >> 7), o, o, c1, c2, l1buf);
        }
    }
}

// Wakes and bullets are segments drawn in pool order, later over earlier.
// Bullets fired together often draw the very same segment: the same ends
// and the same colour, in records next to each other. Of each such run
// only the last in pool order is drawn; it writes the same pixels in the
// same colour after the others, so the picture is the one drawing them all
// would give. The pool is read last record first, each segment kept
// unless it is the one kept just before, and the kept ones are drawn from
// the end.
//
// The segments go from the bullet's pixel (x1, y1) to the other end's. The
// wakes are drawn first in a frame: reading the pool for them also lays
// out the bands, which drawBullets takes while the pool is unchanged.
static Segment wake[FOE_MAX], band[FOE_MAX];
static int bandNum = -1; // -1: not laid out since the pool last changed

void foePoolChanged(void)
{
    bandNum = -1;
}

// Keeps segment n of a list unless it is the same as the one kept before;
// returns the new count.
static inline int keepSegment(const Segment *list, int n)
{
    const Segment *s = &list[n], *o = s - 1;
    if (n > 0 && o->x1 == s->x1 && o->y1 == s->y1 && o->x2 == s->x2 && o->y2 == s->y2 &&
        o->color == s->color)
        return n;
    return n + 1;
}

static inline int addBand(int n, const struct foe *f, int x, int y)
{
    Segment *s = &band[n];
    s->x1 = x;
    s->y1 = y;
    s->x2 = pixelX(f->tail.x);
    s->y2 = pixelY(f->tail.y);
    s->color = f->generation % 3;
    return keepSegment(band, n);
}

// A fading line from each young bullet back to where it was fired.
void drawBulletsWake(void)
{
    int n = 0, nb = 0;
    for (const struct foe *f = foe + FOE_MAX; f-- > foe;) {
        if (f->kind == NOT_EXIST || f->kind == KIND_ENEMY)
            continue;
        int x = pixelX(f->pos.x), y = pixelY(f->pos.y);
        nb = addBand(nb, f, x, y);
        if (f->cnt >= 64)
            continue;
        Segment *s = &wake[n];
        s->x1 = x;
        s->y1 = y;
        s->x2 = pixelX(f->origin.x);
        s->y2 = pixelY(f->origin.y);
        s->color = 13 - f->cnt / 5;
        n = keepSegment(wake, n);
    }
    drawLines(wake, n, l1buf);
    bandNum = nb;
}

// Each bullet as a band along its streak, coloured by its generation.
void drawBullets(void)
{
    int n = bandNum;
    if (n < 0) {
        n = 0;
        for (const struct foe *f = foe + FOE_MAX; f-- > foe;)
            if (f->kind != NOT_EXIST && f->kind != KIND_ENEMY)
                n = addBand(n, f, pixelX(f->pos.x), pixelY(f->pos.y));
    }
    drawBands(band, n, bulletColor);
    bandNum = -1;
}
