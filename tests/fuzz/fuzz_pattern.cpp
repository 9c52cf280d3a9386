// Fuzz target: a BulletML file through the game's safety check, the
// library's parser on the same bytes and a short run on the foe pool, as
// the boss (whose pattern restarts) and as an enemy. Any crash, hang or
// sanitizer report is a file the check should have refused, and so is a
// runner the pool drops (the check accepted more work than the runner's
// limit). A file the check refuses is built unchecked and run a few steps:
// the library alone must stay total too.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <bulletml/bulletmlparser.h>

#include "base/degutil.h"
#include "play/foe.h"
#include "play/patterncheck.h"
#include "play/ship.h"
#include "play/shot.h"
#include "loop/vortuxe.h"

#define RUN_STEPS 120
#define UNCHECKED_STEPS 16

static void runPattern(BulletMLParser *p, int type, int shield, int steps)
{
    initFoes();
    initShots();
    initShip();
    tick = 0;
    addFoe(20480, 12288, 1.0, HEADING_DOWN, 0, type, shield, p);
    for (int s = 0; s < steps; s++) {
        moveFoes();
        tick++;
    }
    initFoes();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready;
    if (!ready) {
        status = TITLE; // the ship takes no hits
        ready = 1;
    }
    if (size > BARRAGE_FILE_MAX)
        return 0;
    // The bytes as the game holds a file it read: '\0' after them.
    char *text = (char *)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = '\0';
    char why[256];
    BulletMLParser *p = parseBarrageText("fuzz.xml", text, size, why, sizeof(why));
    if (p) {
        long dropped = droppedRunners;
        runPattern(p, 3, 128, RUN_STEPS);
        runPattern(p, 0, 3, RUN_STEPS);
        if (droppedRunners != dropped)
            abort(); // accepted, yet more than the runner's limit in a step
        delete p;
    } else if ((p = parseBarrageUnchecked("fuzz.xml", text, size))) {
        runPattern(p, 3, 128, UNCHECKED_STEPS);
        runPattern(p, 0, 3, UNCHECKED_STEPS);
        delete p;
    }
    free(text);
    return 0;
}
