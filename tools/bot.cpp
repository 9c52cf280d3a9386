// vortuxe-bot: a dodging autopilot that plays one menu cell headless, on the
// game's real start-up and main loop (the virtual clock of vortuxe-sim), and
// reports what the cell cost it. It sees the field a few steps late, as a
// person does, and extrapolates what it saw; bullets fired within that delay
// are invisible to it. Three pilots of different design: "search" tries move
// sequences against a hit test, "field" steps down a potential field,
// "nearest" only keeps away from the one bullet nearest to it. With
// --pattern it plays one pattern alone instead of a stage, to measure it.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "play/foe.h"
#include "platform/input.h"
#include "state/replay.h"
#include "state/score.h"
#include "play/ship.h"
#include "virtualclock.h"
#include "flow/flow.h"
#include "loop/vortuxe.h"

static const char USAGE[] =
    "usage: vortuxe-bot --cell N [options]\n"
    "\n"
    "Plays menu cell N (0-9 the stages, 10-13 the endless modes) with a dodging\n"
    "autopilot on the game's own code, headless. Three pilots (--bot):\n"
    "  search  each step tries 9 moves (none and the eight directions) held for\n"
    "          2, 5, 9 or 14 steps, looks 14 steps ahead along the bullets' last\n"
    "          seen motion for a hit, and always fires; between safe moves it\n"
    "          prefers to stand low and under an enemy (the default)\n"
    "  field   each step takes the one move that lowers a potential most: every\n"
    "          bullet's predicted position over the next 8 steps pushes the ship\n"
    "          away, the walls push it in, the enemy above pulls it; it fires\n"
    "          only while an enemy is above it\n"
    "  nearest looks only at the bullet nearest to it and takes the move that\n"
    "          keeps farthest from it over the next 6 steps; with none within\n"
    "          40 pixels it drifts back low to the middle; it always fires\n"
    "\n"
    "options:\n"
    "  --cell N        the menu cell to play\n"
    "  --bot NAME      the pilot: search or field (default search)\n"
    "  --delay D       reaction delay in logic steps (default 0): the bot sees\n"
    "                  the bullets as they were D steps ago, extrapolated\n"
    "  --seed S        start of the virtual clock (default 0); it seeds the\n"
    "                  patterns' $rand and the endless modes' stage generator\n"
    "  --data DIR      data directory (default: data/ beside this program)\n"
    "  --max-scene N   stop an endless game once it reaches scene N (default 40)\n"
    "  --max-steps N   stop any game after N logic steps (default 60000)\n"
    "  --deaths        print one line per ship lost\n"
    "  --play-on       in a stage, hand the ship a spare whenever its last one\n"
    "                  is in play, so the stage is played to its end and its\n"
    "                  cost is not capped by the stock; the endless modes still\n"
    "                  end at game over\n"
    "  --scenes        print each scene's patterns as it starts: 'scene N' and\n"
    "                  CATEGORY/PATTERN@RANKxFREQUENCY for each\n"
    "  --record FILE   write the replay of the game to FILE\n"
    "  --budget L I    compose the stage from first budget L growing by I a\n"
    "                  scene instead of the cell's own (stages only)\n"
    "  --stage-seed S  compose the stage from seed S instead of the cell's own\n"
    "                  (stages only: the composition is then another draw)\n"
    "  --pattern P     play pattern P (CATEGORY/NAME, e.g. zako/needle-line)\n"
    "                  alone in an endless scene instead of a stage: small and\n"
    "                  middle enemies enter at their category's rate (small ones\n"
    "                  also at once when none is left), a boss-category pattern\n"
    "                  as a large enemy, or with --as-boss as a boss that cannot\n"
    "                  be destroyed; ships are spared as with --play-on and the\n"
    "                  run lasts --max-steps (default 7500 here)\n"
    "  --rank R        the pattern's rank with --pattern (default 1.0)\n"
    "  --as-boss       with --pattern: the pattern runs the boss\n"
    "  --from-title    start the game from the title menu, as a player does,\n"
    "                  and play it on to the title after its end (the kind of\n"
    "                  replay a score board accepts); --max-steps still cuts it\n"
    "  --help          this text\n"
    "\n"
    "The preference file is never written: the game runs on a private copy of\n"
    "the data folder made of links.\n"
    "\n"
    "Output, one line:\n"
    "  result cell C seed S delay D end CLEARED|GAMEOVER|LIMIT steps N scene N\n"
    "    lost N left N bullets MEAN peak N idle N extends N bot NAME spares N\n"
    "where lost counts ships lost, extends the ships won by points, spares the\n"
    "ships --play-on handed out (the game would have ended), bullets the\n"
    "mean of bullets on the field per step of play, idle the steps with no enemy\n"
    "on the field. With --deaths,\n"
    "before it: 'death STEP scene N near CATEGORY/PATTERN' naming the pattern\n"
    "that fired the bullet nearest to the ship when it was hit.\n"
    "With --pattern the line is instead:\n"
    "  arena PATTERN rank R role small|middle|large|boss bot NAME delay D seed S\n"
    "    steps N lost N\n";

