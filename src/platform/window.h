// The desktop window: the 320 x 240 16-bit picture enlarged by a whole
// factor, windowed or fullscreen. Its SDL side is in video.h.
#ifndef WINDOW_H
#define WINDOW_H

#define SCALE_MAX 8
#define WINDOW_FIT_PERCENT 90 // a default window fills at most this much of the desktop

extern int videoScale;  // the factor asked for (1-8); 0: the largest that fits
extern int fullScreen;  // 1 while fullscreen
extern int windowScale; // the factor in use

// Largest factor k (1 to 8) whose 320k x 240k picture fits within percent
// of a desktop of w x h; 1 when the size is unknown (0).
int fitScale(int w, int h, int percent);

// Shows the presented 320 x 240 picture: enlarged into the window when
// scaled, then flipped.
void showFrame(void);

// Switches between window and fullscreen; keeps the old mode on failure.
// A whole screen (below) stays as it is.
void toggleFullscreen(void);

// Makes the display a screen of w x h that the game always fills, as a
// console framebuffer: when it is larger than 320 x 240 the picture is
// enlarged by the largest whole factor that fits (at most --scale's) and
// centred, and fullscreen cannot be left. The first openWindow calls it on
// SDL's fbcon driver with the framebuffer's size.
void useWholeScreen(int w, int h);

#endif
