// The options file: the built-in settings without it, every kind of value,
// bad lines reported by number while the rest applies, and the key names
// against SDL's own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/config.h"
#include "base/defs.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "testutil.h"

namespace {

// Writes small options files, reads them with the game's own loader and checks the global config
// and the text sent to stderr. load() does this for one text and returns the number of bad lines
// with the messages, while codes() turns a binding into a string that is easy to compare. Since
// config is global and outlives a test, it is reset before each loading. The key name test needs
// no file and compares against SDL directly; the last test redirects HOME and the data folder and
// puts them back at its end.
struct Loaded {
    int bad;
    std::string err;
};

Loaded load(const std::string &text)
{
    // Being static, the folder is made on the first call and shared by later ones, each of which
    // writes the same file anew.
    static std::string dir = makeTempDir("config");
    std::string path = dir + "/vortuxe.cfg";
    writeFile(path, text);
    // A file changes only the settings it names, so without the reset values from an earlier load
    // would show through.
    resetConfig();
    testing::internal::CaptureStderr();
    Loaded l;
    l.bad = loadConfig(path.c_str());
    // This also ends the capture, which must happen before the next one can begin.
    l.err = testing::internal::GetCapturedStderr();
    return l;
}

// Joins the codes in their stored order, so the tests check order as well as content: two codes
// 273 and 264 give "273,264", and an empty binding gives "".
std::string codes(const Binding &b)
{
    std::string s;
    for (int i = 0; i < b.num; i++)
        s += (i ? "," : "") + std::to_string(b.code[i]);
    return s;
}

} // namespace