#define HORIZON 14
#define DELAY_MAX 60
#define MOVE_NUM 9 // 0: stay, 1 + r: shipMv row r
#define SHIP_SPEED 1280
#define SHIP_MIN 3072
#define SHIP_MAX_X 37888
#define SHIP_MAX_Y 58368
#define HIT_R 768   // 3 pixels: the game's 2 and a pixel of margin
#define NEAR_R 2560 // bullets within 10 pixels cost a little
#define REACH (HORIZON * 5 * 256 + NEAR_R)
#define REST_Y (196 * 256) // where the bot likes to wait
#define PATTERN_IDS (BARRAGE_TYPE_NUM * BARRAGE_PATTERN_MAX)

static const int HOLDS[] = {2, 5, 9, 14};
#define HOLD_NUM ((int)(sizeof(HOLDS) / sizeof(HOLDS[0])))

// Keys for each move: the pad bits the game turns into the same shipMv row.
// NO_KEY is SDL's unknown key code, a slot of the key state nothing reads.
#define NO_KEY 0
static const int MOVE_KEYS[MOVE_NUM][2] = {
    {NO_KEY, NO_KEY},     {KEY_UP, NO_KEY},      {KEY_UP, KEY_RIGHT},
    {KEY_RIGHT, NO_KEY},  {KEY_DOWN, KEY_RIGHT}, {KEY_DOWN, NO_KEY},
    {KEY_DOWN, KEY_LEFT}, {KEY_LEFT, NO_KEY},    {KEY_UP, KEY_LEFT},
};

// What the bot saw of the bullets after one step.
typedef struct {
    int n;
    int x[FOE_MAX], y[FOE_MAX], vx[FOE_MAX], vy[FOE_MAX];
} Sight;

enum { PILOT_SEARCH, PILOT_FIELD, PILOT_NEAREST, PILOT_NUM };
static const char *PILOT_NAME[PILOT_NUM] = {"search", "field", "nearest"};

static Sight sight[DELAY_MAX + 1];
static Vector shipTrail[DELAY_MAX + 1]; // where the ship stood, by step
static int delay = 0;

// Pattern of every record, for the death report: enemies and emitters by
// their script, bullets by the record that stood where they were fired.
static int tagOf[FOE_MAX], prevTag[FOE_MAX], prevKind[FOE_MAX], prevCnt[FOE_MAX];
static Vector prevPos[FOE_MAX], prevVel[FOE_MAX];

static char tempDir[64];

static void die(const char *msg, const char *arg)
{
    fprintf(stderr, "vortuxe-bot: %s%s\n", msg, arg ? arg : "");
    exit(2);
}

// ---- a private data folder ---------------------------------------------------

