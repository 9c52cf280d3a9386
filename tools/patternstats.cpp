// Design rules and a likeness measure for the patterns. Every trial runs one
// pattern alone on the game's foe pool with the ship standing still, the way
// vortuxe-check runs it, and watches the bullets:
//   aim     a small enemy must not fire an aimed bullet (within 4 degrees of
//           the ship's direction) from closer than 24 pixels;
//   wall    a row of bullets across the ship's row leaves a gap of 10 pixels
//           or more somewhere between the ship's edges of travel;
//   spots   the boss sweeps every spot of the lower field (a grid of 8-pixel
//           cells) within its trial, so no spot is safe for good;
//   rank    rank 0 still fires, and rank 1.0 fires at least a quarter more
//           bullets than rank 0, whose mean speed over their lives is at
//           least a tenth higher.
// The likeness of two patterns is the cosine of their bullet profiles: the
// direction x speed histogram of every live bullet every fourth step, at
// ranks 0, 0.5 and 1.0, each rank's part normalised.
#include "patternstats.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play/barragemanager.h"
#include "base/defs.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "base/rand.h"
#include "play/ship.h"
#include "play/shot.h"

#define DIR_BINS 16
#define SPEED_BINS 8
#define HIST_SIZE (DIR_BINS * SPEED_BINS)
#define RANK_TRIALS 3
#define PROFILE_SIZE (HIST_SIZE * RANK_TRIALS)

#define TRIAL_STEPS 3000
#define BOSS_STEPS 2400
#define AIM_SLACK 12 // 1024-step angles, about 4 degrees
#define AIM_NEAR (24 * 256)
#define STRIP_HALF (4 * 256)
#define GAP_MIN (10 * 256)
#define SHIP_LEFT 3072
#define SHIP_RIGHT 37888
#define HIT_D2 262144.0 // the game's ship test: 2 pixels squared
#define GRID_STEP (8 * 256)
#define GRID_X0 (16 * 256)
#define GRID_COLS 17 // 16 .. 144 pixels
#define GRID_Y0 (128 * 256)
#define GRID_ROWS 13 // 128 .. 224 pixels
#define SHIP_X 20480
#define SHIP_Y 49152

static const double RANK_OF[RANK_TRIALS] = {0.0, 0.5, 1.0};
static const int AIM_SHIP_X[] = {40 * 256, 80 * 256, 120 * 256};
static const double AIM_RANKS[] = {0.3, 1.0};

typedef struct {
    int fired, aimNear, blocked, blockedAt, unswept, unsweptX, unsweptY, samples;
    double speedSum;
    double hist[HIST_SIZE];
} Trial;

typedef struct {
    std::string name;
    int category;
    double profile[PROFILE_SIZE];
} Profile;

static int rulesOn, trialSeed = 1;
static double likeLimit;
static std::vector<Profile> profiles;
static int prevCnt0[FOE_MAX];
static unsigned char swept[GRID_ROWS][GRID_COLS];

void statsOptions(int rules, double likeMax, unsigned int seed)
{
    rulesOn = rules;
    likeLimit = likeMax;
    trialSeed = (int)seed;
}

void startEmptyField(unsigned int seed)
{
    gameSrand(seed);
    status = TITLE;
    tick = 0;
    initFoes();
    initShots();
    initShip();
}

static int isBullet(const struct foe *f)
{
    return f->kind == KIND_ACTIVE_BULLET || f->kind == KIND_NORMAL_BULLET;
}

// A bullet is new in the step it is added; one added below its firer's index
// has not moved yet (cnt 0) and must not be counted again at cnt 1.
static int isNew(int i)
{
    const struct foe *f = &foe[i];
    int fresh = isBullet(f) && (f->cnt == 0 || (f->cnt == 1 && !prevCnt0[i]));
    prevCnt0[i] = isBullet(f) && f->cnt == 0;
    return fresh;
}

// Files the bullet's current motion; returns its speed in BulletML units.
static double addToHistogram(double *hist, const struct foe *f)
{
    if (f->cnt < 1)
        return -1;
    double v = sqrt((double)f->vel.x * f->vel.x + (double)f->vel.y * f->vel.y) / 256.0;
    int sb = v < 0.75   ? 0
             : v < 1.5  ? 1
             : v < 2.25 ? 2
             : v < 3.0  ? 3
             : v < 4.0  ? 4
             : v < 5.5  ? 5
             : v < 8    ? 6
                        : 7;
    int db = v < 0.05 ? 0 : ((getDeg(f->vel.x, f->vel.y) + 32) & 1023) * DIR_BINS / 1024;
    hist[sb * DIR_BINS + db] += 1.0;
    return v / 3.125;
}

// Widest free stretch of the ship's row, from edge to edge of its travel.
static int rowGap(const std::vector<int> &xs)
{
    int last = SHIP_LEFT, gap = 0;
    for (int x : xs) {
        if (x < SHIP_LEFT || x > SHIP_RIGHT)
            continue;
        gap = std::max(gap, x - last);
        last = x;
    }
    return std::max(gap, SHIP_RIGHT - last);
}

