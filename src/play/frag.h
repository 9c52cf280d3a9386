// Explosion fragments and sparks, drawn into the drifting trail layer.
#ifndef FRAG_H
#define FRAG_H

#include "base/vector.h"

#define FRAG_MAX 64

typedef struct {
    Vector pos, vel; // whole pixels
    int width, height;
    int cnt;  // steps left; 0 or less is a free slot
    int type; // 0 spark, 1 debris, 2 cleared bullet
} Frag;

extern Frag frag[FRAG_MAX];

void initFrags(void);
void moveFrags(void);
void drawFrags(void);
void addFrag(Vector *p, Vector *v, int type, int size);
void addShipFrag(Vector *p);
void addEnemyFrag(Vector *p, int mx, int my, int type);
void addShotFrag(Vector *p);
void addClearFrag(Vector *p, Vector *v);

#endif