static void removeTempDir(void)
{
    if (!tempDir[0])
        return;
    DIR *d = opendir(tempDir);
    if (d) {
        struct dirent *e;
        while ((e = readdir(d)) != NULL)
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                unlink((std::string(tempDir) + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(tempDir);
    tempDir[0] = '\0';
}

// Links every entry of the data folder except the preference file into a
// fresh folder, so whatever the game writes stays there.
static void makeTempData(const char *data)
{
    char real[4096];
    if (!realpath(data, real))
        die("cannot find the data folder ", data);
    snprintf(tempDir, sizeof(tempDir), "/tmp/vortuxe-bot.XXXXXX");
    if (!mkdtemp(tempDir))
        die("cannot make a temporary folder", NULL);
    atexit(removeTempDir);
    DIR *d = opendir(real);
    if (!d)
        die("cannot open the data folder ", real);
    struct dirent *e;
    while ((e = readdir(d)) != NULL) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") ||
            !strncmp(e->d_name, "vortuxe.prf", 11))
            continue;
        std::string from = std::string(real) + "/" + e->d_name;
        std::string to = std::string(tempDir) + "/" + e->d_name;
        if (symlink(from.c_str(), to.c_str()) < 0)
            die("cannot link ", to.c_str());
    }
    closedir(d);
    if (setDataDir(tempDir) < 0)
        die("temporary path too long", NULL);
}

// ---- pattern names -----------------------------------------------------------

static int patternId(BulletMLParser *p)
{
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++)
        for (int k = 0; k < barragePatternNum[c]; k++)
            if (barragePattern[c][k].parser == p)
                return c * BARRAGE_PATTERN_MAX + k;
    return -1;
}

// "zako/needle-line" from ".../zako/needle-line.xml".
static std::string patternName(int id)
{
    if (id < 0)
        return "?";
    int c = id / BARRAGE_PATTERN_MAX, k = id % BARRAGE_PATTERN_MAX;
    std::string f = barrageFile[c][k];
    size_t s = f.rfind('/');
    if (s != std::string::npos)
        f = f.substr(s + 1);
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".xml") == 0)
        f.resize(f.size() - 4);
    return std::string(BARRAGE_DIR_NAME[c]) + "/" + f;
}

static int isBullet(int kind)
{
    return kind == KIND_BOSS_ACTIVE_BULLET || kind == KIND_ACTIVE_BULLET || kind == KIND_NORMAL_BULLET;
}

// The tag of the record that stood at (x, y) before this step: the firer.
static int firerTag(Vector o)
{
    long best = -1;
    int tag = -1;
    for (int j = 0; j < FOE_MAX; j++) {
        if (prevKind[j] == NOT_EXIST || prevTag[j] < 0)
            continue;
        long dx = prevPos[j].x - o.x, dy = prevPos[j].y - o.y;
        long d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
            best = d;
            tag = prevTag[j];
            if (d == 0)
                break;
        }
    }
    return tag;
}

static void updateTags(void)
{
    Vector lastOrigin = {-1, -1};
    int lastTag = -1;
    for (int i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        if (f->kind == NOT_EXIST) {
            tagOf[i] = -1;
            continue;
        }
        int fresh = prevKind[i] == NOT_EXIST || f->cnt != prevCnt[i] + 1;
        if (!fresh)
            continue;
        if (f->kind == KIND_ENEMY || f->kind == KIND_BOSS_ACTIVE_BULLET) {
            tagOf[i] = patternId(f->script);
        } else {
            if (f->origin.x != lastOrigin.x || f->origin.y != lastOrigin.y) {
                lastOrigin = f->origin;
                lastTag = firerTag(f->origin);
            }
            tagOf[i] = lastTag;
        }
    }
}

static void rememberPool(void)
{
    for (int i = 0; i < FOE_MAX; i++) {
        prevKind[i] = foe[i].kind;
        prevCnt[i] = foe[i].cnt;
        prevPos[i] = foe[i].pos;
        prevVel[i] = foe[i].vel;
        prevTag[i] = tagOf[i];
    }
}

// Squared distance from p to the segment a-b, in 1/256 pixel.
static double segDist2(double px, double py, double ax, double ay, double bx, double by)
{
    double sx = bx - ax, sy = by - ay, wx = px - ax, wy = py - ay;
    double ll = sx * sx + sy * sy, t = 0;
    if (ll > 0) {
        t = (wx * sx + wy * sy) / ll;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
    }
    double dx = wx - t * sx, dy = wy - t * sy;
    return dx * dx + dy * dy;
}

// The bullet of the last step whose streak passed nearest to the ship.
static int killerTag(void)
{
    double best = -1;
    int tag = -1;
    for (int i = 0; i < FOE_MAX; i++) {
        if (!isBullet(prevKind[i]))
            continue;
        double hx = prevPos[i].x + prevVel[i].x, hy = prevPos[i].y + prevVel[i].y;
        double d = segDist2(ship.pos.x, ship.pos.y, prevPos[i].x - 3.0 * prevVel[i].x,
                            prevPos[i].y - 3.0 * prevVel[i].y, hx, hy);
        if (best < 0 || d < best) {
            best = d;
            tag = prevTag[i];
        }
    }
    return tag;
}

