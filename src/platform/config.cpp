// The options file. One setting a line, "name = value"; '#' starts a
// comment, blank lines are skipped. A bad line is reported and skipped,
// and the rest of the file still applies, so one typo costs one setting.
#include "platform/config.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "base/defs.h"
#include "base/savefile.h"

#define LINE_MAX_LEN 512
#define CONFIG_FILE_MAX (64 * 1024)

// SDL 1.2's key names, in code order: the named keys below 128 and from
// 256 on, and the "world" keys 160-255 by rule (see keyName).
static const struct {
    short code;
    const char *name;
} KEY_NAMES[] = {
    {8, "backspace"},     {9, "tab"},           {12, "clear"},
    {13, "return"},       {19, "pause"},        {27, "escape"},
    {32, "space"},        {127, "delete"},      {256, "[0]"},
    {257, "[1]"},         {258, "[2]"},         {259, "[3]"},
    {260, "[4]"},         {261, "[5]"},         {262, "[6]"},
    {263, "[7]"},         {264, "[8]"},         {265, "[9]"},
    {266, "[.]"},         {267, "[/]"},         {268, "[*]"},
    {269, "[-]"},         {270, "[+]"},         {271, "enter"},
    {272, "equals"},      {273, "up"},          {274, "down"},
    {275, "right"},       {276, "left"},        {277, "insert"},
    {278, "home"},        {279, "end"},         {280, "page up"},
    {281, "page down"},   {282, "f1"},          {283, "f2"},
    {284, "f3"},          {285, "f4"},          {286, "f5"},
    {287, "f6"},          {288, "f7"},          {289, "f8"},
    {290, "f9"},          {291, "f10"},         {292, "f11"},
    {293, "f12"},         {294, "f13"},         {295, "f14"},
    {296, "f15"},         {300, "numlock"},     {301, "caps lock"},
    {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"},
    {305, "right ctrl"},  {306, "left ctrl"},   {307, "right alt"},
    {308, "left alt"},    {309, "right meta"},  {310, "left meta"},
    {311, "left super"},  {312, "right super"}, {313, "alt gr"},
    {314, "compose"},     {315, "help"},        {316, "print screen"},
    {317, "sys req"},     {318, "break"},       {319, "menu"},
    {320, "power"},       {321, "euro"},        {322, "undo"},
};
#define KEY_NAME_NUM ((int)(sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0])))

// The printable keys SDL names by their own character (its key codes are
// ASCII there; capitals, '%' and '{' to '~' have no key of their own).
static const char PRINTABLE_KEYS[] = "!\"#$&'()*+,-./0123456789:;<=>?@[\\]^_`abcdefghijklmnopqrstuvwxyz";
#define WORLD_FIRST 160
#define WORLD_LAST 255

// Today's controls: arrows or the keypad move, Left Ctrl fires, Left Alt
// slows, Return pauses, Escape quits; pad buttons 0 and 3 fire, 1 and 2
// slow, and a desktop pad's Start (7 on the usual layout) pauses and its
// Back (6) quits, which in a game opens the pause menu too.
#define PAD_BACK 6
#define PAD_START 7
static const Config DEFAULT_CONFIG = {
    VOLUME_MAX,
    VOLUME_MAX,
    {
        {2, {KEY_UP, 264}},
        {2, {KEY_DOWN, 258}},
        {2, {KEY_LEFT, 260}},
        {2, {KEY_RIGHT, 262}},
        {1, {KEY_FIRE}},
        {1, {KEY_SLOW}},
        {1, {KEY_PAUSE}},
        {1, {KEY_QUIT}},
    },
    {
        {0, {0}},
        {0, {0}},
        {0, {0}},
        {0, {0}},
        {2, {0, 3}},
        {2, {1, 2}},
        {1, {PAD_START}},
        {1, {PAD_BACK}},
    },
};

Config config = DEFAULT_CONFIG;

enum { VALUE_VOLUME, VALUE_KEYS, VALUE_BUTTONS };

// Every name the file may set: what kind of value it takes and where it goes.
static const struct {
    const char *name;
    int kind;
    int action; // the binding row; for a volume, 0 music, 1 effects
} SETTINGS[] = {
    {"music_volume", VALUE_VOLUME, 0},       {"effects_volume", VALUE_VOLUME, 1},
    {"key_up", VALUE_KEYS, ACT_UP},          {"key_down", VALUE_KEYS, ACT_DOWN},
    {"key_left", VALUE_KEYS, ACT_LEFT},      {"key_right", VALUE_KEYS, ACT_RIGHT},
    {"key_fire", VALUE_KEYS, ACT_FIRE},      {"key_slow", VALUE_KEYS, ACT_SLOW},
    {"key_pause", VALUE_KEYS, ACT_PAUSE},    {"key_quit", VALUE_KEYS, ACT_QUIT},
    {"pad_up", VALUE_BUTTONS, ACT_UP},       {"pad_down", VALUE_BUTTONS, ACT_DOWN},
    {"pad_left", VALUE_BUTTONS, ACT_LEFT},   {"pad_right", VALUE_BUTTONS, ACT_RIGHT},
    {"pad_fire", VALUE_BUTTONS, ACT_FIRE},   {"pad_slow", VALUE_BUTTONS, ACT_SLOW},
    {"pad_pause", VALUE_BUTTONS, ACT_PAUSE}, {"pad_quit", VALUE_BUTTONS, ACT_QUIT},
};
#define SETTING_NUM ((int)(sizeof(SETTINGS) / sizeof(SETTINGS[0])))

void resetConfig(void)
{
    config = DEFAULT_CONFIG;
}

const char *keyName(int code, char *buf, size_t size)
{
    if (code > 0 && code < 128 && strchr(PRINTABLE_KEYS, code)) {
        snprintf(buf, size, "%c", code);
        return buf;
    }
    if (code >= WORLD_FIRST && code <= WORLD_LAST) {
        snprintf(buf, size, "world %d", code - WORLD_FIRST);
        return buf;
    }
    for (int i = 0; i < KEY_NAME_NUM; i++)
        if (KEY_NAMES[i].code == code)
            return KEY_NAMES[i].name;
    return NULL;
}

int keyByName(const char *name)
{
    char buf[16];
    for (int code = 1; code < KEY_NUM; code++) {
        const char *n = keyName(code, buf, sizeof(buf));
        if (n && !strcasecmp(n, name))
            return code;
    }
    return -1;
}

static char *trim(char *s)
{
    while (isspace((unsigned char)*s))
        s++;
    char *end = s + strlen(s);
    while (end > s && isspace((unsigned char)end[-1]))
        *--end = '\0';
    return s;
}

// A whole decimal number from lo to hi; 0 with a reason otherwise.
static int parseNumber(const char *s, int lo, int hi, int *out, char *why, size_t whyLen)
{
    char *end;
    errno = 0;
    long n = strtol(s, &end, 10);
    if (!*s || *end || errno) {
        snprintf(why, whyLen, "bad value '%s', expected a number", s);
        return 0;
    }
    if (n < lo || n > hi) {
        snprintf(why, whyLen, "%s out of range (%d to %d)", s, lo, hi);
        return 0;
    }
    *out = (int)n;
    return 1;
}

// One key name or button number of a list.
static int parseItem(int kind, const char *item, short *code, char *why, size_t whyLen)
{
    if (kind == VALUE_KEYS) {
        int k = keyByName(item);
        if (k < 0) {
            snprintf(why, whyLen, "unknown key '%s'", item);
            return 0;
        }
        *code = (short)k;
        return 1;
    }
    int n;
    if (!parseNumber(item, 0, PAD_BUTTON_MAX - 1, &n, why, whyLen))
        return 0;
    *code = (short)n;
    return 1;
}

// A comma-separated list of keys or buttons, stored only when all are good.
static int parseList(int kind, char *value, Binding *out, char *why, size_t whyLen)
{
    Binding b = {0, {0}};
    char *rest = value;
    for (;;) {
        char *comma = strchr(rest, ',');
        if (comma)
            *comma = '\0';
        char *item = trim(rest);
        if (!*item) {
            snprintf(why, whyLen, "empty entry in the list");
            return 0;
        }
        if (b.num == BIND_MAX) {
            snprintf(why, whyLen, "more than %d entries", BIND_MAX);
            return 0;
        }
        if (!parseItem(kind, item, &b.code[b.num], why, whyLen))
            return 0;
        b.num++;
        if (!comma)
            break;
        rest = comma + 1;
    }
    *out = b;
    return 1;
}

// One line, comment and newline removed. 1 when it is blank or applied.
static int applyLine(char *line, char *why, size_t whyLen)
{
    char *hash = strchr(line, '#');
    if (hash)
        *hash = '\0';
    char *s = trim(line);
    if (!*s)
        return 1;
    char *eq = strchr(s, '=');
    if (!eq) {
        snprintf(why, whyLen, "expected 'name = value'");
        return 0;
    }
    *eq = '\0';
    char *name = trim(s), *value = trim(eq + 1);
    int i;
    for (i = 0; i < SETTING_NUM; i++)
        if (!strcmp(SETTINGS[i].name, name))
            break;
    if (i == SETTING_NUM) {
        snprintf(why, whyLen, "unknown name '%s'", name);
        return 0;
    }
    char reason[160];
    int ok;
    if (!*value) {
        snprintf(reason, sizeof(reason), "no value");
        ok = 0;
    } else if (SETTINGS[i].kind == VALUE_VOLUME) {
        int *v = SETTINGS[i].action ? &config.effectsVolume : &config.musicVolume;
        ok = parseNumber(value, 0, VOLUME_MAX, v, reason, sizeof(reason));
    } else {
        Binding *b = SETTINGS[i].kind == VALUE_KEYS ? &config.key[SETTINGS[i].action]
                                                    : &config.pad[SETTINGS[i].action];
        ok = parseList(SETTINGS[i].kind, value, b, reason, sizeof(reason));
    }
    if (!ok)
        snprintf(why, whyLen, "%s: %s", name, reason);
    return ok;
}

// One line said about the file, its name and the words from it escaped.
static void reportConfig(const char *path, int lineNo, const char *what)
{
    char shownPath[PRINTABLE_MAX], shown[PRINTABLE_MAX];
    printableName(path, shownPath, sizeof(shownPath));
    printableName(what, shown, sizeof(shown));
    if (lineNo > 0)
        fprintf(stderr, "%s:%d: %s\n", shownPath, lineNo, shown);
    else
        fprintf(stderr, "%s: %s\n", shownPath, shown);
}

// The whole file into text; 0, or an errno value (EFBIG past the limit:
// what endless thing stands there, a file of /proc, is never read on).
static int readConfigFile(FILE *f, std::vector<char> &text)
{
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        text.insert(text.end(), chunk, chunk + n);
        if (text.size() > CONFIG_FILE_MAX)
            return EFBIG;
    }
    return ferror(f) ? EIO : 0;
}

