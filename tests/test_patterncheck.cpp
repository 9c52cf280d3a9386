// The BulletML safety check: hostile files refused with their reason,
// the library's own grammar accepted and parsed.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <bulletml/bulletmlparser.h>

#include "patterncheck.h"
#include "testutil.h"

// ---------------------------------------------------------------------------
// The file check: every case below crashes, hangs or misbehaves in the
// library; each must be refused with its reason before the library runs it.

static std::string doc(const std::string &body)
{
    return "<?xml version=\"1.0\" ?>\n<bulletml>\n" + body + "\n</bulletml>\n";
}

static std::string top(const std::string &body)
{
    return doc("<action label=\"top\">" + body + "</action>");
}

static std::string fireDir(const std::string &expr)
{
    return top("<fire><direction>" + expr + "</direction><bullet/></fire>");
}

static std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; i++)
        s += "<action>";
    s += "<wait>1</wait>";
    for (int i = 0; i < depth; i++)
        s += "</action>";
    return s;
}

TEST(BarrageCheck, RefusesHostileFiles)
{
    struct {
        const char *what;
        std::string text;
        const char *reason;
    } cases[] = {
        {"empty file", "", "empty file"},
        {"blank file", "  \n", "no XML element"},
        {"unclosed XML", "<bulletml><action label=\"top\">", "XML error"},
        {"other root", "<?xml version=\"1.0\"?><bml/>", "not <bulletml>"},
        {"declaration cut short", "<?xml ve", "malformed XML declaration"},
        {"internal DOCTYPE",
         "<!DOCTYPE bulletml [<!ENTITY n \"1\">]><bulletml><action label=\"top\"><wait>1</wait></action></bulletml>",
         "DOCTYPE with declarations"},
        {"declaration after blanks",
         "\n <?xml version=\"1.0\" mode=\"x\"?><bulletml><action label=\"top\"><wait>1</wait></action></bulletml>",
         "malformed XML declaration"},
        {"exponent", fireDir("1e3"), "unexpected 'e'"},
        {"word", fireDir("abc"), "unexpected 'a'"},
        {"hex", fireDir("0x10"), "unexpected 'x'"},
        {"open parenthesis", fireDir("(1+2"), "ends too early"},
        {"close parenthesis", fireDir("1+2)"), "unexpected ')'"},
        {"modulo", fireDir("7%3"), "no '%' operator"},
        {"unary plus", fireDir("+5"), "unexpected '+'"},
        {"two points", fireDir("1.2.3"), "unexpected '.'"},
        {"empty expression", top("<wait></wait>"), "<wait> is empty"},
        {"division by zero", fireDir("1/0"), "divides by zero"},
        {"computed zero divisor", fireDir("90/(2-2*1)"), "divides by zero"},
        {"rank divisor", fireDir("90/$rank"), "can divide by zero"},
        {"huge literal", fireDir("100000000000000000"), "number beyond"},
        {"huge product", fireDir("90000*90000"), "can reach"},
        {"$0", fireDir("$0"), "unknown variable"},
        {"$10", fireDir("$10"), "unknown variable"},
        {"parameter in top", fireDir("$1"), "uses $1 but only 0 parameters"},
        {"parameter beyond the call",
         doc("<action label=\"top\"><actionRef label=\"a\"><param>2</param></actionRef>"
             "<actionRef label=\"a\"><param>1</param><param>2</param></actionRef></action>"
             "<action label=\"a\"><wait>$2</wait></action>"),
         "uses $2 but only 1 parameter is"},
        {"parameter makes zero divisor",
         doc("<action label=\"top\"><actionRef label=\"a\"><param>0</param></actionRef></action>"
             "<action label=\"a\"><fire><direction>360/$1</direction><bullet/></fire></action>"),
         "divides by zero"},
        {"undefined bullet", top("<fire><bulletRef label=\"nope\"/></fire>"),
         "undefined label \"nope\""},
        {"undefined action", top("<actionRef label=\"nope\"/>"), "undefined label"},
        {"undefined fire", top("<fireRef label=\"nope\"/>"), "undefined label"},
        {"action calls itself", top("<wait>1</wait><actionRef label=\"top\"/>"), "leads back to itself"},
        {"two actions call each other",
         doc("<action label=\"top\"><actionRef label=\"a\"/></action>"
             "<action label=\"a\"><wait>1</wait><actionRef label=\"b\"/></action>"
             "<action label=\"b\"><repeat><times>2</times><actionRef label=\"a\"/></repeat></action>"),
         "leads back to itself"},
        {"label twice",
         doc("<action label=\"top\"><wait>1</wait></action><action label=\"top\"><wait>1</wait></action>"),
         "defined twice"},
        {"repeat without times", top("<repeat><action><wait>1</wait></action></repeat>"),
         "without <times>"},
        {"repeat without action", top("<repeat><times>3</times></repeat>"),
         "without <action> or <actionRef>"},
        {"fire without bullet", top("<fire><direction>1</direction></fire>"),
         "without <bullet> or <bulletRef>"},
        {"changeDirection without term",
         top("<changeDirection><direction>3</direction></changeDirection>"), "without <term>"},
        {"changeSpeed without speed", top("<changeSpeed><term>3</term></changeSpeed>"),
         "without <speed>"},
        {"accel without term", top("<accel><horizontal>1</horizontal></accel>"), "without <term>"},
        {"unknown element", top("<foo/>"), "unknown element <foo>"},
        {"misplaced element", top("<fire><wait>1</wait><bullet/></fire>"), "<wait> inside <fire>"},
        {"element in an expression", top("<wait>1<vanish/></wait>"), "<vanish> inside <wait>"},
        {"text outside expressions", top("<fire>hello<bullet/></fire>"), "text inside <fire>"},
        {"unknown type", top("<fire><direction type=\"spiral\">1</direction><bullet/></fire>"),
         "unknown type"},
        {"no top action", doc("<action label=\"start\"><wait>1</wait></action>"),
         "no <action> labelled \"top\""},
        {"nested repeats",
         top("<repeat><times>1000</times><action><repeat><times>1000</times><action>"
             "<fire><bullet/></fire></action></repeat></action></repeat>"),
         "commands with no <wait>"},
        {"deep nesting", top(nested(100)), "nest deeper"},
        {"deep parentheses", fireDir(std::string(200, '(') + "1" + std::string(200, ')')),
         "nests too deep"},
        {"self-feeding parameter",
         doc("<action label=\"top\"><fire><bulletRef label=\"b\"><param>1</param></bulletRef></fire></action>"
             "<bullet label=\"b\"><action><wait>1</wait><fire><speed>$1</speed><bulletRef label=\"b\">"
             "<param>$1*2</param></bulletRef></fire></action></bullet>"),
         "can reach"},
    };
    std::string dir = makeTempDir("check");
    for (auto &c : cases) {
        std::string path = dir + "/case.xml";
        writeFile(path, c.text);
        char why[256];
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why))) << c.what;
        EXPECT_NE(strstr(why, c.reason), nullptr) << c.what << ": got \"" << why << "\"";
        EXPECT_EQ(strchr(why, '\n'), nullptr) << c.what;
        EXPECT_EQ(parseBarrage(path.c_str(), why, sizeof(why)), nullptr) << c.what;
    }
    char why[256];
    EXPECT_FALSE(checkBarrage((dir + "/missing.xml").c_str(), why, sizeof(why)));
    EXPECT_FALSE(checkBarrage(dir.c_str(), why, sizeof(why)));
    EXPECT_STREQ(why, "not a regular file");
    system(("rm -rf " + dir).c_str());
}

