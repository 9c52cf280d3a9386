#ifndef CROWDSCENE_H
#define CROWDSCENE_H

// The densest boss scene a stage builds, for measuring: a small enemy
// pattern and boss patterns at rank 1.0 in all fifteen slots, the boss and
// its emitters. The caller holds the fire key.
void buildCrowdScene(void);
// The empty stage of cell 0, the fixed cost of a pass: its first scene
// composes nothing and lasts, the ship idles.
void buildEmptyScene(void);
// Before each pass: the ship flies through the barrage and the boss heals
// what the shots took, so the scene lasts.
void holdCrowdScene(void);

#endif