int loadConfig(const char *path)
{
    errno = 0;
    FILE *f = openRegularFile(path);
    if (!f) {
        int e = errno;
        char why[96];
        snprintf(why, sizeof(why), "cannot read: %s", e ? strerror(e) : "not a regular file");
        if (e != ENOENT)
            reportConfig(path, 0, why);
        return -1;
    }
    std::vector<char> text;
    int err = readConfigFile(f, text);
    fclose(f);
    if (err) {
        char why[96];
        if (err == EFBIG)
            snprintf(why, sizeof(why), "not read: larger than %d KB", CONFIG_FILE_MAX / 1024);
        else
            snprintf(why, sizeof(why), "cannot read: %s", strerror(err));
        reportConfig(path, 0, why);
        return -1;
    }
    char line[LINE_MAX_LEN];
    char why[256];
    int lineNo = 0, bad = 0;
    for (size_t at = 0; at < text.size();) {
        const char *start = &text[at];
        const char *nl = (const char *)memchr(start, '\n', text.size() - at);
        size_t len = nl ? (size_t)(nl - start) : text.size() - at;
        at += len + 1;
        lineNo++;
        if (len >= sizeof(line) - 1) {
            reportConfig(path, lineNo, "line too long");
            bad++;
        } else if (memchr(start, '\0', len)) {
            reportConfig(path, lineNo, "a NUL byte in the line");
            bad++;
        } else {
            memcpy(line, start, len);
            line[len] = '\0';
            if (!applyLine(line, why, sizeof(why))) {
                reportConfig(path, lineNo, why);
                bad++;
            }
        }
    }
    return bad;
}

