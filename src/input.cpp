// Input: the pad and buttons from the keyboard and joystick 0, or from a
// replay's recorded step.
#include "input.h"

#include "video.h"

// The stick is read through these pointers, so a function with the same signature can take SDL's
// place.
Sint16 (*joyAxis)(SDL_Joystick *stick, int axis) = SDL_JoystickGetAxis;
Uint8 (*joyButton)(SDL_Joystick *stick, int button) = SDL_JoystickGetButton;
Uint8 *keys;
int replayPad = -1;

static_assert(KEY_NUM == SDLK_LAST && KEY_PAUSE == SDLK_RETURN && KEY_QUIT == SDLK_ESCAPE &&
                  KEY_UP == SDLK_UP && KEY_DOWN == SDLK_DOWN && KEY_RIGHT == SDLK_RIGHT &&
                  KEY_LEFT == SDLK_LEFT && KEY_FIRE == SDLK_LCTRL && KEY_SLOW == SDLK_LALT,
              "the key codes of input.h are SDL's");

// Half of the axis range: a value of exactly 16384 still counts as centred.
#define JOY_DEAD 16384

// Until the main loop has read the keyboard no key is down.
static int keyDown(int k)
{
    // The null test must come first, as keys is unset before the first pass.
    return keys && keys[k] == 1;
}

int getPadState(void)
{
    int x = 0, y = 0, pad = 0;
    // Zero is a recorded step with nothing held, so only a negative value turns to the controls.
    // The mask drops the button bits: 24 gives 8 here and 16 in getButtonState.
    if (replayPad >= 0)
        return replayPad & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT);
    if (stick) {
        x = joyAxis(stick, 0);
        y = joyAxis(stick, 1);
    }
    // Each direction is tested on its own, so opposite keys held together set both bits.
    if (keyDown(SDLK_RIGHT) || keyDown(SDLK_KP6) || x > JOY_DEAD)
        pad |= PAD_RIGHT;
    if (keyDown(SDLK_LEFT) || keyDown(SDLK_KP4) || x < -JOY_DEAD)
        pad |= PAD_LEFT;
    if (keyDown(SDLK_DOWN) || keyDown(SDLK_KP2) || y > JOY_DEAD)
        pad |= PAD_DOWN;
    if (keyDown(SDLK_UP) || keyDown(SDLK_KP8) || y < -JOY_DEAD)
        pad |= PAD_UP;
    return pad;
}

int getButtonState(void)
{
    int b0 = 0, b1 = 0, b2 = 0, b3 = 0, btn = 0;
    if (replayPad >= 0)
        return replayPad & (PAD_BUTTON1 | PAD_BUTTON2);
    if (stick) {
        b0 = joyButton(stick, 0);
        b1 = joyButton(stick, 1);
        b2 = joyButton(stick, 2);
        b3 = joyButton(stick, 3);
    }
    if (keyDown(SDLK_LCTRL) || b0 || b3)
        btn |= PAD_BUTTON1;
    if (keyDown(SDLK_LALT) || b1 || b2)
        btn |= PAD_BUTTON2;
    return btn;
}
