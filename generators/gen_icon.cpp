// gen_icon OUT.png SIZE: draws the game's emblem, the ship at the eye of a
// three-armed vortex on a dark rounded tile, as a SIZE x SIZE RGBA PNG.
//
// The emblem is described in a unit square and every pixel is the average
// of 8 x 8 samples, so edges stay clean from 16 pixels up to 512.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <png.h>

#define SUPERSAMPLE 8
#define SIZE_MIN 16
#define SIZE_MAX 512

typedef struct {
    float r, g, b, a;
} Colour;

// ---- the emblem's layout, in the unit square ---------------------------------

static const float TILE_MARGIN = 0.03f;
static const float TILE_CORNER = 0.2f;
static const Colour TILE_TOP = {0.07f, 0.09f, 0.24f, 1};
static const Colour TILE_BOTTOM = {0.16f, 0.05f, 0.27f, 1};

static const int VORTEX_ARMS = 3;
static const float VORTEX_TWIST = 3.2f; // radians of turn per e-fold of radius
static const float VORTEX_INNER = 0.1f;
static const float VORTEX_OUTER = 0.46f;
static const Colour VORTEX_INSIDE = {0.45f, 0.95f, 1.0f, 1};
static const Colour VORTEX_OUTSIDE = {0.85f, 0.3f, 0.95f, 1};

// The ship: an arrowhead pointing up, notched at the back, with a red core.
static const float SHIP_TIP[2] = {0.5f, 0.2f};
static const float SHIP_LEFT[2] = {0.31f, 0.74f};
static const float SHIP_NOTCH[2] = {0.5f, 0.62f};
static const float SHIP_RIGHT[2] = {0.69f, 0.74f};
static const float SHIP_OUTLINE = 0.035f;
static const Colour SHIP_BODY = {0.93f, 0.96f, 1.0f, 1};
static const Colour SHIP_EDGE = {0.03f, 0.04f, 0.12f, 1};
static const float CORE_CENTRE[2] = {0.5f, 0.5f};
static const float CORE_HALF = 0.06f;
static const Colour CORE = {0.95f, 0.2f, 0.2f, 1};

// ---- geometry -------------------------------------------------------------------

static float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

static Colour mix(Colour a, Colour b, float t)
{
    Colour c = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t};
    return c;
}

// Source-over compositing of c at opacity alpha onto dst.
static Colour over(Colour dst, Colour c, float alpha)
{
    return mix(dst, c, clampf(alpha, 0, 1));
}

static bool insideRoundedSquare(float x, float y)
{
    float lo = TILE_MARGIN + TILE_CORNER, hi = 1 - TILE_MARGIN - TILE_CORNER;
    float dx = x < lo ? lo - x : x > hi ? x - hi : 0;
    float dy = y < lo ? lo - y : y > hi ? y - hi : 0;
    if (x < TILE_MARGIN || x > 1 - TILE_MARGIN || y < TILE_MARGIN || y > 1 - TILE_MARGIN)
        return false;
    return dx * dx + dy * dy <= TILE_CORNER * TILE_CORNER;
}

// Signed side of p against the edge a->b (positive on the left).
static float side(const float *a, const float *b, float x, float y)
{
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
}

