// The BulletML safety check: hostile files refused with their reason,
// the library's own grammar accepted and parsed.
#include <gtest/gtest.h>

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <bulletml/bulletmlparser.h>

#include "play/patterncheck.h"
#include "testutil.h"

// ---------------------------------------------------------------------------
// The file check: every case below crashes, hangs or misbehaves in the
// library; each must be refused with its reason before the library runs it.

static std::string nested(int depth)
{
    // nested(2) gives two opening tags, one wait and two closing tags. The tests refuse a depth of
    // 100 and accept 30, so a change of the depth limit has to stay between these or change the
    // tests too.
    std::string s;
    for (int i = 0; i < depth; i++)
        s += "<action>";
    s += "<wait>1</wait>";
    for (int i = 0; i < depth; i++)
        s += "</action>";
    return s;
}

// Puts each text into a file and expects the check to refuse it for the stated reason, not merely
// to fail. A case that is refused for some other reason counts as a failure, so each text should
// hold one fault only.
TEST(BarrageCheck, RefusesHostileFiles)
{
    // The reason is only a part of the full message. Several cases need the check to work out
    // ranges: in "huge product" each factor is below the limit of 100000 but 90000*90000 is
    // 8100000000, and in "self-feeding parameter" $1 doubles with every generation, 1, 2, 4 and so
    // on, passing the limit at 131072.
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
        {"exponent", bulletmlFire("1e3"), "unexpected 'e'"},
        {"word", bulletmlFire("abc"), "unexpected 'a'"},
        {"hex", bulletmlFire("0x10"), "unexpected 'x'"},
        {"open parenthesis", bulletmlFire("(1+2"), "ends too early"},
        {"close parenthesis", bulletmlFire("1+2)"), "unexpected ')'"},
        {"modulo", bulletmlFire("7%3"), "no '%' operator"},
        {"unary plus", bulletmlFire("+5"), "unexpected '+'"},
        {"two points", bulletmlFire("1.2.3"), "unexpected '.'"},
        {"empty expression", bulletmlTop("<wait></wait>"), "<wait> is empty"},
        {"division by zero", bulletmlFire("1/0"), "divides by zero"},
        {"computed zero divisor", bulletmlFire("90/(2-2*1)"), "divides by zero"},
        {"rank divisor", bulletmlFire("90/$rank"), "can divide by zero"},
        {"huge literal", bulletmlFire("100000000000000000"), "number beyond"},
        {"huge product", bulletmlFire("90000*90000"), "can reach"},
        {"$0", bulletmlFire("$0"), "unknown variable"},
        {"$10", bulletmlFire("$10"), "unknown variable"},
        {"parameter in top", bulletmlFire("$1"), "uses $1 but only 0 parameters"},
        {"parameter beyond the call",
         bulletmlDoc("<action label=\"top\"><actionRef label=\"a\"><param>2</param></actionRef>"
                     "<actionRef label=\"a\"><param>1</param><param>2</param></actionRef></action>"
                     "<action label=\"a\"><wait>$2</wait></action>"),
         "uses $2 but only 1 parameter is"},
        {"parameter makes zero divisor",
         bulletmlDoc("<action label=\"top\"><actionRef label=\"a\"><param>0</param></actionRef></action>"
                     "<action label=\"a\"><fire><direction>360/$1</direction><bullet/></fire></action>"),
         "divides by zero"},
        {"undefined bullet", bulletmlTop("<fire><bulletRef label=\"nope\"/></fire>"),
         "undefined label \"nope\""},
        {"undefined action", bulletmlTop("<actionRef label=\"nope\"/>"), "undefined label"},
        {"undefined fire", bulletmlTop("<fireRef label=\"nope\"/>"), "undefined label"},
        {"action calls itself", bulletmlTop("<wait>1</wait><actionRef label=\"top\"/>"),
         "leads back to itself"},
        {"two actions call each other",
         bulletmlDoc(
             "<action label=\"top\"><actionRef label=\"a\"/></action>"
             "<action label=\"a\"><wait>1</wait><actionRef label=\"b\"/></action>"
             "<action label=\"b\"><repeat><times>2</times><actionRef label=\"a\"/></repeat></action>"),
         "leads back to itself"},
        {"label twice",
         bulletmlDoc(
             "<action label=\"top\"><wait>1</wait></action><action label=\"top\"><wait>1</wait></action>"),
         "defined twice"},
        {"repeat without times", bulletmlTop("<repeat><action><wait>1</wait></action></repeat>"),
         "without <times>"},
        {"repeat without action", bulletmlTop("<repeat><times>3</times></repeat>"),
         "without <action> or <actionRef>"},
        {"fire without bullet", bulletmlTop("<fire><direction>1</direction></fire>"),
         "without <bullet> or <bulletRef>"},
        {"changeDirection without term",
         bulletmlTop("<changeDirection><direction>3</direction></changeDirection>"), "without <term>"},
        {"changeSpeed without speed", bulletmlTop("<changeSpeed><term>3</term></changeSpeed>"),
         "without <speed>"},
        {"accel without term", bulletmlTop("<accel><horizontal>1</horizontal></accel>"),
         "without <term>"},
        {"unknown element", bulletmlTop("<foo/>"), "unknown element <foo>"},
        {"misplaced element", bulletmlTop("<fire><wait>1</wait><bullet/></fire>"),
         "<wait> inside <fire>"},
        {"element in an expression", bulletmlTop("<wait>1<vanish/></wait>"), "<vanish> inside <wait>"},
        {"text outside expressions", bulletmlTop("<fire>hello<bullet/></fire>"), "text inside <fire>"},
        {"unknown type", bulletmlTop("<fire><direction type=\"spiral\">1</direction><bullet/></fire>"),
         "unknown type"},
        {"no top action", bulletmlDoc("<action label=\"start\"><wait>1</wait></action>"),
         "no <action> labelled \"top\""},
        {"nested repeats",
         bulletmlTop("<repeat><times>1000</times><action><repeat><times>1000</times><action>"
                     "<fire><bullet/></fire></action></repeat></action></repeat>"),
         "commands with no <wait>"},
        {"deep nesting", bulletmlTop(nested(100)), "nest deeper"},
        {"deep parentheses", bulletmlFire(std::string(200, '(') + "1" + std::string(200, ')')),
         "nests too deep"},
        {"blank CDATA in an action", bulletmlTop("<![CDATA[ ]]><fire><bullet/></fire><wait>1</wait>"),
         "text inside <action>"},
        {"self-feeding parameter",
         bulletmlDoc(
             "<action label=\"top\"><fire><bulletRef label=\"b\"><param>1</param></bulletRef></fire></action>"
             "<bullet label=\"b\"><action><wait>1</wait><fire><speed>$1</speed><bulletRef label=\"b\">"
             "<param>$1*2</param></bulletRef></fire></action></bullet>"),
         "can reach"},
    };
    // One directory serves the whole table; every case overwrites the same file in it.
    std::string dir = makeTempDir("check");
    for (auto &c : cases) {
        std::string path = dir + "/case.xml";
        writeFile(path, c.text);
        char why[256];
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why))) << c.what;
        EXPECT_NE(strstr(why, c.reason), nullptr) << c.what << ": got \"" << why << "\"";
        // The reason ends up in the one-line report of loadBarrage, so it must not bring a line
        // break of its own, even when it quotes text from the file.
        EXPECT_EQ(strchr(why, '\n'), nullptr) << c.what;
        // parseBarrage has to refuse the same file, which shows that it does not go past the
        // check. The result is expected to be NULL, so there is nothing to delete.
        EXPECT_EQ(parseBarrage(path.c_str(), why, sizeof(why)), nullptr) << c.what;
    }
    char why[256];
    EXPECT_FALSE(checkBarrage((dir + "/missing.xml").c_str(), why, sizeof(why)));
    // Here the path is the directory itself. It exists, so the refusal must come from the kind of
    // file and not from a failed lookup.
    EXPECT_FALSE(checkBarrage(dir.c_str(), why, sizeof(why)));
    EXPECT_STREQ(why, "not a regular file");
    system(("rm -rf " + dir).c_str());
}

