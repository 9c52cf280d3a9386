// The pause menu: RESUME, RESTART, TITLE, QUIT over the frozen game. It
// only answers what was chosen; the flow ends the game, restarts it or
// quits.
#ifndef PAUSEMENU_H
#define PAUSEMENU_H

// What a step of the pause menu asks for.
#define PAUSE_STAY -1
#define PAUSE_RESUME 0
#define PAUSE_RESTART 1
#define PAUSE_TITLE 2
#define PAUSE_QUIT 3

// The menu opens with the cursor on RESUME; a button held from the game
// does nothing until released.
void openPauseMenu(void);
// One logic step in the pause, on the step's pad and buttons.
int movePauseMenu(void);
// Whether the pause shows the menu: not for a replay recorded before the
// pause had one (it shows the blinking "PAUSE" and its inputs do nothing).
int pauseMenuOn(void);
void drawPauseMenu(void);

#endif
