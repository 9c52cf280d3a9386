// The pause menu, one menu record filled at each pause.
#include "screens/pausemenu.h"

#include "platform/input.h"
#include "screens/menu.h"
#include "state/replay.h"

static const char *const PAUSE_ENTRIES[] = {"RESUME", "RESTART", "TITLE", "QUIT"};

static Menu pauseMenu;

void openPauseMenu(void)
{
    openMenu(&pauseMenu, "PAUSE", 0);
    for (int i = 0; i < 4; i++)
        addEntry(&pauseMenu, PAUSE_ENTRIES[i], i);
    pauseMenu.width = 120;
}

int pauseMenuOn(void)
{
    return replayMode != REPLAY_PLAYING || replayInfo.menus;
}

int movePauseMenu(void)
{
    if (!pauseMenuOn())
        return PAUSE_STAY;
    if (pauseMenu.count == 0) // a pause not entered by the flow (tests)
        openPauseMenu();
    int chosen = moveMenu(&pauseMenu, getPadState(), getButtonState());
    return chosen == MENU_NONE ? PAUSE_STAY : chosen;
}

void drawPauseMenu(void)
{
    if (pauseMenu.count == 0)
        openPauseMenu();
    drawMenu(&pauseMenu);
}