// What the library does handle passes, and is parsed.
TEST(BarrageCheck, AcceptsTheLibrarysGrammar)
{
    // These are the near neighbours of refused cases. 90 / (1 + $rank) passes while 90/$rank does
    // not, since adding 1 keeps the divisor away from zero, and the "seed" bullet may fire its own
    // kind because a new runner starts each time, while an action that refers to itself is
    // refused.
    const std::string cases[] = {
        bulletmlFire("-$rank*20 + 2*-3 - -(4+5) / 2"),
        bulletmlFire(".5 + 5. + $rand*359"),
        bulletmlFire("90 / (1 + $rank)"),
        bulletmlTop(
            "<repeat><times>3</times><action><wait>\n  10\n</wait><fire><bullet/></fire></action></repeat>"),
        // Parameters passed along references, also into inline bullets.
        bulletmlDoc(
            "<action label=\"top\"><actionRef label=\"ring\"><param>8</param><param>1+$rank</param></actionRef>"
            "</action><action label=\"ring\"><repeat><times>$1</times><action><fire>"
            "<direction type=\"sequence\">360/$1</direction><speed>$2</speed><bullet><action><wait>$1</wait>"
            "<fire><speed>$2</speed><bullet/></fire></action></bullet></fire></action></repeat></action>"),
        // A bullet that fires its own kind starts a new runner each time.
        bulletmlDoc(
            "<action label=\"top\"><fire><bulletRef label=\"seed\"/></fire></action>"
            "<bullet label=\"seed\"><action><wait>30</wait><fire><bulletRef label=\"seed\"/></fire>"
            "<vanish/></action></bullet>"),
        bulletmlDoc(
            "<action label=\"top\"><fireRef label=\"f\"><param>2</param></fireRef><wait>1</wait></action>"
            "<fire label=\"f\"><speed>$1</speed><bullet/></fire>"),
        bulletmlTop(nested(30)),
        "\n" + bulletmlTop("<wait>1</wait><fire><bullet/></fire>"),
    };
    std::string dir = makeTempDir("check");
    for (auto &text : cases) {
        std::string path = dir + "/ok.xml";
        writeFile(path, text);
        char why[256];
        // The caller owns the parser that comes back. Deleting it is also fine after a failure,
        // when the pointer is NULL.
        BulletMLParser *p = parseBarrage(path.c_str(), why, sizeof(why));
        EXPECT_TRUE(p) << text << "\n" << why;
        delete p;
    }
    system(("rm -rf " + dir).c_str());
}

