// Pictures of the display as PNG files, written with libpng. What is saved
// is the 320 x 240 picture as the game presented it: the enlarged window
// adds no detail, and the same pixels are the headless driver's frames.
#include "platform/screenshot.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include <png.h>

#include "base/savefile.h"
#include "platform/video.h"

static const char SHOT_NAME[] = "vortuxe-%04d.png";
static const char SHOT_DIR[] = "screenshots/";

// The surface's pixels as 8-bit RGB rows.
static void surfaceRgb(SDL_Surface *s, std::vector<unsigned char> &rgb)
{
    rgb.resize((size_t)s->w * s->h * 3);
    for (int y = 0; y < s->h; y++) {
        const Uint16 *row = (const Uint16 *)((const Uint8 *)s->pixels + y * s->pitch);
        unsigned char *p = &rgb[(size_t)y * s->w * 3];
        for (int x = 0; x < s->w; x++, p += 3)
            SDL_GetRGB(row[x], s->format, &p[0], &p[1], &p[2]);
    }
}

static int writeRgbPng(FILE *f, const char *path, SDL_Surface *s)
{
    std::vector<unsigned char> rgb;
    surfaceRgb(s, rgb);
    png_image img;
    memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    img.width = s->w;
    img.height = s->h;
    img.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&img, f, 0, rgb.data(), 0, NULL)) {
        fprintf(stderr, "Cannot write %s: %s\n", path, img.message);
        return -1;
    }
    return 0;
}

// Closes f; a failed close (a full disk) fails the picture too. A file
// this call created is removed when it failed, so no half picture stays.
static int finish(FILE *f, const char *path, int r, bool created)
{
    if (fclose(f) != 0 && r == 0) {
        fprintf(stderr, "Cannot write %s: %s\n", path, strerror(errno));
        r = -1;
    }
    if (r != 0 && created)
        remove(path);
    return r;
}

// Only a regular file that failed half-way is removed: a device or a pipe
// given as the target stays.
int writeSurfacePng(const char *path, SDL_Surface *s)
{
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "Cannot write %s: %s\n", path, strerror(errno));
        return -1;
    }
    struct stat st;
    bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    return finish(f, path, writeRgbPng(f, path, s), regular);
}

// Numbers are tried from 1 up; the file is created exclusively, so one
// that appears meanwhile is never overwritten.
int saveScreenshotIn(const char *dir, char *path, size_t size)
{
    for (int n = 1; n <= SCREENSHOT_MAX; n++) {
        char name[32];
        snprintf(name, sizeof(name), SHOT_NAME, n);
        if ((size_t)snprintf(path, size, "%s%s", dir, name) >= size) {
            fprintf(stderr, "Screenshot folder name too long: %s\n", dir);
            return -1;
        }
        FILE *f = fopen(path, "wbx");
        if (f)
            return finish(f, path, writeRgbPng(f, path, real_video), true);
        if (errno != EEXIST) {
            fprintf(stderr, "Cannot write %s: %s\n", path, strerror(errno));
            return -1;
        }
    }
    fprintf(stderr, "No free screenshot name left in %s\n", dir);
    return -1;
}

int saveScreenshot(void)
{
    const char *home = userDir();
    if (!home) {
        fprintf(stderr, "No screenshot: no usable HOME folder\n");
        return -1;
    }
    char dir[PATH_MAX], path[PATH_MAX];
    if ((size_t)snprintf(dir, sizeof(dir), "%s%s", home, SHOT_DIR) >= sizeof(dir)) {
        fprintf(stderr, "Screenshot folder name too long: %s\n", home);
        return -1;
    }
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "Cannot make %s: %s\n", dir, strerror(errno));
        return -1;
    }
    if (saveScreenshotIn(dir, path, sizeof(path)) != 0)
        return -1;
    printf("Screenshot %s\n", path);
    fflush(stdout);
    return 0;
}
