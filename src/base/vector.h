// Positions, velocities and differences in 1/256 pixel of the play field.
#ifndef VECTOR_H
#define VECTOR_H

typedef struct {
    int x, y;
} Vector;

void vctAdd(Vector *a, Vector *b);
void vctSub(Vector *a, Vector *b);
void vctMul(Vector *a, int k);
void vctDiv(Vector *a, int k);
float vctInnerProduct(Vector *a, Vector *b);
Vector vctGetElement(Vector *a, Vector *b);
int vctCheckSide(Vector *p, Vector *a, Vector *b);
int vctDist(Vector *a, Vector *b);
int vctSize(Vector *a);

#endif
