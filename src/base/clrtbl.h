// The palette and the colour tables of the trail layers, as data.
#ifndef CLRTBL_H
#define CLRTBL_H

// One palette entry, laid out as SDL_Color so the display can hand it on.
typedef struct {
    unsigned char r, g, b, unused;
} PaletteColor;

// 16 ramps of 16 entries, light to deep; index 0 is white. initSDL scales it
// in place by the display brightness.
extern PaletteColor color[256];
// One fade step: toward the start of the ramp, then to 0.
extern const unsigned char colorDfs[256];
// Half-and-half mixture of two indices; colorAlp[a][b].
extern const unsigned char colorAlp[256][256];

#endif
