// The title's menus, each a few lines filling the one menu record. The
// settings apply at once and are saved at once; the replay list reads the
// player's replay files; the records are the records module's.
#include "screens/titlemenus.h"

#include <stdio.h>
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/defs.h"
#include "base/savefile.h"
#include "play/barragemanager.h"
#include "platform/config.h"
#include "platform/input.h"
#include "platform/pixelfont.h"
#include "platform/soundmanager.h"
#include "screens/menu.h"
#include "screens/titlereplay.h"
#include "state/records.h"
#include "state/replay.h"

enum { SHOW_NONE, SHOW_MAIN, SHOW_SETTINGS, SHOW_REPLAYS, SHOW_RECORDS };

// The title's menu.
enum { MAIN_SETTINGS, MAIN_REPLAYS, MAIN_RECORDS, MAIN_BACK };
// The texts must keep the order of the enum, since show() gives each entry its index as its
// action.
static const char *const MAIN_ENTRIES[] = {"SETTINGS", "REPLAYS", "RECORDS", "BACK"};

// The settings, in their order.
enum { SET_MUSIC, SET_EFFECTS, SET_FIRE, SET_SLOW, SET_PAUSE, SET_QUIT, SET_DEFAULTS, SET_BACK };
static const char *const SET_ENTRIES[] = {"MUSIC", "EFFECTS", "FIRE",     "SLOW",
                                          "PAUSE", "QUIT",    "DEFAULTS", "BACK"};
// Indexed by the SET_ values; the two -1 hold the places of the volume lines, so that SET_FIRE (2)
// finds ACT_FIRE. It ends at SET_QUIT, so test for an index below SET_DEFAULTS before reading it.
static const int SET_ACTION[] = {-1, -1, ACT_FIRE, ACT_SLOW, ACT_PAUSE, ACT_QUIT};
#define VOLUME_STEP 10

#define BIND_WAIT_STEPS 313 // 5 s of 16 ms steps
#define LIST_ROWS 14
#define REC_BACK 0

// One record for all the title's menus: show says which of them menu holds now, and changing menus
// refills it. A waitAct of 0 or more means that SETTINGS waits for a new key or button, and the
// step and both press functions test it before they treat input as menu input.
static struct {
    int show;
    Menu menu;
    int waitAct;                    // the action a binding waits for, -1 none
    int waitCnt;                    // steps it has waited
    int waitArmed;                  // every key and button was released since it began
    int recCell;                    // the cell the records show
    std::vector<std::string> files; // the replay list's files, by entry
} tm = {SHOW_NONE, {}, -1, 0, 0, 0, {}};

// ---- the settings ---------------------------------------------------------

static void bindingText(int act, char *out, size_t size)
{
    char buf[32];
    std::string s;
    for (int i = 0; i < config.key[act].num; i++) {
        // A key without a name is left out. A key named "z" and pad button 1 give "Z,PAD 1"; when
        // nothing is left the line reads NONE.
        const char *n = keyName(config.key[act].code[i], buf, sizeof(buf));
        if (!n)
            continue;
        if (!s.empty())
            s += ",";
        s += n;
    }
    for (int i = 0; i < config.pad[act].num; i++) {
        snprintf(buf, sizeof(buf), "%sPAD %d", s.empty() ? "" : ",", config.pad[act].code[i]);
        s += buf;
    }
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    snprintf(out, size, "%s", s.empty() ? "NONE" : s.c_str());
}

// Rebuilds all the lines so that they show the present config. openMenu clears the cursor, so it
// is carried across; it also clears the note, so a note has to be written after this call. The
// menu ends disarmed, which makes a held direction change a volume by one step only.
static void fillSettings(void)
{
    Menu *m = &tm.menu;
    int cursor = m->cursor;
    openMenu(m, "SETTINGS", 0);
    for (int i = 0; i <= SET_BACK; i++) {
        MenuEntry *e = addEntry(m, SET_ENTRIES[i], i);
        if (i == SET_MUSIC || i == SET_EFFECTS) {
            snprintf(e->value, sizeof(e->value), "< %d >",
                     i == SET_MUSIC ? config.musicVolume : config.effectsVolume);
            e->sideways = 1;
        } else if (i < SET_DEFAULTS) {
            bindingText(SET_ACTION[i], e->value, sizeof(e->value));
        }
    }
    m->width = 250;
    m->cursor = cursor;
    m->armed = 0;
}

