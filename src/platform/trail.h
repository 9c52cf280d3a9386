// Trail layers: the fading first layer (l1buf), the drifting second layer
// (l2buf, its last picture in pbuf) and their mixture into the play field.
#ifndef TRAIL_H
#define TRAIL_H

#include "platform/screen.h"

// Source column and row of the drifting layer; -1 reads as 0.
extern signed short smokeSrcX[LAYER_WIDTH], smokeSrcY[LAYER_HEIGHT];

void makeSmokeMap(void); // the drift's sources, once at start-up
void smokeScreen(void);
// Rows y0 to y1 - 1 of l2buf were drawn into since the last smokeScreen
// (drawBox does it for its boxes; anything else that writes l2buf must).
void markTrailDrawn(int y0, int y1);
void blendScreen(void);

#endif
