// Draws the title letters V O R T U X E and the maker's logo into the
// directory given as argv[1], as uncompressed 8-bit BMP files.
//
// The letters are converted at start-up to the game palette by nearest
// colour, so they are painted in the palette's own colours (scaled by the
// display brightness, as the game shows them), on the key colour
// (100, 0, 0) that becomes transparent. The logo is shown through the
// display format and may use any colour; it sits on white, the colour of
// the loading screen.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// The game palette as stored, for picking letter colours by index.
#include "../src/base/clrtbl.h"
#include "clrtbl_data.inc" // generated into the build directory

#define BRIGHTNESS 224

typedef struct {
    unsigned char r, g, b;
} Rgb;

typedef struct {
    int w, h;
    std::vector<Rgb> px;
} Picture;

static const Rgb KEY = {100, 0, 0};
static const Rgb BLACK = {0, 0, 0};
static const Rgb WHITE = {255, 255, 255};

// A palette entry as the game shows it on screen.
static Rgb palColor(int i)
{
    Rgb c = {(unsigned char)(color[i].r * BRIGHTNESS / 256),
             (unsigned char)(color[i].g * BRIGHTNESS / 256),
             (unsigned char)(color[i].b * BRIGHTNESS / 256)};
    return c;
}

static void newPicture(Picture *p, int w, int h, Rgb bg)
{
    p->w = w;
    p->h = h;
    p->px.assign(w * h, bg);
}

static void plot(Picture *p, int x, int y, Rgb c)
{
    if (x >= 0 && x < p->w && y >= 0 && y < p->h)
        p->px[y * p->w + x] = c;
}