// Compares the whole captured text, not a part of it, so the prefix, the path, the element, the
// quoted expression and the single line feed at the end are all fixed by this test.
TEST(BarrageCheck, LoadReportsOneLineNamingTheFile)
{
    std::string dir = makeTempDir("check");
    std::string path = dir + "/bad.xml";
    writeFile(path, bulletmlFire("1/0"));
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

// Works like the hostile-file test but reads ready-made files, because some of the faults lie in
// exact bytes, such as a NUL or a byte-order mark. Only checkBarrage is called here.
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
        {"sibling-repeats.xml", "<action> \"top\" can run 6004 commands"},
        {"reference-chain.xml", "<action> \"top\" can run"},
        {"bullet-actions.xml", "<bullet> \"b\" can run 6006 commands"},
        {"short-wait.xml", "with no <wait> between them"},
        // A carriage return in CDATA crashed the library (found by the
        // fuzzer); a line feed there ends its expression early.
        {"cdata-carriage-return.xml", "<direction>: a line break inside CDATA"},
        {"cdata-line-feed.xml", "<direction>: a line break inside CDATA"},
        // The library runs "top..." labels wherever they stand; its TinyXML
        // would read a tree hidden in the DOCTYPE.
        {"top-in-bullet.xml", "\"1/($1-1)\" uses $1 but only 0 parameters are passed"},
        {"doctype-hidden.xml", "reader finds a DOCTYPE holding a '>'"},
    };
    // The file name stands in for the description in each failure message, so the fixture at fault
    // can be found from the output.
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
    // The sum has 100001 terms but its value is 0 throughout. No range limit can refuse it, which
    // leaves the limit of 256 terms as the only reason.
    std::string sum = "0";
    for (int i = 0; i < 100000; i++)
        sum += "+0";
    // A pass of these loops counts as three commands, as 1300 passes make 3900. The 200 loops thus
    // give 200 * 100000 * 3 = 60000000, and the repeats and the enclosing action's own commands
    // bring the expected figure to 60000202. The tops are heavy only together: 200 * 3900 is
    // 780000 commands, which is why their expected reason speaks of one step of all top actions.
    std::string loops, tops, attrs;
    for (int i = 0; i < 200; i++)
        loops += "<repeat><times>100000</times><action><fire><bullet/></fire></action></repeat>";
    // 200 top actions of 3900 commands each, nested in one that is not.
    for (int i = 0; i < 200; i++)
        tops += "<action label=\"top" + std::to_string(i) +
                "\"><repeat><times>1300</times><action><fire><bullet/></fire></action></repeat>"
                "<wait>1</wait></action>";
    // 90,000 attributes on one element: refused at once, not compared pair by pair.
    for (int i = 0; i < 90000; i++)
        attrs += " a" + std::to_string(i) + "=\"1\"";
    // The texts that need the generated strings come first; the last three are short and differ
    // from a plain file only in a blank in an end tag or in an attribute name.
    struct {
        std::string text;
        const char *reason;
    } big[] = {
        {bulletmlFire(sum), "has more than 256 terms"},
        {bulletmlTop(loops + "<wait>1</wait>"), "can run 60000202 commands"},
        {bulletmlDoc("<action label=\"top\"><wait>1</wait></action><action label=\"wrap\">" + tops +
                     "</action>"),
         "one step of the top actions can run"},
        {bulletmlDoc("<action label=\"top\"" + attrs + "><wait>1</wait></action>"),
         "has more than 8 attributes"},
        // Markup TinyXML reads otherwise, its tree never checked.
        {bulletmlDoc("<action label=\"top\"><wait>1</wait></action >"), "reader finds an end tag"},
        {bulletmlDoc("<action label=\"top\" x.y=\"1\"><wait>1</wait></action>"), "reader finds a tag"},
        {bulletmlDoc("<action label=\"top\" \xc3\xa9=\"1\"><wait>1</wait></action>"),
         "reader finds a tag"},
    };
    for (auto &c : big) {
        writeFile(path, c.text);
        char why[256];
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why)));
        EXPECT_NE(strstr(why, c.reason), nullptr) << why;
    }

    // The real reason a file cannot be read.
    char why[256];
    // The expected text is built with strerror, so it follows the system's own wording for the
    // error code.
    EXPECT_FALSE(checkBarrage((dir + "/missing.xml").c_str(), why, sizeof(why)));
    EXPECT_EQ(std::string(why), std::string("cannot read the file: ") + strerror(ENOENT));
    // The link's target is relative to its own directory, so it points at itself and opening it
    // fails with ELOOP.
    symlink("loop.xml", (dir + "/loop.xml").c_str());
    EXPECT_FALSE(checkBarrage((dir + "/loop.xml").c_str(), why, sizeof(why)));
    EXPECT_EQ(std::string(why), std::string("cannot read the file: ") + strerror(ELOOP));
    // Root can read a file whatever its mode bits say, so the mode 0 case would not fail for it
    // and is left out.
    if (geteuid() != 0) {
        // The text is a valid pattern, which leaves the missing read permission as the only ground
        // for refusal.
        writeFile(path, bulletmlFire("1"));
        chmod(path.c_str(), 0);
        EXPECT_FALSE(checkBarrage(path.c_str(), why, sizeof(why)));
        EXPECT_STREQ(why, "cannot read the file: Permission denied");
    }
    // The unreadable file does not hinder this, since removing a file needs write permission on
    // its directory, not on the file.
    system(("rm -rf " + dir).c_str());
}

