// The game's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop/options.h"
#include "loop/vortuxe.h"
#include "platform/window.h"

namespace {

// Feeds made-up command lines to parseOptions and checks the status it returns, the globals it
// sets and the text it prints. The helper resets the globals, captures both output streams and
// hands everything back as one value; the help and bad-line tests go through it. The valid-line
// test builds argv itself, so that its strings still exist when replayArg is compared. The last
// test calls runGame, where a bad option must end the process.
struct Parsed {
    int status;
    std::string out, err;
};

Parsed parse(std::vector<std::string> args)
{
    replayArg = NULL;
    videoScale = 0;
    fullScreen = 0;
    args.insert(args.begin(), "vortuxe");
    // The pointers are taken only after the program name is inserted, because the insertion can
    // move the strings.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    // argc comes from args, so this terminator is not counted: "--scale 1" gives argc 3 and four
    // entries.
    argv.push_back(NULL);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Parsed p;
    p.status = parseOptions((int)args.size(), argv.data());
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

} // namespace

TEST(Options, ValidLinesSetTheirGlobals)
{
    struct {
        std::vector<std::string> args;
        int scale, full;
        const char *replay;
    } cases[] = {
        {{}, 0, 0, NULL},
        {{"--scale", "1"}, 1, 0, NULL},
        {{"--scale=8"}, 8, 0, NULL},
        {{"--fullscreen", "--scale", "3"}, 3, 1, NULL},
        {{"--replay", "run.vrp"}, 0, 0, "run.vrp"},
        {{"--replay=a b.vrp", "--fullscreen"}, 0, 1, "a b.vrp"},
    };
    for (auto &c : cases) {
        replayArg = NULL;
        videoScale = 0;
        fullScreen = 0;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "vortuxe");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        EXPECT_EQ(parseOptions((int)argv.size(), argv.data()), OPTIONS_PLAY) << args.size();
        EXPECT_EQ(videoScale, c.scale);
        EXPECT_EQ(fullScreen, c.full);
        if (c.replay)
            EXPECT_STREQ(replayArg, c.replay);
        else
            EXPECT_EQ(replayArg, nullptr);
    }
    // The last case sets replayArg and its argument strings are gone by now, so no later test may
    // read it.
    replayArg = NULL;
}

TEST(Options, HelpAndVersionPrintAndStop)
{
    // --bogus would give status 2 by itself, so status 0 and an empty error stream show that
    // parsing stops at --help.
    Parsed help = parse({"--help", "--bogus"});
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"usage: vortuxe", "--scale N", "--fullscreen", "--replay FILE", "--version",
                             "F12", "$HOME/.vortuxe/vortuxe.cfg"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(help.err, "");

    Parsed version = parse({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vortuxe ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

TEST(Options, BadLinesNameTheProblemAndShowUsage)
{
    struct {
        std::vector<std::string> args;
        const char *first;
    } cases[] = {
        {{"--bogus"}, "vortuxe: unknown option --bogus\n"},
        {{"-s"}, "vortuxe: unknown option -s\n"},
        {{"--scale"}, "vortuxe: missing value after --scale\n"},
        {{"--scale", "0"}, "vortuxe: bad value for --scale: '0'\n"},
        {{"--scale", "9"}, "vortuxe: bad value for --scale: '9'\n"},
        {{"--scale", "2x"}, "vortuxe: bad value for --scale: '2x'\n"},
        {{"--scale="}, "vortuxe: bad value for --scale: ''\n"},
        {{"--replay", ""}, "vortuxe: bad value for --replay: ''\n"},
        {{"--fullscreen=1"}, "vortuxe: no value expected: --fullscreen=1\n"},
        {{"--scale", "2", "extra"}, "vortuxe: unknown option extra\n"},
    };
    for (auto &c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.status, 2) << c.first;
        EXPECT_EQ(p.out, "");
        // The ASSERT below is needed because npos + 1 would wrap to 0 in the substr calls.
        std::string::size_type nl = p.err.find('\n');
        ASSERT_NE(nl, std::string::npos) << c.first;
        EXPECT_EQ(p.err.substr(0, nl + 1), c.first);
        EXPECT_EQ(p.err.substr(nl + 1).rfind("usage: vortuxe [", 0), 0u) << p.err;
    }
}

TEST(Options, BadOptionEndsTheGameWithStatusTwo)
{
    char a0[] = "vortuxe", a1[] = "--scale", a2[] = "12";
    char *argv[] = {a0, a1, a2, NULL};
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
    // pattern is searched for in what the child writes to stderr.
    EXPECT_EXIT(runGame(3, argv), ::testing::ExitedWithCode(2), "bad value for --scale");
}