static void sweepGrid(const struct foe *f)
{
    double sx = f->pos.x - f->tail.x, sy = f->pos.y - f->tail.y, ll = sx * sx + sy * sy;
    if (ll <= 1.0)
        return;
    int lx = std::min(f->pos.x, f->tail.x) - 512, hx = std::max(f->pos.x, f->tail.x) + 512;
    int ly = std::min(f->pos.y, f->tail.y) - 512, hy = std::max(f->pos.y, f->tail.y) + 512;
    int c0 = std::max(0, (lx - GRID_X0 + GRID_STEP - 1) / GRID_STEP);
    int c1 = std::min(GRID_COLS - 1, (hx - GRID_X0) / GRID_STEP);
    int r0 = std::max(0, (ly - GRID_Y0 + GRID_STEP - 1) / GRID_STEP);
    int r1 = std::min(GRID_ROWS - 1, (hy - GRID_Y0) / GRID_STEP);
    if (hx < GRID_X0 || hy < GRID_Y0)
        return;
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            double wx = GRID_X0 + c * GRID_STEP - f->tail.x, wy = GRID_Y0 + r * GRID_STEP - f->tail.y;
            double dot = sx * wx + sy * wy, t = dot / ll;
            if (t <= 0 || t >= 1)
                continue;
            double d2 = wx * wx + wy * wy - dot * dot / ll;
            if (d2 >= 0 && d2 < HIT_D2)
                swept[r][c] = 1;
        }
}

// One trial: the pattern as an enemy of its category with the ship standing
// at (sx, sy); the grid of swept spots only for the boss.
static Trial runTrial(BulletMLParser *p, int category, double rank, int sx, int sy)
{
    Trial t;
    memset(&t, 0, sizeof(t));
    t.aimNear = -1;
    t.blockedAt = -1;
    int boss = category == BARRAGE_BOSS;
    startEmptyField(trialSeed);
    ship.pos.x = sx;
    ship.pos.y = sy;
    memset(prevCnt0, 0, sizeof(prevCnt0));
    memset(swept, 0, sizeof(swept));
    // Small and middle run as their category; a boss pattern as the boss.
    struct foe *e = boss ? addFoe(BOSS_X, BOSS_Y, rank, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, p)
                         : addFoe(BOSS_X, 11264, rank, HEADING_DOWN, 0, category, shield[category], p);
    if (!e)
        return t;
    int steps = boss ? BOSS_STEPS : TRIAL_STEPS;
    std::vector<int> row;
    for (int s = 1; s <= steps; s++) {
        moveFoes();
        tick++;
        int live = 0;
        row.clear();
        for (int i = 0; i < FOE_MAX; i++) {
            struct foe *f = &foe[i];
            int fresh = isNew(i);
            if (f->kind == NOT_EXIST)
                continue;
            live++;
            if (f->kind == KIND_ENEMY)
                continue;
            if (fresh) {
                t.fired++;
                int off = (f->dir - getPlayerDeg(f->origin.x, f->origin.y)) & 1023;
                if (off <= AIM_SLACK || off >= 1024 - AIM_SLACK) {
                    int d = (int)sqrt((double)(f->origin.x - sx) * (f->origin.x - sx) +
                                      (double)(f->origin.y - sy) * (f->origin.y - sy));
                    if (t.aimNear < 0 || d < t.aimNear)
                        t.aimNear = d;
                }
            }
            double v;
            if ((s & 3) == 0 && isBullet(f) && (v = addToHistogram(t.hist, f)) >= 0) {
                t.speedSum += v;
                t.samples++;
            }
            if (f->pos.y >= sy - STRIP_HALF && f->pos.y <= sy + STRIP_HALF)
                row.push_back(f->pos.x);
            if (boss)
                sweepGrid(f);
        }
        if (row.size() >= 4) {
            std::sort(row.begin(), row.end());
            if (rowGap(row) < GAP_MIN) {
                if (t.blockedAt < 0)
                    t.blockedAt = s;
                t.blocked++;
            }
        }
        if (!boss && e->kind != KIND_ENEMY && live == 0)
            break;
    }
    if (boss)
        for (int r = GRID_ROWS - 1; r >= 0; r--)
            for (int c = 0; c < GRID_COLS; c++)
                if (!swept[r][c]) {
                    if (!t.unswept) {
                        t.unsweptX = (GRID_X0 + c * GRID_STEP) / 256;
                        t.unsweptY = (GRID_Y0 + r * GRID_STEP) / 256;
                    }
                    t.unswept++;
                }
    initFoes();
    return t;
}

static void normalise(double *v, int n)
{
    double s = 0;
    for (int i = 0; i < n; i++)
        s += v[i] * v[i];
    if (s > 0)
        for (int i = 0; i < n; i++)
            v[i] /= sqrt(s);
}