static bool insideTriangle(const float *a, const float *b, const float *c, float x, float y)
{
    float s1 = side(a, b, x, y), s2 = side(b, c, x, y), s3 = side(c, a, x, y);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The arrowhead is two triangles meeting on the centre line.
static bool insideShip(float x, float y)
{
    return insideTriangle(SHIP_TIP, SHIP_LEFT, SHIP_NOTCH, x, y) ||
           insideTriangle(SHIP_TIP, SHIP_NOTCH, SHIP_RIGHT, x, y);
}

static float segmentDistance(const float *a, const float *b, float x, float y)
{
    float ex = b[0] - a[0], ey = b[1] - a[1];
    float t = clampf(((x - a[0]) * ex + (y - a[1]) * ey) / (ex * ex + ey * ey), 0, 1);
    float dx = x - a[0] - t * ex, dy = y - a[1] - t * ey;
    return sqrtf(dx * dx + dy * dy);
}

// The ship grown by the outline width: inside, or near one of its edges.
static bool insideShipOutline(float x, float y)
{
    const float *corner[4] = {SHIP_TIP, SHIP_LEFT, SHIP_NOTCH, SHIP_RIGHT};
    if (insideShip(x, y))
        return true;
    for (int k = 0; k < 4; k++)
        if (segmentDistance(corner[k], corner[(k + 1) % 4], x, y) <= SHIP_OUTLINE)
            return true;
    return false;
}

// Brightness of the vortex arms at p: logarithmic spirals, thinning and
// fading toward the rim.
static float vortexAt(float x, float y, float *radial)
{
    float dx = x - 0.5f, dy = y - 0.5f;
    float r = sqrtf(dx * dx + dy * dy);
    *radial = clampf((r - VORTEX_INNER) / (VORTEX_OUTER - VORTEX_INNER), 0, 1);
    if (r < VORTEX_INNER * 0.5f || r > VORTEX_OUTER)
        return 0;
    float phase = VORTEX_ARMS * (atan2f(dy, dx) + VORTEX_TWIST * logf(r / VORTEX_OUTER));
    float arm = 0.5f + 0.5f * cosf(phase);
    float width = 0.45f + 0.3f * *radial; // arms get thinner outward
    float v = clampf((arm - width) / (1 - width), 0, 1);
    float fade = 1 - 0.7f * *radial * *radial;
    float grow = clampf((r - VORTEX_INNER * 0.5f) / (VORTEX_INNER * 0.5f), 0, 1);
    return clampf(v * 2.5f, 0, 1) * fade * grow;
}

static Colour emblemAt(float x, float y)
{
    Colour c = {0, 0, 0, 0};
    if (!insideRoundedSquare(x, y))
        return c;
    c = mix(TILE_TOP, TILE_BOTTOM, y);
    float radial;
    float v = vortexAt(x, y, &radial);
    c = over(c, mix(VORTEX_INSIDE, VORTEX_OUTSIDE, radial), v);
    if (insideShipOutline(x, y))
        c = SHIP_EDGE;
    if (insideShip(x, y))
        c = mix(SHIP_BODY, mix(SHIP_BODY, VORTEX_INSIDE, 0.5f),
                (y - SHIP_TIP[1]) / (SHIP_LEFT[1] - SHIP_TIP[1]));
    if (fabsf(x - CORE_CENTRE[0]) <= CORE_HALF && fabsf(y - CORE_CENTRE[1]) <= CORE_HALF)
        c = CORE;
    return c;
}

// ---- rendering and output -------------------------------------------------------

static void drawEmblem(std::vector<unsigned char> &rgba, int size)
{
    rgba.assign((size_t)size * size * 4, 0);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            // Premultiplied sums, so transparent samples add no colour.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SUPERSAMPLE; sy++)
                for (int sx = 0; sx < SUPERSAMPLE; sx++) {
                    float x = (px + (sx + 0.5f) / SUPERSAMPLE) / size;
                    float y = (py + (sy + 0.5f) / SUPERSAMPLE) / size;
                    Colour c = emblemAt(x, y);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            unsigned char *p = &rgba[((size_t)py * size + px) * 4];
            if (a > 0) {
                p[0] = (unsigned char)lrintf(255 * r / a);
                p[1] = (unsigned char)lrintf(255 * g / a);
                p[2] = (unsigned char)lrintf(255 * b / a);
            }
            p[3] = (unsigned char)lrintf(255 * a / (SUPERSAMPLE * SUPERSAMPLE));
        }
}

static bool writeRgbaPng(const char *path, const std::vector<unsigned char> &rgba, int size)
{
    png_image img;
    memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    img.width = size;
    img.height = size;
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, path, 0, rgba.data(), 0, NULL)) {
        fprintf(stderr, "gen_icon: cannot write %s: %s\n", path, img.message);
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: gen_icon OUT.png SIZE\n");
        return 2;
    }
    char *end;
    long size = strtol(argv[2], &end, 10);
    if (*end || size < SIZE_MIN || size > SIZE_MAX) {
        fprintf(stderr, "gen_icon: SIZE must be %d to %d, got %s\n", SIZE_MIN, SIZE_MAX, argv[2]);
        return 2;
    }
    std::vector<unsigned char> rgba;
    drawEmblem(rgba, (int)size);
    return writeRgbaPng(argv[1], rgba, (int)size) ? 0 : 1;
}
