// The one menu: a box in the middle of the screen, a title, the entries in
// the pixel font, a solid bar under the entry the cursor is on.
#include "screens/menu.h"

#include <stdio.h>
#include <string.h>

#include "platform/input.h"
#include "platform/letterrender.h"
#include "platform/pixelfont.h"
#include "platform/screen.h"

// Colours of the palette: white, greys, the yellow ramp.
#define COLOR_TEXT 0
#define COLOR_DIM 10
#define COLOR_BOX 15
#define COLOR_EDGE 8
#define COLOR_BAR 63
#define COLOR_BAR_TEXT 0
#define COLOR_TITLE 79

#define LINE_H 11
#define PAD 6
#define MENU_SCREEN_W 320
#define MENU_SCREEN_H 240

// Clearing the record also leaves armed at 0, so a button still held when the menu opens does
// nothing until one step has seen it released. Only the title's pointer is kept, so the text must
// outlive the menu.
void openMenu(Menu *m, const char *title, int rows)
{
    memset(m, 0, sizeof(*m));
    m->title = title;
    m->rows = rows > 0 ? rows : MENU_ENTRY_MAX;
}

MenuEntry *addEntry(Menu *m, const char *label, int action)
{
    // A full menu hands out this shared entry, so callers can set value or enabled without a
    // check; what they write there is not drawn.
    static MenuEntry spare;
    if (m->count >= MENU_ENTRY_MAX)
        return &spare;
    MenuEntry *e = &m->entry[m->count++];
    memset(e, 0, sizeof(*e));
    snprintf(e->label, sizeof(e->label), "%s", label);
    e->action = action;
    e->enabled = 1;
    return e;
}

// Shifts the window just far enough to hold the cursor: with 14 rows and top 0, a cursor on entry
// 14 gives top 1.
static void scrollToCursor(Menu *m)
{
    if (m->cursor < m->top)
        m->top = m->cursor;
    if (m->cursor >= m->top + m->rows)
        m->top = m->cursor - m->rows + 1;
}

void setMenuCursor(Menu *m, int n)
{
    if (n < 0)
        n = 0;
    // Searches downward only. With no enabled entry from n on, the cursor stands on n itself, or
    // on 0 when n is past the end.
    for (int i = n; i < m->count; i++)
        if (m->entry[i].enabled) {
            m->cursor = i;
            scrollToCursor(m);
            return;
        }
    m->cursor = n < m->count ? n : 0;
    scrollToCursor(m);
}

int menuAction(const Menu *m)
{
    if (m->cursor < 0 || m->cursor >= m->count)
        return MENU_NONE;
    return m->entry[m->cursor].action;
}

// The next enabled entry in direction d, or the cursor itself; a list of
// disabled lines (damaged replays) still scrolls, one line a press.
static int stepCursor(const Menu *m, int d)
{
    for (int i = m->cursor + d; i >= 0 && i < m->count; i += d)
        if (m->entry[i].enabled)
            return i;
    // Nothing enabled lies that way: a cursor on an enabled entry stays, one on a disabled entry
    // moves a single line.
    int i = m->cursor + d;
    return i >= 0 && i < m->count && !m->entry[m->cursor].enabled ? i : m->cursor;
}

int moveMenu(Menu *m, int pad, int btn)
{
    if (!pad && !(btn & PAD_BUTTON1)) {
        m->armed = 1;
        return MENU_NONE;
    }
    if (!m->armed)
        return MENU_NONE;
    // Any press uses up the arming, even one that changes nothing. Clearing dir here lets the
    // owner tell a fire (0) from a sideways change.
    m->armed = 0;
    m->dir = 0;
    // Up and down come first, so left, right or fire pressed in the same step is dropped.
    if (pad & (PAD_UP | PAD_DOWN)) {
        m->cursor = stepCursor(m, (pad & PAD_DOWN) ? 1 : -1);
        scrollToCursor(m);
        return MENU_NONE;
    }
    // An empty menu has its cursor at 0 and no entry there, hence the NULL.
    const MenuEntry *e = m->cursor < m->count ? &m->entry[m->cursor] : NULL;
    if (!e || !e->enabled)
        return MENU_NONE;
    if (pad & (PAD_LEFT | PAD_RIGHT)) {
        if (!e->sideways)
            return MENU_NONE;
        m->dir = (pad & PAD_RIGHT) ? 1 : -1;
        return e->action;
    }
    return (btn & PAD_BUTTON1) ? e->action : MENU_NONE;
}

static int lineWidth(const MenuEntry *e)
{
    int w = textWidth(e->label, 1);
    if (e->value[0])
        w += 3 * TEXT_ADVANCE + textWidth(e->value, 1);
    return w;
}

void drawMenu(const Menu *m)
{
    const char *title = m->title ? m->title : "";
    int shown = m->count < m->rows ? m->count : m->rows;
    int w = m->width;
    if (w <= 0) {
        w = textWidth(title, 2);
        // Measures every entry, not just those shown, so the box keeps its width while the list
        // scrolls.
        for (int i = 0; i < m->count; i++) {
            int lw = lineWidth(&m->entry[i]) + 2 * TEXT_ADVANCE;
            w = lw > w ? lw : w;
        }
        w += 2 * PAD;
        if (m->note[0] && textWidth(m->note, 1) + 2 * PAD > w)
            w = textWidth(m->note, 1) + 2 * PAD;
    }
    if (w > MENU_SCREEN_W - 4)
        w = MENU_SCREEN_W - 4;
    // Four entries without a note give 6 + 14 + 6 + 44 + 6 = 76 pixels, which puts y at 82.
    int h = PAD + 14 + 6 + shown * LINE_H + (m->note[0] ? LINE_H + 4 : 0) + PAD;
    int x = (MENU_SCREEN_W - w) / 2, y = (MENU_SCREEN_H - h) / 2;
    shadowBox(x - 1, y - 1, w + 2, h + 2, COLOR_EDGE);
    shadowBox(x, y, w, h, COLOR_BOX);
    drawText(title, x + (w - textWidth(title, 2)) / 2, y + PAD, 2, COLOR_TITLE);
    int ly = y + PAD + 14 + 6;
    for (int r = 0; r < shown; r++) {
        // Stays below count because scrollToCursor never moves top further than the cursor needs.
        int i = m->top + r;
        const MenuEntry *e = &m->entry[i];
        int on = i == m->cursor, color = e->enabled ? COLOR_TEXT : COLOR_DIM;
        if (on) {
            shadowBox(x + 2, ly - 2, w - 4, LINE_H, COLOR_BAR);
            drawText(">", x + 4, ly, 1, COLOR_BAR_TEXT);
            color = COLOR_BAR_TEXT;
        }
        drawText(e->label, x + PAD + 2 * TEXT_ADVANCE - 4, ly, 1, color);
        if (e->value[0])
            drawText(e->value, x + w - PAD - textWidth(e->value, 1), ly, 1, color);
        ly += LINE_H;
    }
    if (m->top > 0)
        drawText("+", x + w - PAD - 5, y + PAD + 4, 1, COLOR_DIM);
    if (m->top + shown < m->count)
        drawText("+", x + w - PAD - 5, ly - 2, 1, COLOR_DIM);
    if (m->note[0])
        drawText(m->note, x + (w - textWidth(m->note, 1)) / 2, ly + 4, 1, COLOR_TITLE);
}