static double likeness(const Profile &a, const Profile &b)
{
    double s = 0, na = 0, nb = 0;
    for (int i = 0; i < PROFILE_SIZE; i++) {
        s += a.profile[i] * b.profile[i];
        na += a.profile[i] * a.profile[i];
        nb += b.profile[i] * b.profile[i];
    }
    return na > 0 && nb > 0 ? s / sqrt(na * nb) : 0.0;
}

int statsPattern(BulletMLParser *p, int category, const char *shown)
{
    if (!rulesOn && likeLimit <= 0)
        return 0;
    Profile prof;
    prof.name = shown;
    prof.category = category;
    Trial rt[RANK_TRIALS];
    for (int k = 0; k < RANK_TRIALS; k++) {
        rt[k] = runTrial(p, category, RANK_OF[k], SHIP_X, SHIP_Y);
        normalise(rt[k].hist, HIST_SIZE);
        memcpy(prof.profile + k * HIST_SIZE, rt[k].hist, sizeof(rt[k].hist));
    }
    profiles.push_back(prof);
    if (!rulesOn)
        return 0;

    std::string why;
    char buf[160];
    double sp[RANK_TRIALS];
    for (int k = 0; k < RANK_TRIALS; k++)
        sp[k] = rt[k].samples ? rt[k].speedSum / rt[k].samples : 0.0;
    if (rt[0].fired == 0)
        why += "; fires nothing at rank 0";
    else if (rt[2].fired < rt[0].fired * 1.25)
        why += "; rank 1.0 fires hardly more than rank 0";
    if (rt[0].fired && sp[2] < sp[0] * 1.1)
        why += "; rank 1.0 is hardly faster than rank 0";

    int aimNear = -1, blocked = 0, blockedAt = -1, unswept = 0, ux = 0, uy = 0;
    auto note = [&](const Trial &t) {
        if (t.aimNear >= 0 && (aimNear < 0 || t.aimNear < aimNear))
            aimNear = t.aimNear;
        if (t.blocked && !blocked)
            blockedAt = t.blockedAt;
        blocked += t.blocked;
    };
    for (int k = 0; k < RANK_TRIALS; k++)
        note(rt[k]);
    if (category == 0)
        for (int x : AIM_SHIP_X)
            for (double r : AIM_RANKS)
                note(runTrial(p, category, r, x, SHIP_Y));
    if (category == 0 && aimNear >= 0 && aimNear < AIM_NEAR) {
        snprintf(buf, sizeof(buf), "; aims at the ship from %d px", aimNear / 256);
        why += buf;
    }
    if (blocked) {
        snprintf(buf, sizeof(buf), "; a wall with no way through at step %d", blockedAt);
        why += buf;
    }
    if (category == 2) {
        unswept = rt[2].unswept;
        ux = rt[2].unsweptX;
        uy = rt[2].unsweptY;
        if (unswept) {
            snprintf(buf, sizeof(buf),
                     "; %d spots of the lower field are never swept at rank 1.0 (one at %d,%d)", unswept,
                     ux, uy);
            why += buf;
        }
    }
    char aim[16];
    if (aimNear >= 0)
        snprintf(aim, sizeof(aim), "%dpx", aimNear / 256);
    else
        snprintf(aim, sizeof(aim), "-");
    printf("%-32s %-6s %-4s %-4s fired %d/%d/%d speed %.2f/%.2f/%.2f aim %s%s%s\n", shown, "rules",
           "0-1", why.empty() ? "ok" : "FAIL", rt[0].fired, rt[1].fired, rt[2].fired, sp[0], sp[1],
           sp[2], aim, why.empty() ? "" : "  -- ", why.empty() ? "" : why.c_str() + 2);
    return why.empty() ? 0 : 1;
}

int statsLikeness(void)
{
    if (likeLimit <= 0)
        return 0;
    int problems = 0;
    for (int c = 0; c < 3; c++) {
        std::vector<const Profile *> ps;
        for (const Profile &p : profiles)
            if (p.category == c)
                ps.push_back(&p);
        if (ps.size() < 2)
            continue;
        double sum = 0, top = -1;
        int pairs = 0;
        printf("likeness of the %s patterns (nearest neighbour of each):\n", c == 0   ? "zako"
                                                                             : c == 1 ? "middle"
                                                                                      : "boss");
        for (size_t i = 0; i < ps.size(); i++) {
            double best = -1;
            size_t bj = 0;
            for (size_t j = 0; j < ps.size(); j++) {
                if (j == i)
                    continue;
                double l = likeness(*ps[i], *ps[j]);
                if (j > i) {
                    sum += l;
                    pairs++;
                    problems += l > likeLimit;
                }
                if (l > best) {
                    best = l;
                    bj = j;
                }
            }
            top = std::max(top, best);
            int fail = best > likeLimit;
            printf("  %-32s %.3f %-32s %s\n", ps[i]->name.c_str(), best, ps[bj]->name.c_str(),
                   fail ? "FAIL  -- too alike" : "");
        }
        printf("  %zu patterns, mean likeness %.3f, highest %.3f (limit %.2f)\n", ps.size(), sum / pairs,
               top, likeLimit);
    }
    return problems;
}