const char *configPath(void)
{
    static char path[1024];
    const char *dir = userDirName();
    if (!dir)
        return NULL;
    int n = snprintf(path, sizeof(path), "%s%s", dir, CONFIG_FILE_NAME);
    if (n < 0 || (size_t)n >= sizeof(path))
        return NULL;
    return path;
}

void loadConfigs(void)
{
    char shipped[DATAPATH_MAX + sizeof(CONFIG_FILE_NAME)];
    snprintf(shipped, sizeof(shipped), "%s%s", datapath, CONFIG_FILE_NAME);
    loadConfig(shipped);
    const char *own = configPath();
    if (own)
        loadConfig(own);
}

// ---- writing -------------------------------------------------------------------

// What the settings menu changes: these lines are written, every other line
// of the file is kept as it stands.
static const char *const SAVED[] = {"music_volume", "effects_volume", "key_fire", "key_slow",
                                    "key_pause",    "key_quit",       "pad_fire", "pad_slow",
                                    "pad_pause",    "pad_quit"};
#define SAVED_NUM ((int)(sizeof(SAVED) / sizeof(SAVED[0])))

// The value of a saved setting as the file spells it; "" for an empty list.
static std::string settingValue(const char *name)
{
    int i;
    for (i = 0; i < SETTING_NUM; i++)
        if (!strcmp(SETTINGS[i].name, name))
            break;
    char buf[32];
    if (SETTINGS[i].kind == VALUE_VOLUME) {
        snprintf(buf, sizeof(buf), "%d", SETTINGS[i].action ? config.effectsVolume : config.musicVolume);
        return buf;
    }
    const Binding *b = SETTINGS[i].kind == VALUE_KEYS ? &config.key[SETTINGS[i].action]
                                                      : &config.pad[SETTINGS[i].action];
    std::string v;
    for (int k = 0; k < b->num; k++) {
        const char *n = buf;
        if (SETTINGS[i].kind == VALUE_KEYS)
            n = keyName(b->code[k], buf, sizeof(buf));
        else
            snprintf(buf, sizeof(buf), "%d", b->code[k]);
        if (!n)
            continue;
        if (!v.empty())
            v += ", ";
        v += n;
    }
    return v;
}

