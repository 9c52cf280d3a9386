// The palette and the colour tables of the trail layers. The data is made
// at build time by tools/gen_clrtbl.cpp: 16 ramps of 16 entries from light
// to deep, the fade step (one entry lighter, the first entry of a ramp to
// white) and the half-and-half mixture of any two indices, computed on the
// palette as stored here, before initSDL scales it by the display brightness.
#include "base/clrtbl.h"

#include "clrtbl_data.inc"