// ---- seeing and choosing -----------------------------------------------------

static void look(int t)
{
    shipTrail[t % (DELAY_MAX + 1)] = ship.pos;
    Sight *s = &sight[t % (DELAY_MAX + 1)];
    s->n = 0;
    for (int i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        if (!isBullet(f->kind))
            continue;
        s->x[s->n] = f->pos.x;
        s->y[s->n] = f->pos.y;
        s->vx[s->n] = f->vel.x;
        s->vy[s->n] = f->vel.y;
        s->n++;
    }
}

static void stepShip(int *x, int *y, int move)
{
    if (move == 0)
        return;
    *x += (shipMv[move - 1][0] * SHIP_SPEED) >> 8;
    *y += (shipMv[move - 1][1] * SHIP_SPEED) >> 8;
    *x = *x < SHIP_MIN ? SHIP_MIN : *x > SHIP_MAX_X ? SHIP_MAX_X : *x;
    *y = *y < SHIP_MIN ? SHIP_MIN : *y > SHIP_MAX_Y ? SHIP_MAX_Y : *y;
}

// The x of the enemy to stand under: the boss, else the enemy nearest
// sideways among those at least `above` higher than the ship; `none` if no
// enemy is that high.
static int enemyAboveX(int above, int none)
{
    int best = -1, bx = none;
    for (int i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        if (f->kind != KIND_ENEMY || f->pos.y > ship.pos.y - above)
            continue;
        if (f->type == 3)
            return f->pos.x;
        int d = abs(f->pos.x - ship.pos.x);
        if (best < 0 || d < best) {
            best = d;
            bx = f->pos.x;
        }
    }
    return bx;
}

// The x the search pilot wants to stand at: under an enemy above it, else the middle.
static int targetX(void)
{
    return enemyAboveX(4096, 20480);
}

// The bullets of sight s (age steps old) whose motion over the next
// horizon steps comes within reach of the ship, into near[].
static int nearBullets(const Sight *s, int age, int horizon, int reach, int *near)
{
    int n = 0;
    for (int i = 0; i < s->n; i++) {
        int x0 = s->x[i] + s->vx[i] * age, y0 = s->y[i] + s->vy[i] * age;
        int x1 = x0 + s->vx[i] * horizon, y1 = y0 + s->vy[i] * horizon;
        int lx = x0 < x1 ? x0 : x1, hx = x0 < x1 ? x1 : x0;
        int ly = y0 < y1 ? y0 : y1, hy = y0 < y1 ? y1 : y0;
        if (hx < ship.pos.x - reach || lx > ship.pos.x + reach || hy < ship.pos.y - reach ||
            ly > ship.pos.y + reach)
            continue;
        near[n++] = i;
    }
    return n;
}

static int chooseMove(int t)
{
    const Sight *s = &sight[(t - (t < delay ? t : delay)) % (DELAY_MAX + 1)];
    int age = t < delay ? t : delay;
    static int near[FOE_MAX];
    int nearNum = nearBullets(s, age, HORIZON, REACH, near);
    int tx = targetX();
    double bestCost = 0;
    int bestMove = 0;
    for (int m = 0; m < MOVE_NUM; m++)
        for (int h = 0; h < HOLD_NUM; h++) {
            if (m == 0 && h > 0)
                break;
            int x = ship.pos.x, y = ship.pos.y;
            double cost = 0;
            for (int k = 1; k <= HORIZON && cost < 1e8; k++) {
                if (k <= HOLDS[h])
                    stepShip(&x, &y, m);
                for (int n = 0; n < nearNum; n++) {
                    int i = near[n];
                    double a = age + k;
                    double hx = s->x[i] + s->vx[i] * a, hy = s->y[i] + s->vy[i] * a;
                    double d = segDist2(x, y, hx - 2.0 * s->vx[i], hy - 2.0 * s->vy[i], hx, hy);
                    if (d < (double)HIT_R * HIT_R) {
                        cost += 1e8 * (HORIZON + 1 - k);
                        break;
                    }
                    if (d < (double)NEAR_R * NEAR_R)
                        cost += 3000.0 * (NEAR_R - __builtin_sqrt(d)) / (double)k;
                }
            }
            cost += abs(x - tx) + 0.5 * abs(y - REST_Y);
            if (m == 0 || cost < bestCost) {
                bestCost = cost;
                bestMove = m;
            }
        }
    return bestMove;
}

