// Screenshots: numbered files that never replace one another, holding the
// presented picture exactly; failures reported and leaving nothing behind.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <png.h>

#include "platform/screen.h"
#include "platform/screenshot.h"
#include "testutil.h"
#include "platform/window.h"

namespace {

// The trailing slash matters because the tests append file names straight to the result, and
// saveScreenshotIn is expected to return exactly dir + name.
std::string tempDir(void)
{
    return makeTempDir("shot") + "/";
}

// Decodes a PNG through libpng's simplified API into tightly packed RGB bytes. Returns false if
// the file can't be opened or decoded; w and h are written only once the header has been read.
bool readPng(const std::string &path, int *w, int *h, std::vector<unsigned char> &rgb)
{
    png_image img;
    memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: at 3 bytes per pixel a
    // 320x240 picture needs 230400 bytes.
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    *w = img.width;
    *h = img.height;
    return png_image_finish_read(&img, NULL, rgb.data(), 0, NULL) != 0;
}

// Every display pixel different along both axes, in all three channels.
void paintDisplay(void)
{
    // Pitch counts bytes, so each row is found through a Uint8 pointer before indexing 16-bit
    // pixels. Red scales x from 0..319 to 0..255.
    for (int y = 0; y < real_video->h; y++)
        for (int x = 0; x < real_video->w; x++)
            ((Uint16 *)((Uint8 *)real_video->pixels + y * real_video->pitch))[x] =
                (Uint16)SDL_MapRGB(real_video->format, x * 255 / 319, y, (x * 7 + y * 3) & 255);
}

// A file that can't be opened gives the same empty string as an empty file.
std::string slurp(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "";
    std::string s;
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        s += (char)c;
    fclose(f);
    return s;
}

} // namespace

TEST(Screenshot, NumberedFilesHoldThePresentedPicture)
{
    bootDisplay();
    paintDisplay();
    std::string dir = tempDir();
    // A file already there keeps its number and its bytes.
    FILE *f = fopen((dir + "vortuxe-0002.png").c_str(), "wb");
    fputs("mine", f);
    fclose(f);

    char path[512];
    testing::internal::CaptureStderr();
    // The second save meets the 0002 placed above and moves on to 0003.
    const char *want[] = {"vortuxe-0001.png", "vortuxe-0003.png", "vortuxe-0004.png"};
    for (const char *name : want) {
        ASSERT_EQ(saveScreenshotIn(dir.c_str(), path, sizeof(path)), 0);
        EXPECT_EQ(std::string(path), dir + name);
    }
    // Skipping a taken number is normal and must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(slurp(dir + "vortuxe-0002.png"), "mine");

    int w, h;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(readPng(dir + "vortuxe-0001.png", &w, &h, rgb));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Uint8 r, g, b;
            Uint16 p = ((Uint16 *)((Uint8 *)real_video->pixels + y * real_video->pitch))[x];
            // Expected colours come from the stored pixel, not from paintDisplay's formula,
            // because 16 bits can't keep all 24 bits of colour.
            SDL_GetRGB(p, real_video->format, &r, &g, &b);
            // Rows have no padding: x = 2, y = 1 at width 320 starts at byte 966.
            const unsigned char *q = &rgb[(y * w + x) * 3];
            // Counting mismatches gives one failure instead of up to 76800.
            wrong += q[0] != r || q[1] != g || q[2] != b;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Screenshot, FailuresSayWhyAndLeaveNoFile)
{
    bootDisplay();
    std::string dir = tempDir();
    char path[512];

    testing::internal::CaptureStderr();
    EXPECT_EQ(saveScreenshotIn((dir + "missing/").c_str(), path, sizeof(path)), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot write " + dir + "missing/vortuxe-0001.png"), std::string::npos) << err;

    // The name vortuxe-0001.png alone is 16 characters, so with its terminator it can't fit even
    // without the folder.
    char small[16];
    testing::internal::CaptureStderr();
    EXPECT_EQ(saveScreenshotIn(dir.c_str(), small, sizeof(small)), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(writeSurfacePng((dir + "missing/frame.png").c_str(), real_video), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot write " + dir + "missing/frame.png"),
              std::string::npos);

    struct stat st;
    // A nonzero stat result means the refused save left no first-numbered file.
    EXPECT_NE(stat((dir + "vortuxe-0001.png").c_str(), &st), 0);
}

TEST(Screenshot, F12SavesInThePlayersFolder)
{
    bootDisplay();
    paintDisplay();
    std::string home = tempDir();
    // Must come before the key events, since the save folder is built from HOME.
    setenv("HOME", home.c_str(), 1);
    SDL_Event f12;
    memset(&f12, 0, sizeof(f12));
    f12.type = SDL_KEYDOWN;
    f12.key.keysym.sym = KEY_SCREENSHOT;
    testing::internal::CaptureStdout();
    handleWindowEvent(&f12);
    // The same event again must produce a second file, not replace the first.
    handleWindowEvent(&f12);
    std::string out = testing::internal::GetCapturedStdout();
    std::string dir = home + ".vortuxe/screenshots/";
    EXPECT_EQ(out, "Screenshot " + dir + "vortuxe-0001.png\nScreenshot " + dir + "vortuxe-0002.png\n");
    int w, h;
    std::vector<unsigned char> rgb;
    EXPECT_TRUE(readPng(dir + "vortuxe-0002.png", &w, &h, rgb));

    // No usable home: one line, no file anywhere.
    unsetenv("HOME");
    testing::internal::CaptureStderr();
    EXPECT_EQ(saveScreenshot(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No screenshot: no usable HOME folder\n");
}
