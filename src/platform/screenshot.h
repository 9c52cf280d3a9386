// Pictures of the display as PNG files: the F12 screenshots and the frame
// dumps of the headless driver (writeSurfacePng, in video.h).
#ifndef SCREENSHOT_H
#define SCREENSHOT_H

#include <stddef.h>
#include <stdio.h>

#define SCREENSHOT_MAX 9999

// Writes real_video as the first free "vortuxe-NNNN.png" in dir (which
// must exist and end in '/'), never replacing a file; the name written
// goes to path. Returns 0, or -1 with one line on stderr.
int saveScreenshotIn(const char *dir, char *path, size_t size);

// F12: saves real_video into the screenshots folder of the player's
// folder, "$HOME/.vortuxe/screenshots/" (made on demand), and names the
// file in one console line. Returns 0 or -1.
int saveScreenshot(void);

#endif