// ---- the field pilot ---------------------------------------------------------

#define FIELD_STEPS 8
#define FIELD_REACH (FIELD_STEPS * 6 * 256 + 24 * 256)
#define FIELD_CORE 1024  // 4 pixels: inside it a bullet's push is a wall
#define FIELD_SOFT 4096  // 16 pixels: the push fades out beyond it
#define FIELD_WALL 3072  // 12 pixels from an edge the walls push in
#define FIRE_DX 12288    // an enemy within 48 pixels sideways is "above"
#define GHOST_SPEED 1536 // 6 pixels a step: the speed of a hidden aimed shot

// The push of one bullet at squared distance d2: steep near the core,
// nothing beyond the soft radius.
static double push(double d2)
{
    if (d2 < (double)FIELD_CORE * FIELD_CORE)
        return 1e6;
    if (d2 > (double)FIELD_SOFT * FIELD_SOFT)
        return 0;
    double d = __builtin_sqrt(d2);
    double f = (FIELD_SOFT - d) / (FIELD_SOFT - FIELD_CORE);
    return 400.0 * f * f;
}

static double wallPush(int v, int lo, int hi)
{
    int d = v - lo < hi - v ? v - lo : hi - v;
    return d < FIELD_WALL ? 2.0 * (FIELD_WALL - d) / 256.0 : 0;
}

// The enemy the field pilot is drawn to, further above it; -1 for none.
static int fieldTarget(void)
{
    return enemyAboveX(8192, -1);
}

static int fieldMove(int t, int *fire)
{
    const Sight *s = &sight[(t - (t < delay ? t : delay)) % (DELAY_MAX + 1)];
    int age = t < delay ? t : delay;
    static int near[FOE_MAX];
    int nearNum = nearBullets(s, age, FIELD_STEPS, FIELD_REACH, near);
    int tx = fieldTarget();
    *fire = tx >= 0 && abs(tx - ship.pos.x) < FIRE_DX;
    // Shots the delay hides: each enemy is taken to have fired one aimed
    // shot at the ship as it stood then, at a middling speed.
    static double gx[FOE_MAX], gy[FOE_MAX], gvx[FOE_MAX], gvy[FOE_MAX];
    int ghosts = 0;
    const Vector *then = &shipTrail[(t - age) % (DELAY_MAX + 1)];
    for (int i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        if (f->kind != KIND_ENEMY || f->pos.y > ship.pos.y - 6144)
            continue;
        double dx = then->x - f->pos.x, dy = then->y - f->pos.y, d = __builtin_sqrt(dx * dx + dy * dy);
        if (d < 1)
            continue;
        gvx[ghosts] = dx / d * GHOST_SPEED;
        gvy[ghosts] = dy / d * GHOST_SPEED;
        gx[ghosts] = f->pos.x + gvx[ghosts] * age;
        gy[ghosts] = f->pos.y + gvy[ghosts] * age;
        ghosts++;
    }
    double best = 0;
    int bestMove = 0;
    for (int m = 0; m < MOVE_NUM; m++) {
        int x = ship.pos.x, y = ship.pos.y;
        double u = 0;
        for (int k = 1; k <= FIELD_STEPS; k++) {
            if (m) {
                x += (shipMv[m - 1][0] * ship.speed) >> 8;
                y += (shipMv[m - 1][1] * ship.speed) >> 8;
                x = x < SHIP_MIN ? SHIP_MIN : x > SHIP_MAX_X ? SHIP_MAX_X : x;
                y = y < SHIP_MIN ? SHIP_MIN : y > SHIP_MAX_Y ? SHIP_MAX_Y : y;
            }
            double w = 1.0 / k; // the near future weighs most
            for (int n = 0; n < nearNum; n++) {
                int i = near[n];
                double a = age + k;
                double hx = s->x[i] + s->vx[i] * a, hy = s->y[i] + s->vy[i] * a;
                u += w * push(segDist2(x, y, hx - s->vx[i], hy - s->vy[i], hx, hy));
            }
            for (int g = 0; g < ghosts; g++) {
                double hx = gx[g] + gvx[g] * k, hy = gy[g] + gvy[g] * k;
                u += w * push(segDist2(x, y, hx - gvx[g], hy - gvy[g], hx, hy));
            }
        }
        u += wallPush(x, SHIP_MIN, SHIP_MAX_X) + wallPush(y, SHIP_MIN, SHIP_MAX_Y);
        u += 0.004 * abs(x - (tx >= 0 ? tx : 20480)) + 0.002 * abs(y - REST_Y);
        if (m == 0 || u < best) {
            best = u;
            bestMove = m;
        }
    }
    return bestMove;
}

