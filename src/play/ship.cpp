// The player's ship: movement, fire, invincibility after a loss, drawing.
#include "play/ship.h"

#include "base/defs.h"
#include "base/degutil.h"
#include "platform/draw.h"
#include "play/frag.h"
#include "platform/input.h"
#include "state/score.h"
#include "platform/screen.h"
#include "play/shot.h"
#include "platform/soundmanager.h"
#include "state/stage.h"

Ship ship;

// Eight step directions scaled by 256 (181 is 256 / sqrt 2), clockwise from up.
const int shipMv[8][2] = {
    {0, -256}, {181, -181}, {256, 0}, {181, 181}, {0, 256}, {-181, 181}, {-256, 0}, {-181, -181},
};

#define SHIP_START_X 20480
#define SHIP_START_Y 49152
#define SHIP_MIN_X 3072
#define SHIP_MAX_X 37888
#define SHIP_MIN_Y 3072
#define SHIP_MAX_Y 58368
#define SHIP_SPEED 1280
#define SHIP_SLOW_SPEED 640
#define SHIP_SPEED_STEP 64
#define SHOT_PERIOD 4

// Invincibility shrinks as the scenes go on and vanishes from scene 100.
static int invincibleTime(int scene)
{
    int t = ((100 - scene) * 240) / 100;
    return t > 0 ? t : 0;
}

void initShip(void)
{
    ship.pos.x = SHIP_START_X;
    ship.pos.y = SHIP_START_Y;
    ship.fireCnt = -1;
    ship.speed = SHIP_SPEED;
    ship.cnt = 0;
    // A game starts in its first scene, whatever the stage record holds from
    // what ran before (the title's demonstration, or nothing yet).
    ship.invCnt = invincibleTime(0);
}

// The shipMv row for the pad bits, or -1 for no movement. Left beats right;
// up beats down.
static int moveRow(int pad)
{
    int r = -1;
    int left = pad & PAD_LEFT, right = !left && (pad & PAD_RIGHT);
    if (pad & PAD_DOWN)
        r = right ? 3 : left ? 5 : 4;
    else if (right)
        r = 2;
    else if (left)
        r = 6;
    if (pad & PAD_UP)
        r = (r == 2) ? 1 : (r == 6) ? 7 : 0;
    return r;
}

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void moveShip(void)
{
    int pad = getPadState();
    int btn = getButtonState();
    int r = moveRow(pad);

    if ((btn & PAD_BUTTON1) && ship.fireCnt < 0 && status == IN_GAME) {
        addShot(&ship.pos);
        ship.fireCnt = SHOT_PERIOD - 1;
    }
    ship.fireCnt--;

    if (btn & PAD_BUTTON2) {
        if (ship.speed > SHIP_SLOW_SPEED)
            ship.speed -= SHIP_SPEED_STEP;
    } else if (ship.speed < SHIP_SPEED) {
        ship.speed += SHIP_SPEED_STEP;
    }

    if (r >= 0) {
        ship.pos.x += (shipMv[r][0] * ship.speed) >> 8;
        ship.pos.y += (shipMv[r][1] * ship.speed) >> 8;
        ship.pos.x = clamp(ship.pos.x, SHIP_MIN_X, SHIP_MAX_X);
        ship.pos.y = clamp(ship.pos.y, SHIP_MIN_Y, SHIP_MAX_Y);
    }

    ship.cnt++;
    if (ship.invCnt > 0)
        ship.invCnt--;
}

// A bullet reached the ship. Ignored while invincible or out of play.
// Returns 1 when a ship was lost and play goes on: the pool then clears the
// small enemies' bullets (clearFoesZako).
int destroyShip(void)
{
    // Once the last ship is lost the game is over, though the flow enters
    // the game-over phase only at the end of the step.
    if (status != IN_GAME || left < 0 || ship.invCnt > 0)
        return 0;
    addShipFrag(&ship.pos);
    playChunk(SND_SHIP_DESTROYED);
    resetBonusScore();
    if (decrementShip()) {
        requestPhase(GAMEOVER);
        return 0;
    }
    ship.invCnt = invincibleTime(stageState.scene);
    return 1;
}

void drawShip(void)
{
    int px = pixelX(ship.pos.x);
    int py = pixelY(ship.pos.y);
    int blink = ship.invCnt & 31;
    int base, k;

    if (blink >= 1 && blink <= 15) {
        drawBox(px, py, 3, 3, 31, 59, buf);
        return;
    }
    // A flat ring of eight bars turning round the core: the upper half
    // behind it, the lower half in front.
    base = (((ship.cnt * 8) & 127) + 768) & 1023;
    for (k = 0; k < 8; k++) {
        int a = (base + 128 * k) & 1023;
        int bx = px + ((7 * sctbl[a]) >> 8);
        int by = py - ((7 * sctbl[a + 256]) >> 10);
        if (k == 4)
            drawBox(px, py, 3, 3, 31, 59, buf);
        if (k < 4)
            drawBox(bx, by, 2, 14, 38, 36, buf);
        else
            drawBox(bx, by, 2, 14, 41, 53, buf);
    }
}

int getPlayerDeg(int x, int y)
{
    return getDeg(ship.pos.x - x, ship.pos.y - y);
}
