/* The browser's Gamepad API as SDL 1.2's joystick 0, built in place of
   SDL's dummy joystick driver. One pad is always there: the first pad the
   browser reports, read at each update: its stick (axes 0 and 1), its
   buttons by number, and the standard layout's d-pad (buttons 12 to 15)
   as a hat. With no pad connected it stands still. */
#include "SDL_config.h"
#include "SDL_events.h"
#include "SDL_joystick.h"
#include "../SDL_sysjoystick.h"
#include "../SDL_joystick_c.h"

#include <emscripten.h>

#define PAD_BUTTONS 16

/* state[0..1] axes, state[2] hat bits (up 1, right 2, down 4, left 8),
   state[3..] buttons; filled by the page's reading of the pad. */
static int state[3 + PAD_BUTTONS];

/* Returns the number of joysticks: one. */
int SDL_SYS_JoystickInit(void)
{
    SDL_numjoysticks = 1;
    return 1;
}

const char *SDL_SYS_JoystickName(int index)
{
    return "Browser pad";
}

int SDL_SYS_JoystickOpen(SDL_Joystick *joystick)
{
    joystick->naxes = 2;
    joystick->nhats = 1;
    joystick->nballs = 0;
    joystick->nbuttons = PAD_BUTTONS;
    SDL_memset(state, 0, sizeof(state));
    return 0;
}

void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
    static const Uint8 hats[16] = {
        SDL_HAT_CENTERED, SDL_HAT_UP,       SDL_HAT_RIGHT,     SDL_HAT_RIGHTUP,
        SDL_HAT_DOWN,     SDL_HAT_CENTERED, SDL_HAT_RIGHTDOWN, SDL_HAT_RIGHT,
        SDL_HAT_LEFT,     SDL_HAT_LEFTUP,   SDL_HAT_CENTERED,  SDL_HAT_UP,
        SDL_HAT_LEFTDOWN, SDL_HAT_LEFT,     SDL_HAT_DOWN,      SDL_HAT_CENTERED,
    };
    int now[3 + PAD_BUTTONS], i;
    SDL_memset(now, 0, sizeof(now));
    EM_ASM(
        {
            var pads =
                typeof navigator != "undefined" && navigator.getGamepads ? navigator.getGamepads() : [];
            var p = null;
            for (var i = 0; i < pads.length && !p; i++)
                p = pads[i];
            if (!p)
                return;
            var s = $0 >> 2;
            var axis = function(v)
            {
                return Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
            };
            HEAP32[s] = p.axes.length > 0 ? axis(p.axes[0]) : 0;
            HEAP32[s + 1] = p.axes.length > 1 ? axis(p.axes[1]) : 0;
            var b = function(k)
            {
                return k < p.buttons.length && p.buttons[k].pressed ? 1 : 0;
            };
            HEAP32[s + 2] = b(12) | b(15) << 1 | b(13) << 2 | b(14) << 3;
            for (var k = 0; k < $1; k++)
                HEAP32[s + 3 + k] = b(k);
        },
        now, PAD_BUTTONS);
    for (i = 0; i < 2; i++)
        if (now[i] != state[i])
            SDL_PrivateJoystickAxis(joystick, (Uint8)i, (Sint16)now[i]);
    if (now[2] != state[2])
        SDL_PrivateJoystickHat(joystick, 0, hats[now[2] & 15]);
    for (i = 0; i < PAD_BUTTONS; i++)
        if (now[3 + i] != state[3 + i])
            SDL_PrivateJoystickButton(joystick, (Uint8)i, now[3 + i] ? SDL_PRESSED : SDL_RELEASED);
    SDL_memcpy(state, now, sizeof(state));
}

void SDL_SYS_JoystickClose(SDL_Joystick *joystick) {}

void SDL_SYS_JoystickQuit(void) {}