// Loops and waits that only make a pattern last long are cheap per step:
// each of these loads and is parsed (the checker's test also runs them).
TEST(BarrageCheck, AcceptsLongRunningIdioms)
{
    // These patterns run long without doing much in one step. They guard the command limit from
    // the other side: a stricter count that also added up work across waits would refuse them.
    const char *files[] = {"forever.xml", "long-loop.xml", "long-wait.xml", "two-tops.xml"};
    for (const char *f : files) {
        char why[256];
        BulletMLParser *p = parseBarrage((FIXTURES + "boss/" + f).c_str(), why, sizeof(why));
        EXPECT_TRUE(p) << f << ": " << why;
        delete p;
    }
}

// ---------------------------------------------------------------------------
// The library's tree is built from the check's own document: it must be the
// tree the library's TinyXML reader builds, node for node and number for
// number, and where TinyXML reads the markup otherwise, its reading (or its
// error) stands.

#include <dirent.h>

#include <map>
#include <vector>

#include <bulletml/bulletmlerror.h>
#include <bulletml/bulletmlparser-tinyxml.h>
#include <bulletml/bulletmlrunner.h>
#include <bulletml/bulletmltree.h>
#include <bulletml/formula-variables.h>

// A runner that only serves the formulas their $rand.
class FixedRunner : public BulletMLRunner {
  public:
    // The base class needs a parser; treeOf passes the one whose tree it is about to describe.
    explicit FixedRunner(BulletMLParser *p) : BulletMLRunner(p) {}
    double getBulletDirection() override { return 0; }
    double getAimDirection() override { return 0; }
    double getBulletSpeed() override { return 0; }
    double getDefaultSpeed() override { return 1; }
    double getRank() override { return 0; }
    // Returns a fixed value in place of a random one, so that a formula with $rand gives the same
    // result for both trees. describe changes rnd between its two evaluations.
    double getRand() override { return rnd; }
    void createSimpleBullet(double, double) override {}
    void createBullet(BulletMLState *, double, double) override {}
    int getTurn() override { return 0; }
    void doVanish() override {}
    double rnd = 0;
};