TEST(Config, MissingFileKeepsTodaysControls)
{
    resetConfig();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadConfig("/nonexistent/vortuxe.cfg"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(config.musicVolume, 100);
    EXPECT_EQ(config.effectsVolume, 100);
    EXPECT_EQ(codes(config.key[ACT_UP]), "273,264");
    EXPECT_EQ(codes(config.key[ACT_FIRE]), std::to_string(KEY_FIRE));
    EXPECT_EQ(codes(config.key[ACT_SLOW]), std::to_string(KEY_SLOW));
    EXPECT_EQ(codes(config.key[ACT_PAUSE]), std::to_string(KEY_PAUSE));
    EXPECT_EQ(codes(config.key[ACT_QUIT]), std::to_string(KEY_QUIT));
    EXPECT_EQ(codes(config.pad[ACT_FIRE]), "0,3");
    EXPECT_EQ(codes(config.pad[ACT_SLOW]), "1,2");
    EXPECT_EQ(codes(config.pad[ACT_PAUSE]), "7"); // a desktop pad's Start
    EXPECT_EQ(codes(config.pad[ACT_QUIT]), "6");  // and Back
}

TEST(Config, EveryKindOfValueApplies)
{
    // The layout varies on purpose: comment and empty lines, leading blanks, no blanks around the
    // equals sign, a comment after a value, and lists with and without blanks. "Left Ctrl" shows
    // that a blank inside a key name is kept and that case does not matter.
    Loaded l = load("# volumes\n"
                    "music_volume = 40\n"
                    "\n"
                    "  effects_volume=0   # silent effects\n"
                    "key_fire = z, Left Ctrl\n"
                    "key_slow = x\n"
                    "key_up = w,up,[8]\n"
                    "key_pause = space\n"
                    "key_quit = q\n"
                    "pad_fire = 2\n"
                    "pad_slow = 3 , 4\n"
                    "pad_pause = 9\n"
                    "pad_quit = 8\n"
                    "pad_up = 12\n"
                    "pad_right = 15, 16\n");
    EXPECT_EQ(l.bad, 0);
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(config.musicVolume, 40);
    EXPECT_EQ(config.effectsVolume, 0);
    EXPECT_EQ(codes(config.key[ACT_FIRE]), "122," + std::to_string(KEY_FIRE));
    EXPECT_EQ(codes(config.key[ACT_SLOW]), "120");
    // A given list replaces the old binding instead of adding to it. Here w comes first as 119,
    // and up and [8] are present only because the line names them again.
    EXPECT_EQ(codes(config.key[ACT_UP]), "119,273,264");
    EXPECT_EQ(codes(config.key[ACT_DOWN]), "274,258"); // untouched
    EXPECT_EQ(codes(config.key[ACT_PAUSE]), "32");
    EXPECT_EQ(codes(config.key[ACT_QUIT]), "113");
    EXPECT_EQ(codes(config.pad[ACT_FIRE]), "2");
    EXPECT_EQ(codes(config.pad[ACT_SLOW]), "3,4");
    EXPECT_EQ(codes(config.pad[ACT_PAUSE]), "9");
    EXPECT_EQ(codes(config.pad[ACT_QUIT]), "8");
    EXPECT_EQ(codes(config.pad[ACT_UP]), "12");
    EXPECT_EQ(codes(config.pad[ACT_RIGHT]), "15,16");
    EXPECT_EQ(codes(config.pad[ACT_LEFT]), "");
}

// Each bad line is one report naming its line; the setting keeps its value
// and the lines after it still apply.
TEST(Config, BadLinesAreReportedAndSkipped)
{
    static const struct {
        const char *line;
        const char *reason;
    } CASES[] = {
        {"volume = 3", "unknown name 'volume'"},
        {"music_volume 30", "expected 'name = value'"},
        {"music_volume = loud", "music_volume: bad value 'loud', expected a number"},
        {"music_volume = 101", "music_volume: 101 out of range (0 to 100)"},
        {"effects_volume = -1", "effects_volume: -1 out of range (0 to 100)"},
        {"effects_volume = 5x", "effects_volume: bad value '5x', expected a number"},
        {"key_fire = ctrl", "key_fire: unknown key 'ctrl'"},
        {"key_fire = z,,x", "key_fire: empty entry in the list"},
        {"key_fire =", "key_fire: no value"},
        {"key_fire = a,b,c,d,e,f,g,h,i", "key_fire: more than 8 entries"},
        {"pad_fire = 32", "pad_fire: 32 out of range (0 to 31)"},
        {"pad_quit = start", "pad_quit: bad value 'start', expected a number"},
        {"pad_left = 1,", "pad_left: empty entry in the list"},
        {"pad_fire = 1.5", "pad_fire: bad value '1.5', expected a number"},
    };
    for (const auto &c : CASES) {
        Loaded l = load(std::string("key_slow = x\n") + c.line + "\nkey_pause = p\n");
        EXPECT_EQ(l.bad, 1) << c.line;
        std::string want = ":2: " + std::string(c.reason) + "\n";
        ASSERT_GE(l.err.size(), want.size()) << c.line;
        EXPECT_EQ(l.err.substr(l.err.size() - want.size()), want) << c.line;
        EXPECT_NE(l.err.find("vortuxe.cfg:2: "), std::string::npos) << l.err;
        EXPECT_EQ(codes(config.key[ACT_SLOW]), "120") << c.line;
        EXPECT_EQ(codes(config.key[ACT_PAUSE]), "112") << c.line;
        EXPECT_EQ(codes(config.key[ACT_FIRE]), std::to_string(KEY_FIRE)) << c.line;
        EXPECT_EQ(config.musicVolume, 100) << c.line;
        EXPECT_EQ(codes(config.pad[ACT_FIRE]), "0,3") << c.line;
    }

    Loaded l = load("music_volume = 10\n" + std::string(600, 'x') + "\neffects_volume = 20");
    EXPECT_EQ(l.bad, 1);
    EXPECT_NE(l.err.find("vortuxe.cfg:2: line too long\n"), std::string::npos) << l.err;
    EXPECT_EQ(config.musicVolume, 10);
    EXPECT_EQ(config.effectsVolume, 20); // the last line needs no newline

    // A NUL byte is a bad line of its own, counted where it stands, and
    // what is echoed from a line reaches the terminal escaped.
    static const char nul[] = "key_slow = x\nkey_fire\0 = z\nkey_pause = p\nkey_quit = \x1b[2J\n";
    l = load(std::string(nul, sizeof(nul) - 1));
    EXPECT_EQ(l.bad, 2);
    EXPECT_NE(l.err.find("vortuxe.cfg:2: a NUL byte in the line\n"), std::string::npos) << l.err;
    EXPECT_NE(l.err.find("vortuxe.cfg:4: key_quit: unknown key '\\x1b[2J'\n"), std::string::npos)
        << l.err;
    EXPECT_EQ(l.err.find('\x1b'), std::string::npos) << l.err;
    EXPECT_EQ(codes(config.key[ACT_PAUSE]), "112");
    EXPECT_EQ(codes(config.key[ACT_FIRE]), std::to_string(KEY_FIRE));
}

// What is not an options file is never read on: past 64 KB (an endless
// file of /proc behind a link) the file is refused in one line, and a FIFO
// or a device is not waited on.
TEST(Config, FilesThatAreNoOptionsFileAreRefused)
{
    std::string dir = makeTempDir("config-big");
    struct {
        const char *what;
        std::string target;
        const char *said;
    } cases[] = {
        // Under a user-mode emulator pagemap reads as an I/O error: any
        // one-line refusal will do for it.
        {"pagemap", "/proc/self/pagemap", NULL},
        {"big", dir + "/big.txt", "not read: larger than 64 KB\n"},
        {"fifo", dir + "/fifo", "cannot read: not a regular file\n"},
        {"device", "/dev/zero", "cannot read: not a regular file\n"},
    };
    writeFile(dir + "/big.txt", std::string(64 * 1024 + 1, '#'));
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    alarm(20); // a blocking read would hang here
    for (auto &c : cases) {
        std::string link = dir + "/" + c.what + ".cfg";
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        resetConfig();
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadConfig(link.c_str()), -1) << c.what;
        std::string said = testing::internal::GetCapturedStderr();
        if (c.said)
            EXPECT_EQ(said, link + ": " + c.said) << c.what;
        else
            EXPECT_TRUE(said.rfind(link + ": ", 0) == 0 && said.find('\n') == said.size() - 1) << said;
    }
    alarm(0);
    std::string fits;
    while (fits.size() < 64 * 1024 - 100)
        fits += "# a comment line, as many as fit\n";
    writeFile(dir + "/fits.cfg", fits + "music_volume = 7\n");
    resetConfig();
    EXPECT_EQ(loadConfig((dir + "/fits.cfg").c_str()), 0);
    EXPECT_EQ(config.musicVolume, 7);
}

