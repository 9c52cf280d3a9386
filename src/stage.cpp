// The stage's composition state (stage.h).
#include "stage.h"

unsigned int rnd;
int endless, insane;
float level;
int scene, sceneCnt, zakoAppCnt, bossMode, quickAppType, pax, pay;
struct foe *bossFoe;