// ---- the nearest-bullet pilot -----------------------------------------------

#define NEAREST_STEPS 6
#define NEAREST_R (40 * 256) // bullets farther than 40 pixels are left alone

// Where the ship stands after holding move m for k steps from (x, y).
static void holdMove(int *x, int *y, int m, int k)
{
    for (int j = 0; j < k; j++)
        stepShip(x, y, m);
}

static int nearestMove(int t)
{
    const Sight *s = &sight[(t - (t < delay ? t : delay)) % (DELAY_MAX + 1)];
    int age = t < delay ? t : delay;
    double best = -1;
    int near = -1;
    for (int i = 0; i < s->n; i++) {
        double dx = s->x[i] + (double)s->vx[i] * age - ship.pos.x;
        double dy = s->y[i] + (double)s->vy[i] * age - ship.pos.y;
        double d = dx * dx + dy * dy;
        if (d < (double)NEAREST_R * NEAREST_R && (near < 0 || d < best)) {
            best = d;
            near = i;
        }
    }
    int tx = targetX(), bestMove = 0;
    double bestScore = 0;
    for (int m = 0; m < MOVE_NUM; m++) {
        double score = 0;
        int x = ship.pos.x, y = ship.pos.y;
        if (near >= 0) {
            // The closest the bullet comes to the ship over the next steps.
            double closest = -1;
            for (int k = 1; k <= NEAREST_STEPS; k++) {
                stepShip(&x, &y, m);
                double a = age + k;
                double dx = s->x[near] + s->vx[near] * a - x, dy = s->y[near] + s->vy[near] * a - y;
                double d = __builtin_sqrt(dx * dx + dy * dy);
                if (closest < 0 || d < closest)
                    closest = d;
            }
            score = closest * 16;
        } else {
            holdMove(&x, &y, m, NEAREST_STEPS);
        }
        score -= abs(x - tx) / 8 + abs(y - REST_Y) / 16;
        if (m == 0 || score > bestScore) {
            bestScore = score;
            bestMove = m;
        }
    }
    return bestMove;
}

static void printScene(void)
{
    printf("scene %d", stageState.scene);
    for (int i = 0; i < stageState.barrageNum; i++)
        printf(" %s@%.2fx%d", patternName(patternId(stageState.barrage[i]->parser)).c_str(),
               stageState.barrage[i]->rank, stageState.barrage[i]->frequency);
    printf("\n");
}

// ---- one pattern alone ---------------------------------------------------------

static int findPattern(const char *name)
{
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++)
        for (int k = 0; k < barragePatternNum[c]; k++)
            if (patternName(c * BARRAGE_PATTERN_MAX + k) == name)
                return c * BARRAGE_PATTERN_MAX + k;
    return -1;
}

// Replaces the stage just prepared with one endless scene of one pattern.
// The scene is never recomposed: its steps left stay far above the end.
static const char *startArena(int id, double rank, int asBoss)
{
    Barrage *b = &barragePattern[id / BARRAGE_PATTERN_MAX][id % BARRAGE_PATTERN_MAX];
    b->rank = b->maxRank = rank;
    b->frequency = 1;
    stageState.barrage[0] = b;
    stageState.barrageNum = 1;
    stageState.scene = 0;
    stageState.sceneCnt = 999999;
    stageState.bossMode = asBoss;
    stageState.zakoEntryCnt = 0;
    // Small enemies re-enter at once when none is left, as in most scenes;
    // the others only at their category's rate.
    stageState.quickType = b->category == BARRAGE_ZAKO ? BARRAGE_ZAKO : BARRAGE_TYPE_NUM;
    stageState.quickX = 20480;
    stageState.quickY = 8192;
    if (asBoss) {
        addBoss();
        return "boss";
    }
    return b->category == BARRAGE_ZAKO ? "small" : b->category == BARRAGE_MIDDLE ? "middle" : "large";
}