// What the library does handle passes, and is parsed.
TEST(BarrageCheck, AcceptsTheLibrarysGrammar)
{
    const std::string cases[] = {
        fireDir("-$rank*20 + 2*-3 - -(4+5) / 2"),
        fireDir(".5 + 5. + $rand*359"),
        fireDir("90 / (1 + $rank)"),
        top("<repeat><times>3</times><action><wait>\n  10\n</wait><fire><bullet/></fire></action></repeat>"),
        // Parameters passed along references, also into inline bullets.
        doc("<action label=\"top\"><actionRef label=\"ring\"><param>8</param><param>1+$rank</param></actionRef>"
            "</action><action label=\"ring\"><repeat><times>$1</times><action><fire>"
            "<direction type=\"sequence\">360/$1</direction><speed>$2</speed><bullet><action><wait>$1</wait>"
            "<fire><speed>$2</speed><bullet/></fire></action></bullet></fire></action></repeat></action>"),
        // A bullet that fires its own kind starts a new runner each time.
        doc("<action label=\"top\"><fire><bulletRef label=\"seed\"/></fire></action>"
            "<bullet label=\"seed\"><action><wait>30</wait><fire><bulletRef label=\"seed\"/></fire>"
            "<vanish/></action></bullet>"),
        doc("<action label=\"top\"><fireRef label=\"f\"><param>2</param></fireRef><wait>1</wait></action>"
            "<fire label=\"f\"><speed>$1</speed><bullet/></fire>"),
        top(nested(30)),
        "\n" + top("<wait>1</wait><fire><bullet/></fire>"),
    };
    std::string dir = makeTempDir("check");
    for (auto &text : cases) {
        std::string path = dir + "/ok.xml";
        writeFile(path, text);
        char why[256];
        BulletMLParser *p = parseBarrage(path.c_str(), why, sizeof(why));
        EXPECT_TRUE(p) << text << "\n" << why;
        delete p;
    }
    system(("rm -rf " + dir).c_str());
}

