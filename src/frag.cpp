// STUB: replaced by the effects work.
#include "frag.h"
Frag frag[FRAG_MAX];
// The first index picks a set, the second a pair in it, the third a value: fragColor[2][1][0] is
// 11.
const unsigned char fragColor[3][2][2] = {{{121, 30}, {25, 126}}, {{73, 30}, {25, 78}}, {{6, 11}, {11, 6}}};
void initFrags(void) {}
void moveFrags(void) {}
void drawFrags(void) {}
void addFrag(Vector *, Vector *, int, int) {}
void addShipFrag(Vector *) {}
void addEnemyFrag(Vector *, int, int, int) {}
void addShotFrag(Vector *) {}
void addClearFrag(Vector *, Vector *) {}
