// libbulletml as the project builds it (scripts/bulletml/total.patch) is
// total: whatever tree it is given, with or without the check before it,
// its runner neither hangs, crashes nor grows. Each case is parsed by the
// library's own reader and run on the foe pool in a child process that an
// alarm ends: a hang is a failure, not a wait.
#include <gtest/gtest.h>

#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <bulletml/bulletmlerror.h>
#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlparser-tinyxml.h>
#include <bulletml/calc.h>
#include <bulletml/formula-variables.h>

#include "base/defs.h"
#include "base/degutil.h"
#include "play/barragemanager.h"
#include "play/foe.h"
#include "play/patterncheck.h"
#include "play/ship.h"
#include "play/shot.h"
#include "testutil.h"

#define RUN_STEPS 400
#define ALARM_SECONDS 30

static const std::string FIXTURES = VORTUXE_SOURCE_DIR "/tests/fixtures/";

// In the child: the pattern as an enemy of each size and as the boss, each
// run RUN_STEPS steps; every record's heading stays on the circle. Exit 0.
static void runAll(const std::string &path)
{
    status = TITLE; // the ship takes no hits
    BulletMLParser *p = new BulletMLParserTinyXML(path.c_str());
    try {
        p->build();
    } catch (BulletMLError &) {
        exit(0); // refused while parsing: nothing runs
    }
    const int types[] = {0, 1, 2, BOSS_TYPE};
    for (int type : types) {
        initFoes();
        initShots();
        initShip();
        addFoe(20480, 12288, 1.0, HEADING_DOWN, 0, type, type == BOSS_TYPE ? BOSS_SHIELD : 3, p);
        for (int s = 0; s < RUN_STEPS; s++) {
            moveFoes();
            tick++;
            for (int i = 0; i < FOE_MAX; i++)
                if (foe[i].kind != NOT_EXIST && (foe[i].dir < 0 || foe[i].dir > 1023))
                    exit(3);
        }
        initFoes();
    }
    delete p;
    exit(0);
}

// "ok", or what became of the child.
static std::string runBounded(const std::string &path)
{
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(ALARM_SECONDS);
        runAll(path);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st) && WEXITSTATUS(st) == 0)
        return "ok";
    if (WIFSIGNALED(st))
        return WTERMSIG(st) == SIGALRM ? "hung" : std::string("died of ") + strsignal(WTERMSIG(st));
    return "exit " + std::to_string(WEXITSTATUS(st));
}

