// The stage's composition state: which scene of the stage is running and
// how it goes on. barragemanager composes the stage; the score's panel, the
// ship and the pool read this, so it stands below them all.
#ifndef STAGE_H
#define STAGE_H

struct foe;

extern unsigned int rnd; // the stage generator's word
extern int endless, insane;
extern float level; // the budget of the next scene
// The scene of the stage (-1 before the first), the steps left in it, the
// small enemies still to come in a boss scene, whether it is the boss scene,
// and the category that re-enters at once.
extern int scene, sceneCnt, zakoAppCnt, bossMode, quickAppType;
// Appearance x, y of the quick type: where one re-enters at once when none
// of its category is left (a random spot per scene, then its last entry).
extern int pax, pay;
extern struct foe *bossFoe; // the boss itself, while it is on the field

#endif