static void saveSettings(void)
{
    const char *path = configSavePath();
    if (!path) {
        fprintf(stderr, "Settings not saved: no folder for %s; they apply until the game ends\n",
                CONFIG_FILE_NAME);
    } else if (saveConfig(path)) {
        char shown[1024];
        printf("Settings saved: %s\n", printableName(path, shown, sizeof(shown)));
    } // else the one line of the failed save; the settings apply until the game ends
    fflush(stdout);
}

static void changeVolume(int *v, int dir)
{
    // Held within 0 and VOLUME_MAX: 5 with a step left gives -5, then 0. At either end nothing
    // changes, and the sound and the save are skipped.
    int n = *v + dir * VOLUME_STEP;
    n = n < 0 ? 0 : n > VOLUME_MAX ? VOLUME_MAX : n;
    if (n == *v)
        return;
    *v = n;
    // Applied before the sound is played, so that the player hears the new volume.
    applyVolumes();
    playChunk(SND_BONUS); // heard at once
    saveSettings();
}

static void endWait(const char *note)
{
    tm.waitAct = -1;
    // Refilled before the note is written, because the refill empties it. It also leaves the menu
    // disarmed, so a key just bound to fire does not choose the line again while it is still held.
    fillSettings();
    snprintf(tm.menu.note, sizeof(tm.menu.note), "%s", note);
}

// The window's own keys stay the window's.
static int bindableKey(int k)
{
    return k != 292 && k != 293; // F11, F12
}

static void moveBindingWait(void)
{
    int k = pressedKey(), b = pressedPadButton();
    if (k >= 0 && !bindableKey(k))
        k = -1;
    // Counted before anything else, so the wait also runs out while a key is held down throughout.
    if (++tm.waitCnt > BIND_WAIT_STEPS) {
        endWait("UNCHANGED");
        return;
    }
    // The press that chose the line is usually still down and would be bound at once. The first
    // step with everything released only arms the wait; a key counts from the step after.
    if (!tm.waitArmed) {
        tm.waitArmed = k < 0 && b < 0 && !quitHeld();
        return;
    }
    if (k < 0 && b < 0)
        return;
    char why[48];
    int act = tm.waitAct;
    // A key wins over a pad button pressed in the same step; the second argument is true for a pad
    // button. On a refusal the reason becomes the note and nothing is saved.
    if (!bindControl(act, k < 0, k >= 0 ? k : b, why, sizeof(why))) {
        endWait(why);
        return;
    }
    endWait("");
    saveSettings();
}

static void chooseSetting(int act)
{
    Menu *m = &tm.menu;
    m->note[0] = '\0';
    if (act == SET_MUSIC || act == SET_EFFECTS) {
        // Fire on a volume line comes with dir 0 and changes nothing.
        if (m->dir)
            changeVolume(act == SET_MUSIC ? &config.musicVolume : &config.effectsVolume, m->dir);
    } else if (act < SET_DEFAULTS) {
        tm.waitAct = SET_ACTION[act];
        tm.waitCnt = 0;
        tm.waitArmed = 0;
        snprintf(m->note, sizeof(m->note), "PRESS THE NEW KEY OR BUTTON");
        // Returns before the refill below, which would wipe the prompt.
        return;
    } else if (act == SET_DEFAULTS) {
        resetConfig();
        applyVolumes();
        saveSettings();
    } else {
        return;
    }
    fillSettings(); // keeps the cursor; the note is empty here
}

// ---- the replay list ---------------------------------------------------------

typedef struct {
    std::string path;
    long long when;
} ListedFile;

// One line of the list: cell, score, date and time, length, BEST; or the
// file's name and why it cannot be played.
static void listFile(const ListedFile *f, int best)
{
    char why[160], name[32], date[32], line[256];
    const char *base = strrchr(f->path.c_str(), '/');
    base = base ? base + 1 : f->path.c_str();
    // Loading the file is what fills replayInfo, so each line overwrites the global replay state;
    // fillReplayList stops the replay once all are read.
    int ok = loadReplay(f->path.c_str(), why, sizeof(why));
    // A file that loads is still refused when its library digest differs from that of the present
    // patterns.
    if (ok && replayInfo.library != libraryDigest()) {
        snprintf(why, sizeof(why), "made with another pattern library");
        ok = 0;
    }
    MenuEntry *e;
    if (ok) {
        const ReplayInfo *r = &replayInfo;
        // Widened before the multiplication so that a long game cannot overflow. At 16 ms a step,
        // 7500 steps are 120 s, shown as 2:00.
        unsigned int s = (unsigned int)((unsigned long long)r->steps * STEP_MS / 1000);
        recordDate(f->when, date, sizeof(date));
        // date + 5 leaves out the first five characters of the date text to keep the line short.
        snprintf(line, sizeof(line), "%-15s %7d %s %3u:%02u%s", cellName(r->cell, name, sizeof(name)),
                 r->score, date + 5, s / 60, s % 60, best ? " BEST" : "");
        // The action is the index the path gets in tm.files by the push_back below, so both
        // branches must add their entry before it.
        e = addEntry(&tm.menu, line, (int)tm.files.size());
    } else {
        snprintf(line, sizeof(line), "%-12s %s", base, why);
        e = addEntry(&tm.menu, line, (int)tm.files.size());
        e->enabled = 0;
    }
    tm.files.push_back(f->path);
}