// The line that sets name: "name = value", or a comment for an empty list
// (the file cannot spell one).
static std::string settingLine(const char *name)
{
    std::string v = settingValue(name);
    if (v.empty())
        return std::string("# ") + name + " = (none)";
    return std::string(name) + " = " + v;
}

// The setting a line of the file sets, or -1; the comment written for an
// empty list counts as its line.
static int savedIndex(const char *line)
{
    const char *s = line;
    while (*s == ' ' || *s == '\t')
        s++;
    if (!strncmp(s, "# ", 2) && strstr(s, " = (none)"))
        s += 2;
    for (int i = 0; i < SAVED_NUM; i++) {
        size_t n = strlen(SAVED[i]);
        if (!strncmp(s, SAVED[i], n)) {
            const char *t = s + n;
            while (*t == ' ' || *t == '\t')
                t++;
            if (*t == '=')
                return i;
        }
    }
    return -1;
}

std::string configText(const char *old)
{
    std::string out;
    int written[SAVED_NUM] = {0};
    const char *p = old ? old : "";
    while (*p) {
        const char *end = strchr(p, '\n');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        std::string line(p, len);
        int i = savedIndex(line.c_str());
        if (i >= 0) {
            size_t hash = line.find('#'), first = line.find_first_not_of(" \t");
            std::string comment =
                hash == std::string::npos || hash == first ? "" : " " + line.substr(hash);
            out += settingLine(SAVED[i]) + comment;
            written[i] = 1;
        } else {
            out += line;
        }
        out += '\n';
        p += len + (end ? 1 : 0);
    }
    for (int i = 0; i < SAVED_NUM; i++)
        if (!written[i])
            out += settingLine(SAVED[i]) + "\n";
    return out;
}

const char *configSavePath(void)
{
    static char path[1024];
    return userDir() ? configPath() : besidePref(CONFIG_FILE_NAME, path, sizeof(path));
}

// A file that cannot be read whole (too large, a read error) is never
// written over: its other lines would be lost.
int saveConfig(const char *path)
{
    std::vector<char> old;
    FILE *f = openRegularFile(path);
    if (f) {
        int err = readConfigFile(f, old);
        fclose(f);
        if (err) {
            char why[96];
            snprintf(why, sizeof(why), "settings not saved: %s",
                     err == EFBIG ? "larger than the options file may be" : strerror(err));
            reportConfig(path, 0, why);
            return 0;
        }
    }
    old.push_back('\0');
    std::string text = configText(old.data());
    return writeFileSafely(path, text.data(), text.size());
}

// ---- binding -----------------------------------------------------------------

static const char *const ACTION_NAMES[ACT_NUM] = {"UP",   "DOWN", "LEFT",  "RIGHT",
                                                  "FIRE", "SLOW", "PAUSE", "QUIT"};

static int bindingHas(const Binding *b, int code)
{
    for (int i = 0; i < b->num; i++)
        if (b->code[i] == code)
            return i;
    return -1;
}

int bindControl(int act, int pad, int code, char *why, size_t whyLen)
{
    Binding *table = pad ? config.pad : config.key;
    // A key the options file cannot name back ('#' starts a comment, ','
    // parts a list, some keys have no name) would be lost at the next start.
    char name[16];
    const char *n = pad ? "" : keyName(code, name, sizeof(name));
    if (!n || strpbrk(n, "#,")) {
        snprintf(why, whyLen, "REFUSED: NO NAME IN THE OPTIONS FILE");
        return 0;
    }
    for (int a = 0; a < ACT_NUM; a++) {
        if (a == act)
            continue;
        if (bindingHas(&table[a], code) >= 0 && table[a].num == 1) {
            snprintf(why, whyLen, "REFUSED: THE ONLY %s OF %s", pad ? "BUTTON" : "KEY", ACTION_NAMES[a]);
            return 0;
        }
    }
    for (int a = 0; a < ACT_NUM; a++) {
        int at = a == act ? -1 : bindingHas(&table[a], code);
        if (at < 0)
            continue;
        Binding *b = &table[a];
        memmove(&b->code[at], &b->code[at + 1], (size_t)(b->num - at - 1) * sizeof(b->code[0]));
        b->num--;
    }
    table[act].num = 1;
    table[act].code[0] = (short)code;
    return 1;
}
