// One menu record serves every menu: a title, a list of entries, the
// cursor. The pause menu, the title's own menu, the settings, the replay
// list and the records fill it; one step function reads the pad and one
// draw function shows it. A menu only answers what was chosen; its owner
// (and through it the flow) acts.
#ifndef MENU_H
#define MENU_H

#define MENU_ENTRY_MAX 24
#define MENU_LABEL_MAX 56

// What a step of a menu returns: nothing, or the action of the entry
// chosen (fire), or of the entry changed (left or right: dir is set).
#define MENU_NONE -1

typedef struct {
    char label[MENU_LABEL_MAX];
    char value[MENU_LABEL_MAX]; // shown at the right end of the line
    int action;                 // what the step returns for it
    int enabled;                // 0: shown dim, the cursor passes over it
    int sideways;               // left and right change it
} MenuEntry;

typedef struct {
    const char *title;
    char note[MENU_LABEL_MAX]; // a line under the entries (a hint, a refusal)
    MenuEntry entry[MENU_ENTRY_MAX];
    int count, cursor, top; // top: the first entry shown
    int rows;               // entries shown at once
    int width;              // pixels of the box, 0: fitted to the lines
    int armed;              // everything was released since the last action
    int dir;                // -1 left, +1 right for a sideways change, 0 fire
} Menu;

// Empties m and gives it a title; the cursor goes to the first entry.
void openMenu(Menu *m, const char *title, int rows);
// A new entry at the end (ignored when the menu is full); returns it.
MenuEntry *addEntry(Menu *m, const char *label, int action);
// The cursor on the first enabled entry from n on, scrolled into view.
void setMenuCursor(Menu *m, int n);
// The action under the cursor, MENU_NONE when there is none.
int menuAction(const Menu *m);
// One logic step on the pad and button bits: up and down move the cursor,
// left and right change a sideways entry, fire chooses. A press acts once;
// everything must be released before the next. Returns what was chosen.
int moveMenu(Menu *m, int pad, int btn);
// Draws m centred on the screen, over field and panels.
void drawMenu(const Menu *m);

#endif