static void fillReplayList(void)
{
    std::vector<ListedFile> files;
    std::vector<int> isBest;
    char path[1024];
    // One index covers both kinds: below REPLAY_KEPT the kept games, from there on the best of
    // cell i - REPLAY_KEPT.
    for (int i = 0; i < REPLAY_KEPT + GAME_CELLS; i++) {
        int best = i >= REPLAY_KEPT;
        if (!(best ? bestReplayPath(i - REPLAY_KEPT, path, sizeof(path))
                   : keptReplayPath(i, path, sizeof(path))))
            continue;
        struct stat st;
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({path, (long long)st.st_mtime});
        isBest.push_back(best);
    }
    // Sorts indexes instead of the files, so that files and isBest stay paired.
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    // Newest first; of one age, the kept games in their order, then the bests.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return files[a].when > files[b].when; });
    openMenu(&tm.menu, "REPLAYS", LIST_ROWS);
    tm.files.clear();
    for (size_t i : order)
        listFile(&files[i], isBest[i]);
    stopReplay(); // the list only read them
    if (tm.menu.count == 0)
        snprintf(tm.menu.note, sizeof(tm.menu.note), "NO REPLAYS YET");
    else
        snprintf(tm.menu.note, sizeof(tm.menu.note), "FIRE PLAYS - SLOW HELD: X4");
    tm.menu.width = 300;
    // Lands on the newest replay that can be played, passing over refused ones above it.
    setMenuCursor(&tm.menu, 0);
}

// ---- the records ---------------------------------------------------------------

static void fillRecords(void)
{
    char name[32], date[32], line[256];
    openMenu(&tm.menu, "RECORDS", 0);
    // Empty places get a line too, so the box keeps its height from cell to cell.
    for (int i = 0; i < RECORDS_KEPT; i++) {
        if (i < records.count[tm.recCell]) {
            const Record *r = &records.row[tm.recCell][i];
            snprintf(line, sizeof(line), "%d %9d  SCENE %-2d  %s", i + 1, r->score, r->scene + 1,
                     recordDate(r->when, date, sizeof(date)));
        } else {
            snprintf(line, sizeof(line), "%d         -", i + 1);
        }
        // These lines are enabled, so the cursor can stand on them, but their action is MENU_NONE
        // and firing on one counts as nothing chosen.
        addEntry(&tm.menu, line, MENU_NONE);
    }
    // BACK does double duty: fire leaves the records, left and right change the cell. Both return
    // REC_BACK, and the menu's dir tells them apart.
    MenuEntry *e = addEntry(&tm.menu, "BACK", REC_BACK);
    e->sideways = 1;
    snprintf(tm.menu.note, sizeof(tm.menu.note), "< %s >", cellName(tm.recCell, name, sizeof(name)));
    tm.menu.width = 250;
    // The record lines take entries 0 to RECORDS_KEPT - 1, so this is BACK, the one line where
    // left and right work.
    setMenuCursor(&tm.menu, RECORDS_KEPT);
}

// ---- opening and closing ----------------------------------------------------------

static void show(int which, int cursor)
{
    tm.show = which;
    tm.waitAct = -1;
    if (which == SHOW_MAIN) {
        openMenu(&tm.menu, "MENU", 0);
        for (int i = 0; i <= MAIN_BACK; i++)
            addEntry(&tm.menu, MAIN_ENTRIES[i], i);
        tm.menu.width = 130;
        setMenuCursor(&tm.menu, cursor);
    } else if (which == SHOW_SETTINGS) {
        // fillSettings keeps whatever cursor it finds, so the one left by the previous menu is
        // cleared first.
        tm.menu.cursor = 0;
        fillSettings();
    } else if (which == SHOW_REPLAYS) {
        fillReplayList();
    } else if (which == SHOW_RECORDS) {
        fillRecords();
    }
}