static int sameRgb(Rgb a, Rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// ---- BMP output ------------------------------------------------------------

static void put16(std::string &s, unsigned v)
{
    s += (char)(v & 255);
    s += (char)((v >> 8) & 255);
}

static void put32(std::string &s, unsigned v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// 8 bits per pixel with the picture's own colours as palette, bottom-up
// rows padded to four bytes, no compression.
static int writeBmp(const char *path, const Picture *p)
{
    std::vector<Rgb> pal;
    std::vector<unsigned char> idx(p->px.size());
    for (size_t i = 0; i < p->px.size(); i++) {
        size_t k;
        for (k = 0; k < pal.size(); k++)
            if (sameRgb(pal[k], p->px[i]))
                break;
        if (k == pal.size()) {
            if (pal.size() == 256) {
                fprintf(stderr, "gen_images: %s has more than 256 colours\n", path);
                return -1;
            }
            pal.push_back(p->px[i]);
        }
        idx[i] = (unsigned char)k;
    }
    int rowSize = (p->w + 3) & ~3;
    unsigned palBytes = (unsigned)pal.size() * 4, offset = 14 + 40 + palBytes;
    std::string s;
    s += "BM";
    put32(s, offset + rowSize * p->h);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, p->w);
    put32(s, p->h);
    put16(s, 1);
    put16(s, 8);
    put32(s, 0);
    put32(s, rowSize * p->h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, (unsigned)pal.size());
    put32(s, 0);
    for (const Rgb &c : pal) {
        s += (char)c.b;
        s += (char)c.g;
        s += (char)c.r;
        s += (char)0;
    }
    for (int y = p->h - 1; y >= 0; y--) {
        for (int x = 0; x < rowSize; x++)
            s += (char)(x < p->w ? idx[y * p->w + x] : 0);
    }
    FILE *f = fopen(path, "wb");
    if (!f) {
        perror(path);
        return -1;
    }
    size_t n = fwrite(s.data(), 1, s.size(), f);
    if (fclose(f) != 0 || n != s.size()) {
        perror(path);
        return -1;
    }
    return 0;
}

// ---- letter shapes -----------------------------------------------------------
// Each letter is a union of shapes given as signed distances (negative
// inside) in a 19 x 19 box from (1, 1) to (20, 20), sampled at pixel centres.

#define LETTER_SIZE 22
#define BOX_LO 1.0
#define BOX_HI 20.0
#define STROKE 2.6

static double maxd(double a, double b)
{
    return a > b ? a : b;
}
static double mind(double a, double b)
{
    return a < b ? a : b;
}

// Rectangle x0..x1, y0..y1 with corners rounded by radius r.
static double roundBox(double px, double py, double x0, double y0, double x1, double y1, double r)
{
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double qx = fabs(px - cx) - ((x1 - x0) / 2 - r), qy = fabs(py - cy) - ((y1 - y0) / 2 - r);
    double ox = maxd(qx, 0), oy = maxd(qy, 0);
    return sqrt(ox * ox + oy * oy) + mind(maxd(qx, qy), 0) - r;
}

static double box(double px, double py, double x0, double y0, double x1, double y1)
{
    return roundBox(px, py, x0, y0, x1, y1, 0);
}

// Band of half width STROKE along the infinite line through two points.
static double band(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay, len = sqrt(dx * dx + dy * dy);
    return fabs((px - ax) * dy - (py - ay) * dx) / len - STROKE;
}

// Outline of a rounded box: the outer shape less the inner one.
static double ring(double px, double py, double x0, double y0, double x1, double y1, double r, double t)
{
    double outer = roundBox(px, py, x0, y0, x1, y1, r);
    double inner = roundBox(px, py, x0 + t, y0 + t, x1 - t, y1 - t, r > t ? r - t : 0.5);
    return maxd(outer, -inner);
}

static double letterV(double x, double y)
{
    return mind(band(x, y, 3.6, 1, 10.5, 20), band(x, y, 17.4, 1, 10.5, 20));
}

static double letterO(double x, double y)
{
    return ring(x, y, 1, 1, 20, 20, 7, 5.2);
}

static double letterR(double x, double y)
{
    double d = box(x, y, 1, 1, 6.2, 20);
    double bowl = ring(x, y, -4, 1, 19.5, 12.4, 5, 5.0);
    d = mind(d, maxd(bowl, 1 - x));
    double leg = maxd(band(x, y, 9.5, 9.5, 17.8, 20), 10.5 - y);
    return mind(d, leg);
}

static double letterT(double x, double y)
{
    return mind(box(x, y, 1, 1, 20, 6.2), box(x, y, 7.9, 1, 13.1, 20));
}

static double letterU(double x, double y)
{
    return ring(x, y, 1, -12, 20, 20, 7, 5.2);
}

static double letterX(double x, double y)
{
    return mind(band(x, y, 2.2, 1, 18.8, 20), band(x, y, 18.8, 1, 2.2, 20));
}

static double letterE(double x, double y)
{
    double d = box(x, y, 1, 1, 6.2, 20);
    d = mind(d, box(x, y, 1, 1, 20, 5.8));
    d = mind(d, box(x, y, 1, 8.2, 16.5, 12.8));
    return mind(d, box(x, y, 1, 15.2, 20, 20));
}

static const struct {
    const char *file;
    double (*shape)(double x, double y);
} letters[7] = {
    {"title_v.bmp", letterV}, {"title_o.bmp", letterO}, {"title_r.bmp", letterR},
    {"title_t.bmp", letterT}, {"title_u.bmp", letterU}, {"title_x.bmp", letterX},
    {"title_e.bmp", letterE},
};

// Chrome: light sky over a dark horizon that brightens toward the bottom,
// in steps of the blue ramp (indices 48 ... 63).
static const int chromeRows[LETTER_SIZE] = {
    49, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 54,
};
#define CHROME_GLINT 192 // pale cyan, on edges lit from the upper left
#define CHROME_SHADE 61  // deep blue, on edges turned away from the light
#define LETTER_SHADOW 7  // mid grey drop shadow

static void drawLetter(Picture *p, double (*shape)(double, double))
{
    unsigned char in[LETTER_SIZE + 2][LETTER_SIZE + 2];
    memset(in, 0, sizeof(in));
    for (int y = 0; y < LETTER_SIZE; y++)
        for (int x = 0; x < LETTER_SIZE; x++) {
            double cx = x + 0.5, cy = y + 0.5;
            int inBox = cx > BOX_LO && cx < BOX_HI && cy > BOX_LO && cy < BOX_HI;
            in[y + 1][x + 1] = inBox && shape(cx, cy) <= 0;
        }
    newPicture(p, LETTER_SIZE, LETTER_SIZE, KEY);
    for (int y = 0; y < LETTER_SIZE; y++)
        for (int x = 0; x < LETTER_SIZE; x++) {
            int X = x + 1, Y = y + 1;
            if (in[Y][X]) {
                int c = chromeRows[y];
                if (!in[Y - 1][X] || !in[Y][X - 1])
                    c = CHROME_GLINT;
                else if (!in[Y + 1][X] || !in[Y][X + 1])
                    c = CHROME_SHADE;
                plot(p, x, y, palColor(c));
                continue;
            }
            int edge = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    edge |= in[Y + dy][X + dx];
            if (edge)
                plot(p, x, y, BLACK);
        }
    // Drop shadow one pixel down and right of the outlined letter.
    for (int y = LETTER_SIZE - 1; y > 0; y--)
        for (int x = LETTER_SIZE - 1; x > 0; x--)
            if (sameRgb(p->px[y * p->w + x], KEY) && !sameRgb(p->px[(y - 1) * p->w + x - 1], KEY) &&
                !sameRgb(p->px[(y - 1) * p->w + x - 1], palColor(LETTER_SHADOW)))
                plot(p, x, y, palColor(LETTER_SHADOW));
}

// ---- logo ------------------------------------------------------------------------
// The maker's mark: a ringed pinwheel and the wordmark NORVAKE over WORKS,
// in a 5 x 7 pixel font of our own.

#define LOGO_W 152
#define LOGO_H 56
#define EMBLEM_R 23.5

static const struct {
    char c;
    const char *rows[7];
} font[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

static const char *glyph(char c, int row)
{
    for (size_t i = 0; i < sizeof(font) / sizeof(font[0]); i++)
        if (font[i].c == c)
            return font[i].rows[row];
    return ".....";
}

// Text at (x, y), each font pixel a scale x scale block, with a one-pixel
// shadow below and to the right.
static void drawText(Picture *p, int x, int y, const char *s, int scale, int spacing, Rgb ink,
                     Rgb shadow)
{
    for (int pass = 0; pass < 2; pass++) {
        int off = pass == 0 ? 1 : 0;
        Rgb c = pass == 0 ? shadow : ink;
        for (int i = 0; s[i]; i++)
            for (int row = 0; row < 7; row++)
                for (int col = 0; col < 5; col++) {
                    if (glyph(s[i], row)[col] != '#')
                        continue;
                    int gx = x + i * (5 * scale + spacing) + col * scale, gy = y + row * scale;
                    for (int j = 0; j < scale; j++)
                        for (int k = 0; k < scale; k++)
                            plot(p, gx + k + off, gy + j + off, c);
                }
    }
}

static void drawEmblem(Picture *p, double cx, double cy)
{
    static const Rgb NAVY = {36, 36, 170}, SKY = {73, 146, 255}, GOLD = {255, 219, 0},
                     EMBER = {219, 36, 0};
    for (int y = 0; y < p->h; y++)
        for (int x = 0; x < p->w; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy, r = sqrt(dx * dx + dy * dy);
            if (r > EMBLEM_R)
                continue;
            if (r > EMBLEM_R - 2) {
                plot(p, x, y, BLACK);
            } else if (r > EMBLEM_R - 5) {
                plot(p, x, y, dy < -dx * 0.3 ? SKY : NAVY);
            } else if (r > EMBLEM_R - 6) {
                plot(p, x, y, BLACK);
            } else if (r < 3.5) {
                plot(p, x, y, r < 2 ? WHITE : BLACK);
            } else {
                // Three blades that curl inward like a vortex.
                double a = atan2(dy, dx) / (2 * M_PI) * 3 + r / (EMBLEM_R - 6) * 0.9;
                double f = a - floor(a);
                if (f < 0.42)
                    plot(p, x, y, f < 0.12 ? GOLD : EMBER);
                else if (f < 0.48)
                    plot(p, x, y, BLACK);
            }
        }
}

static void drawLogo(Picture *p)
{
    static const Rgb INK = {0, 0, 0}, INK_SHADOW = {146, 146, 170}, RULE = {219, 36, 0};
    newPicture(p, LOGO_W, LOGO_H, WHITE);
    drawEmblem(p, 28, 28);
    drawText(p, 60, 8, "NORVAKE", 2, 2, INK, INK_SHADOW);
    for (int x = 60; x < LOGO_W - 4; x++) {
        plot(p, x, 26, RULE);
        plot(p, x, 27, RULE);
    }
    drawText(p, 60, 33, "WORKS", 2, 6, INK, INK_SHADOW);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gen_images DIR\n");
        return 2;
    }
    Picture p;
    for (int i = 0; i < 7; i++) {
        drawLetter(&p, letters[i].shape);
        std::string path = std::string(argv[1]) + "/" + letters[i].file;
        if (writeBmp(path.c_str(), &p) < 0)
            return 1;
    }
    drawLogo(&p);
    std::string path = std::string(argv[1]) + "/tesk.bmp";
    return writeBmp(path.c_str(), &p) < 0 ? 1 : 0;
}