TEST(Config, KeyNamesAreSdlsOwn)
{
    // SDL fills its key name table when its keyboard is initialised with the video, so this has to
    // precede the name lookups.
    bootDisplay();
    char buf[16];
    int named = 0;
    for (int code = 1; code < KEY_NUM; code++) {
        const char *ours = keyName(code, buf, sizeof(buf));
        const char *sdl = SDL_GetKeyName((SDLKey)code);
        if (!strcmp(sdl, "unknown key")) {
            // Codes that SDL has no name for must have none here either, rather than some
            // placeholder text.
            EXPECT_EQ(ours, nullptr) << code;
            continue;
        }
        ASSERT_NE(ours, nullptr) << code << " " << sdl;
        EXPECT_STREQ(ours, sdl) << code;
        // The way back is checked too, which requires that no two codes share a name.
        EXPECT_EQ(keyByName(sdl), code) << sdl;
        named++;
    }
    // Guards against an empty pass: if SDL knew no names, every code would take the skip above.
    EXPECT_GT(named, 200);
    EXPECT_EQ(keyByName("LEFT CTRL"), KEY_FIRE);
    EXPECT_EQ(keyByName("ctrl"), -1);
}

// A port's file in the data folder comes first; the player's settings win.
TEST(Config, ThePlayersFileGoesOverTheShippedOne)
{
    std::string dir = makeTempDir("configs");
    std::string home = dir + "/home", data = dir + "/data/";
    for (std::string d : {home, home + "/.vortuxe", data})
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    // music_volume stands in both files to show which one wins; each of the other settings stands
    // in one file only, to show that the two are merged.
    writeFile(data + "vortuxe.cfg", "key_fire = z\nmusic_volume = 40\npad_pause = 7\n");
    writeFile(home + "/.vortuxe/vortuxe.cfg", "music_volume = 70\nkey_slow = x\n");
    // Copies are needed because the setenv() below may invalidate the pointer getenv() returned.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    std::string oldData = datapath;
    setenv("HOME", home.c_str(), 1);
    setDataDir(data.c_str());
    // Only this one reset is made, before both files. Another between them would lose the shipped
    // fire key and pad button.
    resetConfig();
    loadConfigs();
    EXPECT_EQ(codes(config.key[ACT_FIRE]), "122");
    EXPECT_EQ(codes(config.key[ACT_SLOW]), "120");
    EXPECT_EQ(codes(config.pad[ACT_PAUSE]), "7");
    EXPECT_EQ(config.musicVolume, 70);

    // Neither file: the built-in settings.
    setenv("HOME", (dir + "/nobody").c_str(), 1);
    setDataDir((dir + "/none").c_str());
    resetConfig();
    loadConfigs();
    EXPECT_EQ(codes(config.key[ACT_FIRE]), std::to_string(KEY_FIRE));
    EXPECT_EQ(config.musicVolume, 100);
    // The environment, data folder and config belong to the whole process, so later tests would
    // see them changed. The checks after the switch are all EXPECT, which lets a failing test
    // still reach these lines.
    setenv("HOME", oldHome.c_str(), 1);
    setDataDir(oldData.c_str());
    resetConfig();
}