// Names the kinds of node whose content is a formula. describe asks only these for a value, so a
// new kind of expression node has to be added here or its numbers go uncompared.
static int isExpression(BulletMLNode::Name n)
{
    return n == BulletMLNode::wait || n == BulletMLNode::term || n == BulletMLNode::times ||
           n == BulletMLNode::direction || n == BulletMLNode::speed || n == BulletMLNode::horizontal ||
           n == BulletMLNode::vertical || n == BulletMLNode::param;
}

// The tree in preorder, one line per node: name, type, reference, and each
// value under two settings of $rank, $rand and the parameters, bit for bit.
static void describe(BulletMLNode *n, FixedRunner *r, std::map<BulletMLNode *, int> &at,
                     std::vector<BulletMLNode *> &order, std::vector<std::string> &out)
{
    char line[256];
    // The index is taken before anything is added for this node, so it equals the line the node
    // will get in out and its place in order. treeOf relies on these three staying in step.
    at[n] = (int)out.size();
    order.push_back(n);
    // len carries the write position from one snprintf to the next. The longest line is far below
    // the 256 bytes: a value takes 17 characters, so two of them add 34 to the name and type.
    int len = snprintf(line, sizeof(line), "%d type %d", n->getName(), n->getType());
    if (n->getName() == BulletMLNode::bulletRef || n->getName() == BulletMLNode::actionRef ||
        n->getName() == BulletMLNode::fireRef)
        len += snprintf(line + len, sizeof(line) - len, " ref %d", n->getRefID());
    if (isExpression(n->getName())) {
        // Static, because Variables::parameters keeps a pointer to the list after this function
        // returns. Each list has nine values, enough for $1 to $9.
        static std::vector<double> params[2] = {{1.5, 2, 3, 4, 5, 6, 7, 8, 9},
                                                {-0.3, 7.25, 1e3, 0.1, 2, 3, 4, 5, 6}};
        // Two settings are needed because one can hide a difference: a formula "$rank" and a
        // constant 0.17 agree in the first round, but in the second the rank is 0.83.
        for (int k = 0; k < 2; k++) {
            // The formulas read these globals when getValue runs, so all of them must be set
            // before the call. The runner is a local of treeOf and the pointer is good only while
            // that function runs.
            Variables::rank = k ? 0.83 : 0.17;
            Variables::parameters = &params[k];
            Variables::runner = r;
            r->rnd = k ? 0.61 : 0.29;
            double v = n->getValue();
            // Copying the bits into an integer shows every difference. Printed as decimals, two
            // doubles that differ in the last bit could look the same, and a comparison with ==
            // would take 0.0 and -0.0 as equal.
            unsigned long long bits;
            memcpy(&bits, &v, sizeof(bits));
            len += snprintf(line + len, sizeof(line) - len, " %016llx", bits);
        }
    }
    // The node's line goes in before those of its children, which makes the order a preorder and
    // keeps the index stored above correct.
    out.push_back(line);
    for (auto c = n->childBegin(); c != n->childEnd(); c++)
        describe(*c, r, at, order, out);
}

