// Fuzz target: a BulletML file through the game's safety check, the
// library's parser on the same bytes and a short run on the foe pool, as
// the boss (whose pattern restarts) and as an enemy. Any crash, hang or
// sanitizer report is a file the check should have refused.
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

static void runPattern(BulletMLParser *p, int type, int shield)
{
    initFoes();
    initShots();
    initShip();
    tick = 0;
    addFoe(20480, 12288, 1.0, HEADING_DOWN, 0, type, shield, p);
    for (int s = 0; s < RUN_STEPS; s++) {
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
    free(text);
    if (p) {
        runPattern(p, 3, 128);
        runPattern(p, 0, 3);
        delete p;
    }
    return 0;
}