TEST(BarrageCheck, LoadReportsOneLineNamingTheFile)
{
    std::string dir = makeTempDir("check");
    std::string path = dir + "/bad.xml";
    writeFile(path, fireDir("1/0"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadBarrage(path.c_str()), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Skipped BulletML file " + path + ": <direction>: \"1/0\" divides by zero\n");
    system(("rm -rf " + dir).c_str());
}

// ---------------------------------------------------------------------------
// Files the check's reader and the library's old TinyXML read apart, and
// patterns too heavy for one step: small fixture files, one per class.

static const std::string FIXTURES = std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures/patterncheck/";

TEST(BarrageCheck, RefusesWhatTheLibraryReadsOtherwise)
{
    struct {
        const char *file, *reason;
    } cases[] = {
        {"pi-in-action.xml", "processing instruction <?frame?>"},
        {"pi-before-root.xml", "processing instruction <?editor?>"},
        {"declaration-star.xml", "malformed XML declaration"},
        {"declaration-glued.xml", "malformed XML declaration"},
        {"declaration-keyword.xml", "malformed XML declaration"},
        {"declaration-late.xml", "XML declaration after the start"},
        {"byte-order-mark.xml", "byte-order mark"},
        {"nul-byte.xml", "control character 0"},
        {"char-reference.xml", "\"&#49;80\": the library reads no '&' references"},
        {"entity-reference.xml", "no '&' references"},
        {"comment-dash.xml", "comment opening \"<!--->\""},
        {"comment-arrow.xml", "comment opening \"<!-->\""},
        {"two-labels.xml", "two label attributes"},
        {"label-line-break.xml", "line break or tab in its label"},
        {"two-roots.xml", "more than one root element"},
        {"speed-after-bullet.xml", "<speed> after the <bullet> or <bulletRef> of a <fire>"},
        {"times-after-action.xml", "<times> after the <action> or <actionRef> of a <repeat>"},
        {"two-bullets.xml", "<fire> with more than one <bullet> or <bulletRef>"},
        {"huge-direction.xml", "can reach 200000, beyond 100000"},
        {"huge-count.xml", "number beyond"},
        {"sibling-repeats.xml", "<action> \"top\" can run 6003 commands"},
        {"reference-chain.xml", "<action> \"top\" can run"},
        {"bullet-actions.xml", "<bullet> \"b\" can run 8404 commands"},
        {"short-wait.xml", "with no <wait> between them"},
        // A carriage return in CDATA crashed the library (found by the
        // fuzzer); a line feed there ends its expression early.
        {"cdata-carriage-return.xml", "<direction>: a line break inside CDATA"},
        {"cdata-line-feed.xml", "<direction>: a line break inside CDATA"},
    };
    for (auto &c : cases) {
        std::string path = FIXTURES + "refused/" + c.file;
        char why[256];
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why))) << c.file;
        EXPECT_NE(strstr(why, c.reason), nullptr) << c.file << ": got \"" << why << "\"";
        EXPECT_EQ(strchr(why, '\n'), nullptr) << c.file;
    }

    // Generated: an expression that overflows the library's evaluation, and
    // the step of 200 sibling loops of 100000 fires each.
    std::string dir = makeTempDir("check"), path = dir + "/big.xml";
    std::string sum = "0";
    for (int i = 0; i < 100000; i++)
        sum += "+0";
    std::string loops;
    for (int i = 0; i < 200; i++)
        loops += "<repeat><times>100000</times><action><fire><bullet/></fire></action></repeat>";
    struct {
        std::string text;
        const char *reason;
    } big[] = {
        {fireDir(sum), "has more than 256 terms"},
        {top(loops + "<wait>1</wait>"), "can run 40000201 commands"},
    };
    for (auto &c : big) {
        writeFile(path, c.text);
        char why[256];
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why)));
        EXPECT_NE(strstr(why, c.reason), nullptr) << why;
    }

    // The real reason a file cannot be read.
    char why[256];
    EXPECT_FALSE(checkBarrage((dir + "/missing.xml").c_str(), why, sizeof(why)));
    EXPECT_EQ(std::string(why), std::string("cannot read the file: ") + strerror(ENOENT));
    symlink("loop.xml", (dir + "/loop.xml").c_str());
    EXPECT_FALSE(checkBarrage((dir + "/loop.xml").c_str(), why, sizeof(why)));
    EXPECT_EQ(std::string(why), std::string("cannot read the file: ") + strerror(ELOOP));
    if (geteuid() != 0) {
        writeFile(path, fireDir("1"));
        chmod(path.c_str(), 0);
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why)));
        EXPECT_STREQ(why, "cannot read the file: Permission denied");
    }
    system(("rm -rf " + dir).c_str());
}

// Loops and waits that only make a pattern last long are cheap per step:
// each of these loads and is parsed (the checker's test also runs them).
TEST(BarrageCheck, AcceptsLongRunningIdioms)
{
    const char *files[] = {"forever.xml", "long-loop.xml", "long-wait.xml", "two-tops.xml"};
    for (const char *f : files) {
        char why[256];
        BulletMLParser *p = parseBarrage((FIXTURES + "boss/" + f).c_str(), why, sizeof(why));
        EXPECT_TRUE(p) << f << ": " << why;
        delete p;
    }
}
