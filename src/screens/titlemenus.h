// The title's own menu and the menus under it: SETTINGS (volumes, the
// bindings of fire, slow, pause and quit), REPLAYS (every kept game and
// best, newest first), RECORDS (the player's best five of each cell).
// They lie over the title; the cells below wait until they are closed.
#ifndef TITLEMENUS_H
#define TITLEMENUS_H

// Whether a menu lies over the title.
int titleMenuOpen(void);
// Closes them all (a game starts from the title by a replay).
void closeTitleMenus(void);
// A fresh press of the pause key on the title: opens the title's menu, or
// goes back one menu.
void pressTitlePause(void);
// A fresh press of the quit key on the title: back one menu (a binding
// that waits is left unchanged). 0 when no menu is open: the game quits.
int pressTitleQuit(void);
// One logic step of the open menu on the pad and buttons. A replay chosen
// in the list is asked for (askReplayFile); the flow plays it.
void moveTitleMenus(void);
// The open menu, and under the title's cells the button that opens it,
// over field and panels.
void drawTitleMenus(void);

#endif
