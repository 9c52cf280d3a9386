// The game on a web page: the same start-up, passes and shut-down as the
// desktop's runGame, run one step a browser frame (emscripten's main loop)
// instead of in a loop that sleeps. The page (page.js) feeds the keys, pad
// and sound and keeps the player's folder in the browser's storage.
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/defs.h"
#include "loop/vortuxe.h"
#include "platform/intro.h"
#include "play/ship.h"

#define INTRO_STEP_MS 50 // the desktop's wait between start-up frames

static int starting = 1;
static int introPaced; // the clock runs: the display is open
static uint32_t nextIntroStep;

// The browser's frame is the wait: nothing may block the page.
static void noWait(uint32_t) {}

static void endGame(void)
{
    closeAll();
    emscripten_cancel_main_loop();
    printf("The game has ended: reload the page to play again\n");
    fflush(stdout);
    EM_ASM({
        if (Module.webEnded)
            Module.webEnded();
    });
}

// One browser frame: a start-up step at the desktop's pace (at once when a
// key cut the start-up short), else a pass of the loop when a logic step
// is due; a frame with none due leaves the picture as it is.
static void frame(void)
{
    uint32_t now = sysTicks();
    if (starting) {
        if (introPaced && introWaiting() && (int32_t)(now - nextIntroStep) < 0)
            return;
        if (!startUpStep()) {
            beginPlay();
            starting = 0;
        }
        // Read after the step: the clock starts with the display.
        introPaced = 1;
        nextIntroStep = sysTicks() + INTRO_STEP_MS;
        return;
    }
    if ((int32_t)(now - loopRef) < (int32_t)interval)
        return;
    if (mainLoopPass())
        endGame();
}

// What the page's checks read: the phase (-1 while starting up) and the
// ship's position in pixels.
extern "C" EMSCRIPTEN_KEEPALIVE int webProbe(int what)
{
    if (what == 0)
        return starting ? -1 : status;
    return (what == 1 ? ship.pos.x : ship.pos.y) >> 8;
}

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bindSDLSeams();
    sysDelay = noWait;
    prepareGame(argc, argv);
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