// The <bulletml> node, which the parser keeps to itself.
struct TreeAccess : BulletMLParser {
    // Naming the protected member through the derived class is allowed here, and the result is a
    // pointer to a member of BulletMLParser itself. It therefore works on any parser, with no cast
    // and without a TreeAccess object ever being made.
    static BulletMLNode *root(BulletMLParser *p) { return p->*(&TreeAccess::bulletml_); }
};

// Turns a parser into a list of strings that can be compared with another parser's. Node addresses
// differ between two trees, so nodes are named by their preorder index: first one line per node,
// then the orientation, the top actions and the targets of the references.
static std::vector<std::string> treeOf(BulletMLParser *p)
{
    std::map<BulletMLNode *, int> at;
    std::vector<BulletMLNode *> order;
    std::vector<std::string> out;
    FixedRunner r(p);
    describe(TreeAccess::root(p), &r, at, order, out);
    out.push_back(p->isHorizontal() ? "horizontal" : "vertical");
    // count is asked first because at[t] would add a missing node with index 0 and so make it look
    // like the root. A top action outside the tree shows as -1.
    for (BulletMLNode *t : p->getTopActions())
        out.push_back("top " + std::to_string(at.count(t) ? at[t] : -1));
    for (size_t i = 0; i < order.size(); i++) {
        BulletMLNode *n = order[i];
        BulletMLNode::Name name = n->getName();
        // Each kind of reference has its own table of numbers in the parser, so the node's name
        // decides which lookup is used. Other nodes give NULL and add no line.
        BulletMLNode *target = name == BulletMLNode::bulletRef   ? p->getBulletRef(n->getRefID())
                               : name == BulletMLNode::actionRef ? p->getActionRef(n->getRefID())
                               : name == BulletMLNode::fireRef   ? p->getFireRef(n->getRefID())
                                                                 : NULL;
        if (target)
            out.push_back("ref " + std::to_string(i) + " -> " + std::to_string(at[target]));
    }
    return out;
}

// One file: the tree of parseBarrage is the library's own, or both fail.
// 1 if the check passed it.
static int sameAsLibrary(const std::string &path)
{
    char why[256];
    // A refused file is not given to the library and counts as 0. Callers have to check the sum,
    // or a run in which everything was refused would pass unnoticed.
    if (!checkBarrage(path.c_str(), why, sizeof(why)))
        return 0;
    BulletMLParser *ours = parseBarrage(path.c_str(), why, sizeof(why));
    // This parser reads the file again with the library's own TinyXML, independent of the document
    // that the check has built.
    BulletMLParser *theirs = new BulletMLParserTinyXML(path.c_str());
    try {
        theirs->build();
    } catch (BulletMLError &) {
        // When the library throws, ours must have failed as well, and with the library's kind of
        // error: "BulletML error: " is 16 characters long, and what follows may vary. The file
        // still counts as passed, because the check let it through.
        EXPECT_EQ(ours, nullptr) << path;
        EXPECT_EQ(strncmp(why, "BulletML error: ", 16), 0) << path << ": " << why;
        delete theirs;
        delete ours;
        return 1;
    }
    EXPECT_TRUE(ours) << path << ": " << why;
    // EXPECT_TRUE reports a failure but goes on, so the NULL case has to be kept away from treeOf.
    if (ours) {
        EXPECT_EQ(treeOf(ours), treeOf(theirs)) << path;
    }
    delete theirs;
    delete ours;
    return 1;
}

