// Fuzz target: a BulletML file through the game's safety check, the
// library's parser and a short run on the foe pool, as the boss (whose
// pattern restarts) and as an enemy. Any crash, hang or sanitizer report
// is a file the check should have refused.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <bulletml/bulletmlparser.h>

#include "degutil.h"
#include "foe.h"
#include "patterncheck.h"
#include "ship.h"
#include "shot.h"
#include "vortuxe.h"

#define RUN_STEPS 120

static char path[256];

static void removeFile(void)
{
    unlink(path);
}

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
    if (!path[0]) {
        const char *tmp = getenv("TMPDIR");
        snprintf(path, sizeof(path), "%s/vortuxe-fuzz-%d.xml", tmp ? tmp : "/tmp", (int)getpid());
        atexit(removeFile);
        initDegutil();
        status = TITLE; // the ship takes no hits
    }
    FILE *f = fopen(path, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    char why[256];
    BulletMLParser *p = parseBarrage(path, why, sizeof(why));
    if (p) {
        runPattern(p, 3, 128);
        runPattern(p, 0, 3);
        delete p;
    }
    return 0;
}
