// Input: the pad and buttons from the keyboard and joystick 0, or from a
// replay's recorded step.
#include "platform/input.h"

#include "platform/config.h"
#include "platform/video.h"

Sint16 (*joyAxis)(SDL_Joystick *stick, int axis) = SDL_JoystickGetAxis;
Uint8 (*joyButton)(SDL_Joystick *stick, int button) = SDL_JoystickGetButton;
Uint8 *keys;
int replayPad = -1;

static_assert(KEY_NUM == SDLK_LAST && KEY_PAUSE == SDLK_RETURN && KEY_QUIT == SDLK_ESCAPE &&
                  KEY_UP == SDLK_UP && KEY_DOWN == SDLK_DOWN && KEY_RIGHT == SDLK_RIGHT &&
                  KEY_LEFT == SDLK_LEFT && KEY_FIRE == SDLK_LCTRL && KEY_SLOW == SDLK_LALT,
              "the key codes of input.h are SDL's");

#define JOY_DEAD 16384

// Until the main loop has read the keyboard no key is down.
static int keyDown(int k)
{
    return keys && keys[k] == 1;
}

static Uint8 sdlHat(SDL_Joystick *s, int hat)
{
    return hat < SDL_JoystickNumHats(s) ? SDL_JoystickGetHat(s, hat) : SDL_HAT_CENTERED;
}
Uint8 (*joyHat)(SDL_Joystick *stick, int hat) = sdlHat;

// Whether any key or pad button bound to an action is down.
static int keyBound(int act)
{
    const Binding *b = &config.key[act];
    for (int i = 0; i < b->num; i++)
        if (keyDown(b->code[i]))
            return 1;
    return 0;
}

static int padBound(int act)
{
    const Binding *b = &config.pad[act];
    if (!stick)
        return 0;
    for (int i = 0; i < b->num; i++)
        if (joyButton(stick, b->code[i]))
            return 1;
    return 0;
}

static int held(int act)
{
    return keyBound(act) || padBound(act);
}

// The stick and the hat (the d-pad of many pads) steer alike; a pad whose
// d-pad comes as buttons has them bound in the options file.
int getPadState(void)
{
    int x = 0, y = 0, hat = 0, pad = 0;
    if (replayPad >= 0)
        return replayPad & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT);
    if (stick) {
        x = joyAxis(stick, 0);
        y = joyAxis(stick, 1);
        hat = joyHat(stick, 0);
    }
    if (held(ACT_RIGHT) || x > JOY_DEAD || (hat & SDL_HAT_RIGHT))
        pad |= PAD_RIGHT;
    if (held(ACT_LEFT) || x < -JOY_DEAD || (hat & SDL_HAT_LEFT))
        pad |= PAD_LEFT;
    if (held(ACT_DOWN) || y > JOY_DEAD || (hat & SDL_HAT_DOWN))
        pad |= PAD_DOWN;
    if (held(ACT_UP) || y < -JOY_DEAD || (hat & SDL_HAT_UP))
        pad |= PAD_UP;
    return pad;
}

int heldButtons(void)
{
    return (held(ACT_FIRE) ? PAD_BUTTON1 : 0) | (held(ACT_SLOW) ? PAD_BUTTON2 : 0);
}

int getButtonState(void)
{
    if (replayPad >= 0)
        return replayPad & (PAD_BUTTON1 | PAD_BUTTON2);
    return heldButtons();
}

int pauseHeld(void)
{
    return held(ACT_PAUSE);
}

int quitHeld(void)
{
    return held(ACT_QUIT);
}

int pressedKey(void)
{
    for (int k = 1; k < KEY_NUM; k++)
        if (keyDown(k))
            return k;
    return -1;
}

int pressedPadButton(void)
{
    int n = stick ? SDL_JoystickNumButtons(stick) : 0;
    for (int b = 0; b < n && b < PAD_BUTTON_MAX; b++)
        if (joyButton(stick, b))
            return b;
    return -1;
}
