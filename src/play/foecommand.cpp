// The BulletML runner of one foe record. The library speaks degrees and
// BulletML speeds in doubles; the record keeps 1024-step angles and 1/256
// pixel per step in ints.
#include "play/foecommand.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "play/foe.h"
#include "base/rand.h"
#include "play/patterncheck.h"
#include "play/ship.h"

#define DEG_TO_DIR 2.8444444444444446 // 1024 / 360
#define DIR_TO_DEG 0.3515625          // 360 / 1024
#define INT_TO_SPEED 0.00125

// Scripts can compute anything. Speeds and speed components saturate at 256
// pixels per step, more than the field is tall, so whatever goes faster is
// gone in a step or two and the movement arithmetic never overflows.
#define SPEED_LIMIT 65536

long runnerCalls;

// Degrees to a heading in 0..1023: the truncated step count masked to the
// circle, also for values beyond the int range; NaN and infinities give 0.
static int toDir(double d)
{
    double v = d * DEG_TO_DIR;
    // The common case first, with one comparison: fabs only clears a bit,
    // where each float comparison is a library call on the handheld.
    if (fabs(v) < 2147483647.0)
        return ((int)v) & 1023;
    if (!isfinite(v))
        return 0;
    if (v >= 2147483647.0 || v <= -2147483648.0)
        v = fmod(v, 1024.0);
    return ((int)v) & 1023;
}

// BulletML speed to 1/256 pixel per step: s * 800 rounded to a double as
// the FPU would, then truncated, saturating at SPEED_LIMIT, NaN giving 0.
// Worked out on the bits, in 32-bit integers: the runners call it for
// every bullet whose speed changes, every step, and on a CPU without an FPU
// each double operation is a library call. SPEED_LIMIT is 2^16 and
// 800 = 25 * 2^5, so s * 800 is the 53-bit mantissa times 25, rounded to
// 53 bits (the product has 57 or 58), scaled by a power of two; the whole
// steps all lie in the product's upper word.
int toSpeed(double s)
{
    uint64_t bits;
    memcpy(&bits, &s, sizeof(bits));
    uint32_t hi = (uint32_t)(bits >> 32), lo = (uint32_t)bits;
    int neg = (int)(hi >> 31);
    int e = (int)((hi >> 20) & 0x7ff);
    if (e == 0x7ff)
        return (hi & 0xfffff) | lo ? 0 : neg ? -SPEED_LIMIT : SPEED_LIMIT;
    // |s| < 2^-10: |s * 800| < 0.79 rounds to no whole step (and zero and
    // the subnormals are here).
    if (e < 1023 - 10)
        return 0;
    // |s| >= 128: |s * 800| >= 102400.
    if (e >= 1023 + 7)
        return neg ? -SPEED_LIMIT : SPEED_LIMIT;
    uint64_t low = (uint64_t)lo * 25;
    uint32_t pLo = (uint32_t)low, pHi = ((hi & 0xfffff) | 0x100000) * 25 + (uint32_t)(low >> 32);
    int drop = pHi >> 25 ? 5 : 4; // bits beyond the 53 kept
    uint32_t mask = (1u << drop) - 1, rest = pLo & mask, half = 1u << (drop - 1);
    // To nearest, ties to even; rounding up carries into the upper word
    // only from a lower word of all ones.
    if ((rest > half || (rest == half && (pLo >> drop & 1))) && (pLo | mask) == 0xffffffffu)
        pHi++;
    // s * 800 = product * 2^(e - 1070): the whole steps are the upper word
    // shifted right by 1038 - e, 9 to 25 here.
    int v = (int)(pHi >> (1038 - e));
    if (v >= SPEED_LIMIT)
        return neg ? -SPEED_LIMIT : SPEED_LIMIT;
    return neg ? -v : v;
}

// A runner stops in a step past STEP_COMMAND_MAX commands; the pool then
// drops it (runFoe in foe.cpp). The check refuses every file that could.
FoeCommand::FoeCommand(BulletMLParser *parser, struct foe *f) : BulletMLRunner(parser), owner(f)
{
    setCommandLimit(STEP_COMMAND_MAX);
}

FoeCommand::FoeCommand(BulletMLState *state, struct foe *f) : BulletMLRunner(state), owner(f)
{
    setCommandLimit(STEP_COMMAND_MAX);
}

FoeCommand::~FoeCommand() {}

double FoeCommand::getBulletDirection()
{
    runnerCalls++;
    return owner->dir * DIR_TO_DEG;
}

double FoeCommand::getAimDirection()
{
    runnerCalls++;
    return getPlayerDeg(owner->pos.x, owner->pos.y) * DIR_TO_DEG;
}

double FoeCommand::getBulletSpeed()
{
    runnerCalls++;
    return owner->speed * INT_TO_SPEED;
}

double FoeCommand::getDefaultSpeed()
{
    runnerCalls++;
    return 1.0;
}

double FoeCommand::getRank()
{
    runnerCalls++;
    return owner->rank;
}

// The patterns' $rand: the game's own rand, scaled as the library's default
// scales the C library's, so every C library gives the same values. Not
// counted in runnerCalls, as the default was not: the checker's figures stay.
double FoeCommand::getRand()
{
    return (double)gameRand() / GAME_RAND_MAX;
}

void FoeCommand::createSimpleBullet(double direction, double speed)
{
    runnerCalls++;
    addFoeNormalBullet(&owner->pos, owner->rank, toDir(direction), toSpeed(speed),
                       owner->generation + 1);
}

void FoeCommand::createBullet(BulletMLState *state, double direction, double speed)
{
    runnerCalls++;
    addFoeActiveBullet(&owner->pos, owner->rank, toDir(direction), toSpeed(speed), owner->generation + 1,
                       state);
}

int FoeCommand::getTurn()
{
    return foeTurn;
}

void FoeCommand::doVanish()
{
    runnerCalls++;
    removeFoe(owner);
}

void FoeCommand::doChangeDirection(double d)
{
    runnerCalls++;
    owner->dir = toDir(d);
}

void FoeCommand::doChangeSpeed(double s)
{
    runnerCalls++;
    owner->speed = toSpeed(s);
}

void FoeCommand::doAccelX(double sx)
{
    runnerCalls++;
    owner->accel.x = toSpeed(sx);
}

void FoeCommand::doAccelY(double sy)
{
    runnerCalls++;
    owner->accel.y = toSpeed(sy);
}

double FoeCommand::getBulletSpeedX()
{
    runnerCalls++;
    return owner->accel.x * INT_TO_SPEED;
}

double FoeCommand::getBulletSpeedY()
{
    runnerCalls++;
    return owner->accel.y * INT_TO_SPEED;
}