// Saving: the settings the menu changes are rewritten in place, comments
// and every other line kept, a missing one added at the end; the file reads
// back to the same settings.
TEST(Config, SavingKeepsTheOtherLinesAndReadsBack)
{
    resetConfig();
    config.musicVolume = 70;
    config.key[ACT_FIRE] = {2, {'z', KEY_FIRE}};
    config.pad[ACT_QUIT] = {0, {0}};
    std::string old = "# mine\r\n"
                      "key_up = w   # keep\n"
                      "music_volume = 20 # quieter\n"
                      "bogus line\n"
                      "music_volume = 30\n"
                      "pad_quit = 8\n";
    std::string text = configText(old.c_str());
    EXPECT_EQ(text.substr(0, text.find("effects_volume")), "# mine\r\n"
                                                           "key_up = w   # keep\n"
                                                           "music_volume = 70 # quieter\n"
                                                           "bogus line\n"
                                                           "music_volume = 70\n"
                                                           "# pad_quit = (none)\n");
    EXPECT_NE(text.find("\nkey_fire = z, left ctrl\n"), std::string::npos);
    EXPECT_EQ(configText(text.c_str()), text) << "saving twice changes nothing";

    Config saved = config;
    Loaded l = load(text);
    EXPECT_EQ(l.bad, 1) << l.err; // the bogus line, as before
    EXPECT_EQ(config.musicVolume, 70);
    EXPECT_EQ(codes(config.key[ACT_FIRE]), codes(saved.key[ACT_FIRE]));
    EXPECT_EQ(codes(config.key[ACT_UP]), std::to_string('w'));
    EXPECT_EQ(codes(config.pad[ACT_QUIT]), "6") << "an empty list leaves the built-in one";

    // A file too large to read whole is never written over.
    std::string big = makeTempDir("config-save") + "/big.cfg";
    std::string huge(64 * 1024 + 1, '#');
    writeFile(big, huge);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveConfig(big.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("settings not saved"), std::string::npos);
    std::ifstream in(big, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), huge);
}

// A new key or button becomes the action's only one and leaves any other
// action it was bound to; it is refused where it is that action's only one.
TEST(Config, BindingTakesAKeyUnlessItIsAnotherActionsOnly)
{
    struct {
        int act, pad, code, ok;
        const char *fire, *slow, *pause;
    } cases[] = {
        {ACT_FIRE, 0, 'z', 1, "122", "308", "13"},
        {ACT_FIRE, 0, KEY_SLOW, 0, "306", "308", "13"}, // slow's only key
        {ACT_SLOW, 0, KEY_FIRE, 0, "306", "308", "13"},
        {ACT_FIRE, 1, 1, 1, "1", "2", "7"},     // taken from slow, which keeps 2
        {ACT_PAUSE, 1, 3, 1, "0", "1,2", "3"},  // from fire, which keeps 0
        {ACT_FIRE, 1, 7, 0, "0,3", "1,2", "7"}, // pause's only button
        {ACT_FIRE, 0, '#', 0, "306", "308", "13"}, // the file reads '#' as a comment
        {ACT_FIRE, 0, ',', 0, "306", "308", "13"}, // and ',' as a list's comma
    };
    for (const auto &c : cases) {
        resetConfig();
        char why[64] = "";
        EXPECT_EQ(bindControl(c.act, c.pad, c.code, why, sizeof(why)), c.ok) << c.act << " " << c.code;
        const Binding *t = c.pad ? config.pad : config.key;
        EXPECT_EQ(codes(t[ACT_FIRE]), c.fire) << c.act << " " << c.code;
        EXPECT_EQ(codes(t[ACT_SLOW]), c.slow) << c.act << " " << c.code;
        EXPECT_EQ(codes(t[ACT_PAUSE]), c.pause) << c.act << " " << c.code;
        EXPECT_EQ(why[0] != '\0', !c.ok) << why;
    }
}