static void xmlFilesIn(const std::string &dir, std::vector<std::string> &out)
{
    // A directory that cannot be opened adds nothing and raises no error, so the tests that use
    // the list must make sure it is long enough.
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name, path = dir + "/" + name;
        struct stat st;
        // Skipping names that begin with a dot drops "." and "..", which would otherwise make the
        // recursion endless. lstat does not follow links, so a symbolic link is neither a
        // directory nor a regular file below and is passed over.
        if (name[0] == '.' || lstat(path.c_str(), &st) < 0)
            continue;
        if (S_ISDIR(st.st_mode))
            xmlFilesIn(path, out);
        else if (S_ISREG(st.st_mode) && name.size() > 4 && name.substr(name.size() - 4) == ".xml")
            out.push_back(path);
    }
    closedir(d);
}

TEST(BarrageCheck, BuildsTheLibrarysOwnTree)
{
    std::vector<std::string> files;
    xmlFilesIn(std::string(VORTUXE_SOURCE_DIR) + "/data", files);
    xmlFilesIn(std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures", files);
    int passed = 0;
    for (auto &f : files)
        passed += sameAsLibrary(f);
    // Without this lower limit the test would succeed with no comparison at all if the directories
    // were missing or the check refused every file.
    EXPECT_GE(passed, 75);

    // What the two readers could read apart: text folded, CDATA, comments,
    // quotes and blanks in tags.
    const std::string fire = "<fire><bullet/></fire><wait>1</wait>";
    // Every text here must pass the check, since a refused one would never be compared. The
    // expressions fold to the same formula only if both readers treat blanks, line ends, CDATA and
    // comments alike.
    const std::string cases[] = {
        bulletmlFire("<![CDATA[ 10 + $rank*2 ]]>"),
        bulletmlFire("\n\t 90 \n  *\t$rand\r\n - 3 "),
        bulletmlFire("<!-- aim --> -$rank * 20"),
        bulletmlTop("<!-- first -->" + fire + "<!-- last -->"),
        bulletmlDoc("<action label = 'top' >" + fire + "</action>"),
        bulletmlDoc("<action\nlabel=\"top\">" + fire + "</action>"),
        bulletmlDoc("<action label=\"top&amp;\">" + fire + "</action><action label=\"top2\" x='\"'>" +
                    fire + "</action>"),
        "<!DOCTYPE bulletml SYSTEM \"bulletml.dtd\"><bulletml><action label=\"top\">" + fire +
            "</action></bulletml>",
        "<bulletml type=\"horizontal\"><action label=\"top\">" + fire + "</action></bulletml>",
        bulletmlDoc(
            "<action label=\"top\"><fire><direction type=\"aim\">$rand*360</direction>"
            "<speed type='relative'>1</speed><bulletRef label=\"b\"><param>2</param></bulletRef></fire>"
            "<wait>1</wait></action><bullet label=\"b\"><speed>$1</speed></bullet>"),
    };
    std::string dir = makeTempDir("tree"), path = dir + "/t.xml";
    int checked = 0;
    for (auto &text : cases) {
        writeFile(path, text);
        checked += sameAsLibrary(path);
    }
    // sameAsLibrary returns 0 without any failure for a refused text, so the count has to equal
    // the size of the table.
    EXPECT_EQ(checked, (int)(sizeof(cases) / sizeof(cases[0])));
    system(("rm -rf " + dir).c_str());
}

// The check reads its numbers without strtod where one division gives
// strtod's double: every number of every shipped and fixture pattern, a
// sweep of random ones and the edges must come out bit for bit the same.
static void expectStrtod(const std::string &n)
{
    const char *end;
    double v;
    // plainNumber may decline a number, and then there is nothing to compare. Whether it accepts
    // the right ones is tested by the table of edges further down.
    if (!plainNumber(n.c_str(), &end, &v))
        return;
    char *want = NULL;
    double w = strtod(n.c_str(), &want);
    EXPECT_EQ(memcmp(&v, &w, sizeof(v)), 0) << n;
    // The end must agree too, since a reader that stopped elsewhere could return a fitting value
    // and still leave the rest of the expression wrong. For "1.2.3" both stop before the second
    // point.
    EXPECT_EQ(end, want) << n;
}

// Tries the number reader on three sources in turn: the digits in real pattern files, random digit
// strings and hand-picked edges. The first two only compare results, while the last also fixes
// which numbers are accepted.
TEST(BarrageCheck, ReadsNumbersAsStrtod)
{
    std::vector<std::string> files;
    xmlFilesIn(std::string(VORTUXE_SOURCE_DIR) + "/data", files);
    xmlFilesIn(std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures", files);
    int numbers = 0;
    for (auto &f : files) {
        FILE *in = fopen(f.c_str(), "rb");
        ASSERT_TRUE(in) << f;
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof(buf), in)) > 0)
            text.append(buf, got);
        fclose(in);
        for (size_t i = 0; i < text.size(); i++) {
            // Where the check reads a number: a digit, or a point and a digit.
            if (!isdigit((unsigned char)text[i]) &&
                !(text[i] == '.' && i + 1 < text.size() && isdigit((unsigned char)text[i + 1])))
                continue;
            // Takes the longest run of digits and points. The substring cuts off whatever follows,
            // so "360/$1" yields "360" and then "1".
            size_t j = i;
            while (j < text.size() && (isdigit((unsigned char)text[j]) || text[j] == '.'))
                j++;
            expectStrtod(text.substr(i, j - i));
            numbers++;
            // The loop's own i++ then skips the character at j. Nothing is lost, as that character
            // is neither a digit nor a point and cannot begin a number.
            i = j;
        }
    }
    // Shows that the scan has found numbers at all; those that plainNumber declines are counted as
    // well.
    EXPECT_GT(numbers, 1000);

    // A fixed seed makes the C library give the same sequence in every run, so a failure can be
    // repeated.
    srand(1);
    for (int i = 0; i < 200000; i++) {
        std::string n;
        // This gives 0 to 15 digits before the point and 0 to 22 after it, so the sweep holds
        // numbers on both sides of the 15-digit limit that the edges below show.
        int whole = rand() % 16, places = rand() % 23;
        for (int k = 0; k < whole; k++)
            n += (char)('0' + rand() % 10);
        // With no digits before the point, one is added even when places is 0. The string is then
        // "." and the next loop runs once more to make it a number such as ".7"; with 5 and 0 it
        // stays a plain "12345".
        if (places || !whole)
            n += '.';
        for (int k = 0; k < places || n == "."; k++)
            n += (char)('0' + rand() % 10);
        expectStrtod(n);
    }

    // The limits follow from what a double holds exactly: any integer of 15 digits, and powers of
    // ten up to 10^22. One division of two exact values is rounded once, as strtod's result is. So
    // 22 decimal places are accepted and 23 are not, and leading zeros do not count as digits.
    // 9007199254740993 is 2^53 + 1, which no double can hold.
    struct {
        const char *text;
        int plain;
        int length;
    } edges[] = {
        {"0.1", 1, 3},
        {"123456789012345", 1, 15},
        {"1234567890123456", 0, 16},
        {"000000000000000000000.5", 1, 23},
        {"0.0000000000000000000001", 1, 24},
        {"0.00000000000000000000001", 0, 25},
        {"9007199254740993", 0, 16},
        {".5", 1, 2},
        {"5.", 1, 2},
        {"1.2.3", 1, 3},
        {"1e5", 0, 1},
        {"0x10", 0, 1},
        {"2*3", 1, 1},
    };
    for (auto &e : edges) {
        const char *end;
        double v;
        EXPECT_EQ(plainNumber(e.text, &end, &v), e.plain) << e.text;
        // The end is checked for declined numbers too. In "1e5" and "0x10" the reader must stop
        // after the first digit, where strtod would read on through the exponent or the
        // hexadecimal digits.
        EXPECT_EQ(end - e.text, e.length) << e.text;
        expectStrtod(e.text);
    }
}
