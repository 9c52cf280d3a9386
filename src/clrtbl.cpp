// STUB: replaced by the display work.
#include "clrtbl.h"
SDL_Color color[256];
const unsigned char colorDfs[256] = {0};
const unsigned char colorAlp[256][256] = {{0}};