// Back one menu: from a menu under the title's menu to it, with the
// cursor on where it came from.
static void back(void)
{
    if (tm.show == SHOW_MAIN)
        tm.show = SHOW_NONE;
    else if (tm.show == SHOW_SETTINGS)
        show(SHOW_MAIN, MAIN_SETTINGS);
    else if (tm.show == SHOW_REPLAYS)
        show(SHOW_MAIN, MAIN_REPLAYS);
    else if (tm.show == SHOW_RECORDS)
        show(SHOW_MAIN, MAIN_RECORDS);
}

int titleMenuOpen(void)
{
    return tm.show != SHOW_NONE;
}

void closeTitleMenus(void)
{
    tm.show = SHOW_NONE;
    tm.waitAct = -1;
}

void pressTitlePause(void)
{
    // While a binding waits, the pause key must not close the menu, as it may be the very key the
    // player wants to bind.
    if (tm.waitAct >= 0)
        return;
    if (tm.show == SHOW_NONE)
        show(SHOW_MAIN, 0);
    else
        back();
}

int pressTitleQuit(void)
{
    if (tm.show == SHOW_NONE)
        return 0;
    if (tm.waitAct >= 0)
        endWait("UNCHANGED");
    else
        back();
    // Also 1 when back() has just closed the last menu, so that this press does not quit the game
    // as well.
    return 1;
}

void moveTitleMenus(void)
{
    if (tm.show == SHOW_NONE)
        return;
    // A waiting binding takes the whole step, so the keys tried do not move the cursor.
    if (tm.waitAct >= 0) {
        moveBindingWait();
        return;
    }
    int act = moveMenu(&tm.menu, getPadState(), getButtonState());
    if (act == MENU_NONE)
        return;
    switch (tm.show) {
    case SHOW_MAIN:
        if (act == MAIN_BACK)
            back();
        else
            show(act == MAIN_SETTINGS  ? SHOW_SETTINGS
                 : act == MAIN_REPLAYS ? SHOW_REPLAYS
                                       : SHOW_RECORDS,
                 0);
        break;
    case SHOW_SETTINGS:
        if (act == SET_BACK)
            back();
        else
            chooseSetting(act);
        break;
    case SHOW_REPLAYS:
        // The action is the index of the file. This list has no BACK line; the pause or quit key
        // leaves it.
        if (act >= 0 && act < (int)tm.files.size())
            askReplayFile(tm.files[act].c_str());
        break;
    case SHOW_RECORDS:
        if (!tm.menu.dir) {
            back();
        } else {
            // GAME_CELLS is added because % of a negative number is negative in C++: left from
            // cell 0 gives GAME_CELLS - 1. dir is read before fillRecords, which clears it.
            // recCell outlasts the menu, so the records open again on the cell last shown.
            tm.recCell = (tm.recCell + tm.menu.dir + GAME_CELLS) % GAME_CELLS;
            fillRecords();
            tm.menu.armed = 0;
        }
        break;
    }
}

// The key or button that opens the menu, as the title shows it.
static void menuHint(char *out, size_t size)
{
    char buf[32];
    // The first key bound to pause is named; without one, or if it has no name, the first pad
    // button; with neither the hint is empty.
    const char *n =
        config.key[ACT_PAUSE].num > 0 ? keyName(config.key[ACT_PAUSE].code[0], buf, sizeof(buf)) : NULL;
    if (n)
        snprintf(out, size, "%s: MENU", n);
    else if (config.pad[ACT_PAUSE].num > 0)
        snprintf(out, size, "PAD %d: MENU", config.pad[ACT_PAUSE].code[0]);
    else
        out[0] = '\0';
    for (char *c = out; *c; c++)
        *c = (char)toupper((unsigned char)*c);
}

void drawTitleMenus(void)
{
    if (tm.show != SHOW_NONE) {
        drawMenu(&tm.menu);
        return;
    }
    char hint[48];
    menuHint(hint, sizeof(hint));
    // Set by its right end at x 236, so a longer key name grows to the left: a hint 60 pixels wide
    // starts at 176.
    drawTextOutlined(hint, 236 - textWidth(hint, 1), 229, 1, 0, 15);
}