// ---- the game ----------------------------------------------------------------

int main(int argc, char **argv)
{
    int cell = -1, seed = 0, maxScene = 40, maxSteps = -1, deaths = 0, pilot = 0, scenes = 0, playOn = 0,
        asBoss = 0, stageSeed = -1, fromTitle = 0;
    float budget = -1, budgetInc = 0;
    double rank = 1.0;
    const char *dataDir = NULL, *pattern = NULL;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> const char * {
            if (i + 1 >= argc)
                die("missing value after ", argv[i]);
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else if (a == "--cell") {
            cell = atoi(next());
        } else if (a == "--bot") {
            std::string b = next();
            for (pilot = 0; pilot < PILOT_NUM && b != PILOT_NAME[pilot]; pilot++)
                ;
            if (pilot == PILOT_NUM)
                die("--bot wants search, field or nearest, not ", b.c_str());
        } else if (a == "--delay") {
            delay = atoi(next());
            if (delay < 0 || delay > DELAY_MAX)
                die("--delay wants 0 to 60 steps", NULL);
        } else if (a == "--seed") {
            seed = atoi(next());
        } else if (a == "--data") {
            dataDir = next();
        } else if (a == "--max-scene") {
            maxScene = atoi(next());
        } else if (a == "--max-steps") {
            maxSteps = atoi(next());
        } else if (a == "--deaths") {
            deaths = 1;
        } else if (a == "--play-on") {
            playOn = 1;
        } else if (a == "--scenes") {
            scenes = 1;
        } else if (a == "--record") {
            replayOut = next();
        } else if (a == "--budget") {
            budget = (float)atof(next());
            budgetInc = (float)atof(next());
            if (budget < 0 || budgetInc < 0)
                die("--budget wants a budget and a growth of 0 or more", NULL);
        } else if (a == "--stage-seed") {
            stageSeed = atoi(next());
            if (stageSeed < 0)
                die("--stage-seed wants a seed of 0 or more", NULL);
        } else if (a == "--pattern") {
            pattern = next();
        } else if (a == "--rank") {
            rank = atof(next());
            if (!(rank >= 0 && rank <= 1))
                die("--rank wants 0 to 1", NULL);
        } else if (a == "--as-boss") {
            asBoss = 1;
        } else if (a == "--from-title") {
            fromTitle = 1;
        } else {
            die("unknown option ", argv[i]);
        }
    }
    if (pattern) {
        cell = 0; // a stage, so the ship is spared and nothing ends the game
        playOn = 1;
        if (maxSteps < 0)
            maxSteps = 7500;
    }
    if (maxSteps < 0)
        maxSteps = 60000;
    if (cell < 0 || cell >= GAME_CELLS)
        die("--cell wants a cell 0-13", NULL);
    if (stageSeed >= 0 && (cell >= 10 || pattern))
        die("--stage-seed is for the stages 0-9", NULL);
    if (budget >= 0 && (cell >= 10 || pattern || fromTitle || replayOut))
        die("--budget is for the stages 0-9, played without --from-title or --record", NULL);
    if ((stageSeed >= 0 || pattern) && (fromTitle || replayOut))
        die("--stage-seed and --pattern play what no menu starts: no --from-title or --record", NULL);
    if (asBoss && !pattern)
        die("--as-boss goes with --pattern", NULL);
    if (playOn && replayOut)
        die("--play-on changes the game: it cannot be recorded", NULL);

    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (dataDir ? setDataDir(dataDir) < 0 : setDataPath(argv[0]) < 0)
        die("data path too long", NULL);
    makeTempData(datapath);
    useVirtualClock((uint32_t)seed);
    clearVirtualKeys();
    startUp();
    if (fromTitle) {
        // The cursor on the cell and fire pressed: the menu starts the game
        // inside a logic step.
        standMenuOn(cell);
        virtualKeys[KEY_FIRE] = 1;
        while (status == TITLE)
            mainLoopPass();
    } else {
        hiScore[HISCORE_LAST_CELL] = cell;
        initGame(cell);
    }
    if (stageSeed >= 0 || budget >= 0)
        initBarrages(stageSeed >= 0 ? stageSeed : (int)stagePrm[cell][0],
                     budget >= 0 ? budget : stagePrm[cell][1], budget >= 0 ? budgetInc : stagePrm[cell][2]);
    const char *role = NULL;
    if (pattern) {
        int id = findPattern(pattern);
        if (id < 0)
            die("no such pattern: ", pattern);
        if (asBoss && id / BARRAGE_PATTERN_MAX != BARRAGE_BOSS)
            die("--as-boss wants a boss-category pattern, not ", pattern);
        role = startArena(id, rank, asBoss);
    }

    const char *end = "LIMIT";
    long bulletSum = 0;
    int bulletPeak = 0, idle = 0, lost = 0, played = 0, topScene = 0, extends = 0, spares = 0;
    for (int i = 0; i < FOE_MAX; i++) {
        tagOf[i] = -1;
        prevKind[i] = NOT_EXIST;
    }
    int t = 0, shownScene = -1;
    look(0);
    while (t < maxSteps) {
        clearVirtualKeys();
        int fire = 1;
        int m = pilot == PILOT_FIELD     ? fieldMove(t, &fire)
                : pilot == PILOT_NEAREST ? nearestMove(t)
                                         : chooseMove(t);
        virtualKeys[KEY_FIRE] = fire;
        virtualKeys[MOVE_KEYS[m][0]] = 1;
        virtualKeys[MOVE_KEYS[m][1]] = 1;
        virtualKeys[NO_KEY] = 0;
        rememberPool();
        if (playOn && !stageState.endless && left == 0) {
            left = 1; // the last ship in play: a spare, so a loss is not game over
            spares++;
        }
        int leftBefore = left;
        mainLoopPass();
        t++;
        if (role && asBoss && stageState.bossFoe)
            stageState.bossFoe->shield = BOSS_SHIELD; // the boss of the arena stays
        updateTags();
        look(t);
        if (scenes && stageState.scene != shownScene) {
            shownScene = stageState.scene;
            printScene();
        }
        if (left > leftBefore)
            extends += left - leftBefore;
        if (left < leftBefore || status == GAMEOVER) {
            lost++;
            if (deaths)
                printf("death %d scene %d near %s\n", tick, stageState.scene,
                       patternName(killerTag()).c_str());
        }
        if (status == GAMEOVER) {
            end = "GAMEOVER";
            break;
        }
        if (status == STAGE_CLEAR) {
            end = "CLEARED";
            break;
        }
        int bullets = 0;
        for (int i = 0; i < FOE_MAX; i++)
            bullets += isBullet(foe[i].kind) && foe[i].type != 3;
        bulletSum += bullets;
        if (bullets > bulletPeak)
            bulletPeak = bullets;
        if (enNum[0] + enNum[1] + enNum[2] + enNum[3] == 0)
            idle++;
        played++;
        if (stageState.scene > topScene)
            topScene = stageState.scene;
        if (stageState.endless && stageState.scene >= maxScene)
            break;
    }
    if (stageState.scene > topScene)
        topScene = stageState.scene;
    // Hands off until the end screen gives way to the title; an endless game
    // stopped at its scene runs on unsteered to its game over.
    int handsOff = stageState.endless && stageState.scene >= maxScene;
    for (int n = 0; fromTitle && (strcmp(end, "LIMIT") || handsOff) && status != TITLE && n < maxSteps;
         n++) {
        clearVirtualKeys();
        mainLoopPass();
    }
    if (role)
        printf("arena %s rank %.2f role %s bot %s delay %d seed %d steps %d lost %d\n", pattern, rank,
               role, PILOT_NAME[pilot], delay, seed, t, lost);
    else
        printf(
            "result cell %d seed %d delay %d end %s steps %d scene %d lost %d left %d bullets %.1f peak %d "
            "idle %d extends %d bot %s spares %d\n",
            cell, seed, delay, end, t, topScene, lost, left < 0 ? 0 : left,
            played ? (double)bulletSum / played : 0.0, bulletPeak, idle, extends, PILOT_NAME[pilot],
            spares);
    fflush(stdout);
    closeAll();
    return 0;
}