TEST(Library, RunsEveryTreeBounded)
{
    std::string loops;
    for (int i = 0; i < 200; i++)
        loops += "<action label=\"top" + std::to_string(i) +
                 "\"><repeat><times>1300</times><action><fire><bullet/></fire></action></repeat>"
                 "<wait>1</wait></action>";
    std::string longSum = "1";
    for (int i = 0; i < 50000; i++)
        longSum += "+1";
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        // Loops: an infinite direction, and a NaN one.
        {"infinite direction", bulletmlFire("1/0")},
        {"negative infinite direction", bulletmlFire("-1/0")},
        {"NaN direction", bulletmlFire("0/0")},
        {"double sign", bulletmlFire("1/(--1+1)")},
        {"infinite sequence turn",
         bulletmlTop(
             "<changeDirection><direction type=\"sequence\">1/0</direction><term>5</term></changeDirection>"
             "<wait>10</wait>")},
        {"infinite speed and accel",
         bulletmlTop(
             "<fire><speed>1/0</speed><bullet/></fire><changeSpeed><speed type=\"sequence\">0/0</speed>"
             "<term>4</term></changeSpeed><accel><horizontal>1/0</horizontal><term>3</term></accel>"
             "<wait>5</wait>")},
        {"infinite wait, term and times",
         bulletmlTop(
             "<changeSpeed><speed>1</speed><term>1/0</term></changeSpeed><repeat><times>-1/0</times>"
             "<action><wait>0/0</wait></action></repeat><wait>1/0</wait>")},
        // Missing children: assertions and null dereferences once.
        {"changeDirection without term",
         bulletmlTop("<changeDirection><direction>1</direction></changeDirection>")},
        {"changeSpeed without speed",
         bulletmlTop("<changeSpeed><term>3</term></changeSpeed><wait>1</wait>")},
        {"accel without term", bulletmlTop("<accel><horizontal>1</horizontal></accel><wait>1</wait>")},
        {"fire without bullet", bulletmlTop("<fire><direction>1</direction></fire><wait>1</wait>")},
        {"repeat without times",
         bulletmlTop("<repeat><action><fire><bullet/></fire></action></repeat>")},
        {"repeat without action", bulletmlTop("<repeat><times>3</times></repeat><wait>1</wait>")},
        {"no command after a bullet",
         bulletmlTop("<fire><bullet/><speed>1</speed><direction>2</direction></fire>")},
        {"empty expressions", bulletmlTop("<wait></wait><fire><direction/><bullet/></fire>")},
        {"expressions the grammar refuses",
         bulletmlTop("<wait>7%3</wait><fire><direction>(1+</direction><bullet/></fire>")},
        {"a huge expression", bulletmlFire(longSum)},
        {"undefined references",
         bulletmlTop(
             "<actionRef label=\"no\"/><fireRef label=\"no\"/><fire><bulletRef label=\"no\"/></fire><wait>1</wait>")},
        {"reference without a label",
         bulletmlTop("<actionRef/><fire><bulletRef/></fire><wait>1</wait>")},
        // Growth: references to themselves, endless loops in one step.
        {"action refers to itself", bulletmlTop("<fire><bullet/></fire><actionRef label=\"top\"/>")},
        {"action refers to itself after a wait",
         bulletmlTop("<wait>1</wait><actionRef label=\"top\"/>")},
        {"two actions refer to each other",
         bulletmlDoc("<action label=\"top\"><actionRef label=\"a\"/></action><action label=\"a\">"
                     "<actionRef label=\"top\"/></action>")},
        {"a billion rounds", bulletmlTop("<repeat><times>1000000000</times><action/></repeat>")},
        {"nested billions",
         bulletmlTop("<repeat><times>1000000000</times><action><repeat><times>1000000000</times><action>"
                     "<fire><bullet/></fire></action></repeat></action></repeat>")},
        {"200 top actions nested in another",
         bulletmlDoc("<action label=\"wrap\">" + loops + "</action>")},
        {"top action inside a bullet",
         bulletmlDoc(
             "<action label=\"top\"><fire><bulletRef label=\"b\"><param>2</param></bulletRef></fire>"
             "<wait>30</wait></action><bullet label=\"b\"><action label=\"topx\"><fire><direction>1/($1-1)"
             "</direction><bullet/></fire></action></bullet>")},
        {"labelled part run without its reference",
         bulletmlDoc("<action label=\"top\"><fire><bulletRef label=\"b\"/></fire><wait>2</wait></action>"
                     "<bullet label=\"b\"><action><fire><bullet/></fire><wait>1</wait></action></bullet>"
                     "<fire label=\"f\"><bullet/></fire>")},
    };
    std::string dir = makeTempDir("library"), path = dir + "/case.xml";
    for (auto &c : cases) {
        writeFile(path, c.text);
        EXPECT_EQ(runBounded(path), "ok") << c.what;
    }
    // The files as they stand, the DOCTYPE one read by TinyXML.
    const char *files[] = {"patterncheck/refused/doctype-hidden.xml",
                           "patterncheck/refused/top-in-bullet.xml", "hostile/zako/double-sign.xml",
                           "hostile/boss/late-sign.xml"};
    for (const char *f : files)
        EXPECT_EQ(runBounded(FIXTURES + f), "ok") << f;
    system(("rm -rf " + dir).c_str());
}

// The library's expressions as the check reads them: a sign on a sign
// cancels, a text it cannot read is 0; and the check accepts exactly those
// of these with a finite value.
TEST(Library, ReadsExpressionsAsTheCheck)
{
    struct {
        const char *expr;
        double value;
    } cases[] = {
        {"--1", 1},   {"-(-1)", 1}, {"- - -2", -2}, {"1/(--1+1)", 0.5}, {"-2+3", 1},
        {"2*-3", -6}, {"3--2", 5},  {"-(2-3)", 1},  {"-(-(-(4)))", -4}, {"1/(--1-1)", INFINITY},
        {"", 0},      {"7%3", 0},   {"(1+", 0},     {".", 0},           {"1.5.5", 1.5},
    };
    Variables::rank = 0.5;
    Variables::parameters = NULL;
    for (auto &c : cases) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        std::auto_ptr<Formula<double>> f = calc(c.expr); // the library's own type
#pragma GCC diagnostic pop
        ASSERT_TRUE(f.get()) << c.expr;
        EXPECT_EQ(f->value(), c.value) << c.expr;
    }
    const char *accepted[] = {"--1", "-(-1)", "1/(--1+1)", "-(-(-(4)))", "3--2"};
    const char *refused[] = {"1/(--1-1)", "1/(-(-1)-1)", "7%3", ""};
    char why[256];
    for (const char *e : accepted) {
        std::string t = bulletmlFire(e);
        EXPECT_TRUE(checkBarrageText(t.c_str(), t.size(), why, sizeof(why))) << e << ": " << why;
    }
    for (const char *e : refused) {
        std::string t = bulletmlFire(e);
        EXPECT_FALSE(checkBarrageText(t.c_str(), t.size(), why, sizeof(why))) << e;
    }
}
