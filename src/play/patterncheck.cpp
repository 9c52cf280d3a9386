// The BulletML safety check.
//
// libbulletml trusts its input: a malformed expression is built anyway and
// crashes when it is evaluated, a division by zero or a huge direction
// loops forever, an empty file never returns, a missing child is a null
// dereference. So every file is read with pugixml first and must pass the
// checks below before the library sees it.
#include "play/patterncheck.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include <bulletml/bulletmlerror.h>
#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlparser-tinyxml.h>
#include <pugixml.hpp>

#include "base/savefile.h"

// Directions, speeds, accelerations: a huge direction sends the library
// into a loop.
#define VALUE_LIMIT 100000.0
// Literals, and waits, terms and repeat counts: the library keeps those in ints.
#define COUNT_LIMIT 1000000000.0
#define ATTRIBUTE_MAX 8 // the library reads two: label and type
#define TERM_MAX 256    // numbers and variables in one expression
#define PARAM_MAX 9     // the library knows $1 ... $9
#define LABEL_MAX 256
#define REF_MAX 1024
#define BULLET_MAX 1024
#define SPAN_ROUNDS 12 // rounds before growing spans are widened
#define DEPTH_MAX 64   // nesting of elements and of parentheses

// ===========================================================================
// The file check
// ===========================================================================

enum {
    E_BULLETML,
    E_BULLET,
    E_ACTION,
    E_FIRE,
    E_CHANGEDIRECTION,
    E_CHANGESPEED,
    E_ACCEL,
    E_WAIT,
    E_VANISH,
    E_REPEAT,
    E_DIRECTION,
    E_SPEED,
    E_HORIZONTAL,
    E_VERTICAL,
    E_TERM,
    E_TIMES,
    E_PARAM,
    E_BULLETREF,
    E_ACTIONREF,
    E_FIREREF,
    E_NUM
};

#define B(e) (1u << (e))
#define ACTION_BODY                                                                                     \
    (B(E_REPEAT) | B(E_FIRE) | B(E_FIREREF) | B(E_CHANGESPEED) | B(E_CHANGEDIRECTION) | B(E_ACCEL) |    \
     B(E_WAIT) | B(E_VANISH) | B(E_ACTION) | B(E_ACTIONREF))

// What the text of an expression element is, and so its bound.
enum { X_NONE, X_COUNT, X_VALUE, X_PARAM };

// The elements the library knows: whether the text is an expression, which
// children may appear, which must (each mask needs one child among it), and
// the values of its type attribute.
static const struct {
    const char *name;
    int expr;
    unsigned children;
    unsigned need[2];
    const char *types;
} elementInfo[E_NUM] = {
    // clang-format off
    {"bulletml", X_NONE, B(E_BULLET) | B(E_ACTION) | B(E_FIRE), {0, 0}, " none vertical horizontal "},
    {"bullet", X_NONE, B(E_DIRECTION) | B(E_SPEED) | B(E_ACTION) | B(E_ACTIONREF), {0, 0}, NULL},
    {"action", X_NONE, ACTION_BODY, {0, 0}, NULL},
    {"fire", X_NONE, B(E_DIRECTION) | B(E_SPEED) | B(E_BULLET) | B(E_BULLETREF),
     {B(E_BULLET) | B(E_BULLETREF), 0}, NULL},
    {"changeDirection", X_NONE, B(E_DIRECTION) | B(E_TERM), {B(E_DIRECTION), B(E_TERM)}, NULL},
    {"changeSpeed", X_NONE, B(E_SPEED) | B(E_TERM), {B(E_SPEED), B(E_TERM)}, NULL},
    {"accel", X_NONE, B(E_HORIZONTAL) | B(E_VERTICAL) | B(E_TERM), {B(E_TERM), 0}, NULL},
    {"wait", X_COUNT, 0, {0, 0}, NULL},
    {"vanish", X_NONE, 0, {0, 0}, NULL},
    {"repeat", X_NONE, B(E_TIMES) | B(E_ACTION) | B(E_ACTIONREF),
     {B(E_TIMES), B(E_ACTION) | B(E_ACTIONREF)}, NULL},
    {"direction", X_VALUE, 0, {0, 0}, " aim absolute relative sequence "},
    {"speed", X_VALUE, 0, {0, 0}, " absolute relative sequence "},
    {"horizontal", X_VALUE, 0, {0, 0}, " absolute relative sequence "},
    {"vertical", X_VALUE, 0, {0, 0}, " absolute relative sequence "},
    {"term", X_COUNT, 0, {0, 0}, NULL},
    {"times", X_COUNT, 0, {0, 0}, NULL},
    {"param", X_PARAM, 0, {0, 0}, NULL},
    {"bulletRef", X_NONE, B(E_PARAM), {0, 0}, NULL},
    {"actionRef", X_NONE, B(E_PARAM), {0, 0}, NULL},
    {"fireRef", X_NONE, B(E_PARAM), {0, 0}, NULL},
    // clang-format on
};

// The range of values an expression can take; lo > hi when no run reaches it.
typedef struct {
    double lo, hi;
} Span;

// A labelled bullet, action or fire: a place that parameters are passed to.
typedef struct {
    pugi::xml_node node;
    int elem;
    int parent; // enclosing label (an inline run passes its parameters on), or -1
    int top;
    int params; // fewest parameters any run of it gets
    Span span[PARAM_MAX];
} Label;

typedef struct {
    pugi::xml_node node;
    int ctx; // label the reference sits in, or -1
    int target;
} Ref;

typedef struct {
    pugi::xml_node node;
    int ctx;
} Site;

static Label labels[LABEL_MAX];
static int labelNum;
static Ref refs[REF_MAX];
static int refNum;
static Site bullets[BULLET_MAX];
static int bulletNum;

static char *why;
static size_t whyLen;
static int failed;

static void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

static void fail(const char *fmt, ...)
{
    va_list ap;
    if (failed)
        return;
    failed = 1;
    va_start(ap, fmt);
    vsnprintf(why, whyLen, fmt, ap);
    va_end(ap);
}

// The check asks this for every node many times: the first letter sorts
// out most names before a whole compare.
static int elementOf(const char *name)
{
    int e;
    for (e = 0; e < E_NUM; e++)
        if (elementInfo[e].name[0] == name[0] && !strcmp(elementInfo[e].name, name))
            return e;
    return -1;
}

static const Span NO_SPAN = {1.0, -1.0};

static int spanEmpty(Span s)
{
    return s.lo > s.hi;
}

static Span spanUnion(Span a, Span b)
{
    if (spanEmpty(a))
        return b;
    if (spanEmpty(b))
        return a;
    a.lo = fmin(a.lo, b.lo);
    a.hi = fmax(a.hi, b.hi);
    return a;
}

// A zero bound stays zero whatever the other: the values are finite.
static double boundMul(double a, double b)
{
    return (a == 0.0 || b == 0.0) ? 0.0 : a * b;
}

static Span spanMul(Span a, Span b)
{
    Span r;
    double p[4];
    if (spanEmpty(a) || spanEmpty(b))
        return NO_SPAN;
    p[0] = boundMul(a.lo, b.lo);
    p[1] = boundMul(a.lo, b.hi);
    p[2] = boundMul(a.hi, b.lo);
    p[3] = boundMul(a.hi, b.hi);
    r.lo = fmin(fmin(p[0], p[1]), fmin(p[2], p[3]));
    r.hi = fmax(fmax(p[0], p[1]), fmax(p[2], p[3]));
    return r;
}

// ---- expressions -----------------------------------------------------------
// The grammar the library's own parser accepts, and no more:
//   sum     = product { ("+" | "-") product }
//   product = unary { ("*" | "/") unary }
//   unary   = "-" unary | atom
//   atom    = number | "$rank" | "$rand" | "$1" ... "$9" | "(" sum ")"
// A number is digits with an optional fraction, or a fraction alone. The
// library has no "%": it takes it for garbage and crashes later.

static const char *ex;     // cursor
static const char *exText; // the whole expression, for messages
static const char *exElem;
static int exTerms;
static const Span *exSpan; // parameter spans of the context, or null
static int exParams;       // parameters the context is given
static int exStrict;       // 0: grammar only
static int exDepth;

// The expression quoted on one line for a message.
static const char *quoted(void)
{
    static char q[48];
    size_t i, n = 0;
    const char *s = exText;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
        s++;
    for (i = 0; s[i] && n < sizeof(q) - 4; i++)
        q[n++] = (unsigned char)s[i] < ' ' ? ' ' : s[i];
    while (n > 0 && q[n - 1] == ' ')
        n--;
    if (s[i])
        q[n++] = '.', q[n++] = '.', q[n++] = '.';
    q[n] = '\0';
    return q;
}

static void skipBlank(void)
{
    while (*ex == ' ' || *ex == '\t' || *ex == '\n' || *ex == '\r')
        ex++;
}

static void badChar(void)
{
    if (*ex == '\0')
        fail("<%s>: \"%s\" ends too early", exElem, quoted());
    else if (*ex == '%')
        fail("<%s>: \"%s\": the library has no '%%' operator", exElem, quoted());
    else if (*ex == '&')
        fail("<%s>: \"%s\": the library reads no '&' references", exElem, quoted());
    else if ((unsigned char)*ex < ' ')
        fail("<%s>: \"%s\": unexpected control character", exElem, quoted());
    else
        fail("<%s>: \"%s\": unexpected '%c'", exElem, quoted(), *ex);
}

static Span exprSum(void);

// Exact powers of ten: every one up to 1e22 is a double.
static const double tenTo[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int plainNumber(const char *s, const char **end, double *v)
{
    unsigned long long digits = 0;
    int figures = 0, places = 0, point = 0;
    const char *p;
    for (p = s; (*p >= '0' && *p <= '9') || (*p == '.' && !point); p++) {
        if (*p == '.') {
            point = 1;
            continue;
        }
        digits = digits * 10 + (*p - '0');
        figures += figures || *p != '0';
        places += point;
    }
    *end = p;
    if (figures > 15 || places > 22 || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')
        return 0;
    // Both are exact and one division rounds once, as strtod rounds.
    *v = places ? (double)digits / tenTo[places] : (double)digits;
    return 1;
}

static Span exprAtom(void)
{
    Span s = NO_SPAN;
    skipBlank();
    // The library evaluates a formula recursively: a long one overflows its stack.
    if (++exTerms > TERM_MAX) {
        fail("<%s>: \"%s\" has more than %d terms", exElem, quoted(), TERM_MAX);
        return NO_SPAN;
    }
    if (*ex == '(') {
        ex++;
        if (++exDepth > DEPTH_MAX) {
            fail("<%s>: \"%s\" nests too deep", exElem, quoted());
            return NO_SPAN;
        }
        s = exprSum();
        exDepth--;
        skipBlank();
        if (*ex != ')') {
            badChar();
            return NO_SPAN;
        }
        ex++;
        return s;
    }
    if (*ex == '$') {
        if (!strncmp(ex, "$rank", 5) || !strncmp(ex, "$rand", 5)) {
            ex += 5;
            s.lo = 0.0;
            s.hi = 1.0;
            return s;
        }
        if (ex[1] >= '1' && ex[1] <= '9' && !(ex[2] >= '0' && ex[2] <= '9')) {
            int n = ex[1] - '0';
            ex += 2;
            if (exStrict && n > exParams) {
                fail("<%s>: \"%s\" uses $%d but only %d parameter%s passed", exElem, quoted(), n,
                     exParams, exParams == 1 ? " is" : "s are");
                return NO_SPAN;
            }
            return exSpan ? exSpan[n - 1] : NO_SPAN;
        }
        fail("<%s>: \"%s\": unknown variable (the library knows $rank, $rand, $1 ... $9)", exElem,
             quoted());
        return NO_SPAN;
    }
    if ((*ex >= '0' && *ex <= '9') || (*ex == '.' && ex[1] >= '0' && ex[1] <= '9')) {
        const char *p;
        double v;
        if (!plainNumber(ex, &p, &v)) {
            char *end;
            v = strtod(ex, &end);
            // strtod also takes exponents and hex, which the library does not.
            if (p != end) {
                ex = p;
                badChar();
                return NO_SPAN;
            }
        }
        ex = p;
        if (v > COUNT_LIMIT) {
            fail("<%s>: \"%s\": number beyond %g", exElem, quoted(), COUNT_LIMIT);
            return NO_SPAN;
        }
        s.lo = s.hi = v;
        return s;
    }
    badChar();
    return NO_SPAN;
}

static Span exprUnary(void)
{
    skipBlank();
    if (*ex == '-') {
        Span s, r;
        ex++;
        if (++exDepth > DEPTH_MAX) {
            fail("<%s>: \"%s\" nests too deep", exElem, quoted());
            return NO_SPAN;
        }
        s = exprUnary();
        exDepth--;
        if (spanEmpty(s))
            return s;
        r.lo = -s.hi;
        r.hi = -s.lo;
        return r;
    }
    return exprAtom();
}

static Span exprProduct(void)
{
    Span a = exprUnary();
    for (;;) {
        skipBlank();
        if (failed || (*ex != '*' && *ex != '/'))
            return a;
        char op = *ex++;
        Span b = exprUnary();
        if (op == '*') {
            a = spanMul(a, b);
            continue;
        }
        if (exStrict && !spanEmpty(b) && b.lo <= 0.0 && b.hi >= 0.0) {
            if (b.lo == 0.0 && b.hi == 0.0)
                fail("<%s>: \"%s\" divides by zero", exElem, quoted());
            else
                fail("<%s>: \"%s\" can divide by zero (the divisor ranges over %g ... %g)", exElem,
                     quoted(), b.lo, b.hi);
            return NO_SPAN;
        }
        if (spanEmpty(b)) {
            a = NO_SPAN;
        } else if (b.lo <= 0.0 && b.hi >= 0.0) {
            Span all = {-INFINITY, INFINITY};
            a = spanEmpty(a) ? a : all;
        } else {
            Span inv = {1.0 / b.hi, 1.0 / b.lo};
            a = spanMul(a, inv);
        }
    }
}

static Span exprSum(void)
{
    Span a = exprProduct();
    for (;;) {
        skipBlank();
        if (failed || (*ex != '+' && *ex != '-'))
            return a;
        char op = *ex++;
        Span b = exprProduct();
        if (spanEmpty(a) || spanEmpty(b)) {
            a = NO_SPAN;
        } else if (op == '+') {
            a.lo += b.lo;
            a.hi += b.hi;
        } else {
            Span r = {a.lo - b.hi, a.hi - b.lo};
            a = r;
        }
    }
}

// Parses the text of an expression element in a context; the span of its
// values, NO_SPAN on failure or when nothing in it is ever evaluated.
static Span expression(pugi::xml_node n, int ctx, int strict)
{
    Span s;
    int kind = elementInfo[elementOf(n.name())].expr;
    double limit = kind == X_VALUE ? VALUE_LIMIT : kind == X_COUNT ? COUNT_LIMIT : 0.0;
    exText = n.child_value();
    ex = exText;
    exElem = n.name();
    exStrict = strict;
    exDepth = 0;
    exTerms = 0;
    exSpan = ctx >= 0 ? labels[ctx].span : NULL;
    exParams = ctx >= 0 ? labels[ctx].params : PARAM_MAX;
    skipBlank();
    if (*ex == '\0') {
        fail("<%s> is empty", exElem);
        return NO_SPAN;
    }
    s = exprSum();
    if (failed)
        return NO_SPAN;
    skipBlank();
    if (*ex != '\0') {
        badChar();
        return NO_SPAN;
    }
    if (strict && !spanEmpty(s) && limit > 0.0 && !(fabs(s.lo) <= limit && fabs(s.hi) <= limit)) {
        fail("<%s>: \"%s\" can reach %g, beyond %g", exElem, quoted(),
             fabs(s.lo) > fabs(s.hi) ? s.lo : s.hi, limit);
        return NO_SPAN;
    }
    return s;
}

// ---- what both XML readers read alike ----------------------------------------
// The check reads a file with pugixml, the library with its own old TinyXML,
// which stumbles where pugixml does not: it parses anything starting with
// "<?xml" as a declaration (and corrupts memory on a malformed one), keeps
// processing instructions as nodes the library trips over, ends a comment
// at the first "-->" even inside "<!--->", decodes no references and keeps
// the last of two equal attributes. Only what both read the same way passes.

static const unsigned PARSE_FLAGS = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi |
                                    pugi::parse_declaration | pugi::parse_doctype;

// A plain declaration: <?xml version="1.x" encoding="..." standalone="..."?>,
// the last two optional, in this order, with the usual values. TinyXML's
// declaration reader looks for these names anywhere, in values too.
static const struct {
    const char *name;
    const char *values; // each between spaces, compared without case
    int required;
} declAttr[] = {
    {"version", " 1.0 1.1 ", 1},
    {"encoding", " utf-8 us-ascii iso-8859-1 ", 0},
    {"standalone", " yes no ", 0},
};

static int plainDeclaration(const char *t, size_t n)
{
    size_t i = 5, k = 0;
    if (n < 7 || strncmp(t, "<?xml", 5))
        return 0;
    for (;;) {
        size_t blank = i;
        while (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
            i++;
        if (i + 1 < n && t[i] == '?' && t[i + 1] == '>')
            return k > 0;
        if (i == blank)
            return 0;
        while (k < 3 && !(i + strlen(declAttr[k].name) < n &&
                          !memcmp(t + i, declAttr[k].name, strlen(declAttr[k].name)) &&
                          t[i + strlen(declAttr[k].name)] == '=')) {
            if (declAttr[k].required)
                return 0;
            k++;
        }
        if (k == 3)
            return 0;
        i += strlen(declAttr[k].name) + 1;
        if (i >= n || (t[i] != '"' && t[i] != '\''))
            return 0;
        char q = t[i++], value[16];
        size_t v = 0;
        while (i < n && t[i] != q && v < sizeof(value) - 2)
            value[v++] = tolower((unsigned char)t[i++]);
        if (v == 0 || i >= n || t[i] != q)
            return 0;
        value[v] = '\0';
        char word[20];
        snprintf(word, sizeof(word), " %s ", value);
        if (strchr(value, ' ') || !strstr(declAttr[k].values, word))
            return 0;
        i++;
        k++;
    }
}

static void checkBytes(const char *t, size_t n)
{
    size_t i;
    if (n >= 3 && !memcmp(t, "\xef\xbb\xbf", 3)) {
        fail("a byte-order mark opens the file: the BulletML library cannot read it");
        return;
    }
    for (i = 0; i < n; i++)
        if ((unsigned char)t[i] < ' ' && t[i] != '\t' && t[i] != '\n' && t[i] != '\r') {
            fail("control character %d at byte %d", t[i], (int)i);
            return;
        }
    for (i = 0; i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'); i++)
        ;
    if (n - i >= 5 && !strncasecmp(t + i, "<?xml", 5) && !plainDeclaration(t + i, n - i))
        fail("malformed XML declaration (the BulletML library wants <?xml version=\"1.0\"?>)");
}

// Nodes other than elements and text, wherever they stand.
static void checkOther(pugi::xml_node c)
{
    if (c.type() == pugi::node_pi) {
        fail("processing instruction <?%.20s?>: the BulletML library cannot read it", c.name());
    } else if (c.type() == pugi::node_declaration) {
        if (c.parent().type() != pugi::node_document || c.previous_sibling())
            fail("an XML declaration after the start of the file");
    } else if (c.type() == pugi::node_doctype) {
        if (strchr(c.value(), '['))
            fail("a DOCTYPE with declarations inside: the BulletML library cannot read it");
    } else if (c.type() == pugi::node_comment) {
        const char *v = c.value();
        if (v[0] == '>' || (v[0] == '-' && v[1] == '>'))
            fail("a comment opening \"<!--%.*s\", which the BulletML library ends early",
                 v[0] == '>' ? 1 : 2, v);
    }
}

// Attributes: a few, one of each name; a label or type on one line. The
// count is bounded first, so the pairs compared stay few.
static void checkAttributes(pugi::xml_node n)
{
    int count = 0;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (++count > ATTRIBUTE_MAX) {
            fail("<%s> has more than %d attributes", n.name(), ATTRIBUTE_MAX);
            return;
        }
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        for (pugi::xml_attribute b = n.first_attribute(); b != a; b = b.next_attribute())
            if (!strcmp(a.name(), b.name())) {
                fail("<%s> has two %.20s attributes", n.name(), a.name());
                return;
            }
        if (!strcmp(a.name(), "label") || !strcmp(a.name(), "type"))
            for (const char *v = a.value(); *v; v++)
                if ((unsigned char)*v < ' ') {
                    fail("<%s>: a line break or tab in its %s", n.name(), a.name());
                    return;
                }
    }
}

// The file, read whole into memory once: everything after works on these
// bytes, the library's parse and the library digest too. Its type and size
// are known from the open file before a byte is read, so a FIFO, a device or
// a huge file costs nothing.
char *readBarrageFile(const char *path, size_t *len, char *reason, size_t reasonLen)
{
    struct stat st;
    char *text = NULL;
    const char *bad = NULL;
    int err = 0;

    *len = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        snprintf(reason, reasonLen, "cannot read the file: %s", strerror(errno));
        return NULL;
    }
    if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode))
        bad = "not a regular file";
    else if (st.st_size == 0)
        bad = "empty file";
    else if (st.st_size > BARRAGE_FILE_MAX)
        bad = "larger than " BARRAGE_FILE_MAX_TEXT " bytes";
    else if (!(text = (char *)malloc(st.st_size + 1)))
        bad = "out of memory";
    size_t got = 0;
    while (!bad && got < (size_t)st.st_size) {
        ssize_t r = read(fd, text + got, st.st_size - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            err = r < 0 ? errno : 0;
            bad = "cannot read the file";
            break;
        }
        got += r;
    }
    close(fd);
    if (bad) {
        if (err)
            snprintf(reason, reasonLen, "%s: %s", bad, strerror(err));
        else if (text && got < (size_t)st.st_size)
            snprintf(reason, reasonLen, "the file shrank while it was read");
        else
            snprintf(reason, reasonLen, "%s", bad);
        free(text);
        return NULL;
    }
    text[got] = '\0';
    *len = got;
    return text;
}

// ---- structure ---------------------------------------------------------------

static int isTopLabel(const char *label)
{
    return !strncmp(label, "top", 3);
}

static int labelIndex(pugi::xml_node n)
{
    int i;
    for (i = 0; i < labelNum; i++)
        if (labels[i].node == n)
            return i;
    return -1;
}

// Text may only stand in expression elements, and there in one piece.
static void checkText(pugi::xml_node n, int e)
{
    int pieces = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata)
            continue;
        // TinyXML folds the line breaks of plain text into blanks but keeps
        // those of a CDATA section, and the library's expression reader
        // takes one as the end of the expression.
        if (c.type() == pugi::node_cdata && strpbrk(c.value(), "\r\n"))
            fail("<%s>: a line break inside CDATA: the BulletML library cannot read it", n.name());
        // Blank plain text is dropped, but a CDATA section, even a blank
        // one, becomes the library's value of the element: a value
        // without a formula, which it frees twice.
        if (!elementInfo[e].expr) {
            const char *t = c.value();
            while (*t == ' ' || *t == '\t' || *t == '\n' || *t == '\r')
                t++;
            if (*t || c.type() == pugi::node_cdata)
                fail("text inside <%s>", n.name());
        }
        pieces++;
    }
    if (elementInfo[e].expr && pieces > 1)
        fail("the text of <%s> is broken in pieces", n.name());
}

static void checkType(pugi::xml_node n, int e)
{
    pugi::xml_attribute t = n.attribute("type");
    char word[40];
    if (!t)
        return;
    if (!elementInfo[e].types) {
        fail("<%s> takes no type", n.name());
        return;
    }
    snprintf(word, sizeof(word), " %s ", t.value());
    if (strlen(t.value()) > 20 || !strstr(elementInfo[e].types, word))
        fail("<%s> has the unknown type \"%.20s\"", n.name(), t.value());
}

// "<a>" or "<a> or <b>" for the elements of a mask (one or two of them).
static const char *maskName(unsigned m)
{
    static char s[48];
    int a = 0, b;
    while (!(m & B(a)))
        a++;
    for (b = a + 1; b < E_NUM && !(m & B(b)); b++)
        ;
    if (b < E_NUM)
        snprintf(s, sizeof(s), "<%s> or <%s>", elementInfo[a].name, elementInfo[b].name);
    else
        snprintf(s, sizeof(s), "<%s>", elementInfo[a].name);
    return s;
}

// The library runs a <fire> or a <repeat> by its last child and then steps
// to that child's next sibling: anything after the bullet or the action is
// run as a command it has none for, and it crashes. So those come once and
// last, and a repeat has one count.
static const struct {
    int elem;
    unsigned once[2];
    unsigned last;
} orderRule[] = {
    {E_FIRE, {B(E_BULLET) | B(E_BULLETREF), 0}, B(E_BULLET) | B(E_BULLETREF)},
    {E_REPEAT, {B(E_TIMES), B(E_ACTION) | B(E_ACTIONREF)}, B(E_ACTION) | B(E_ACTIONREF)},
};

static void checkOrder(pugi::xml_node n, int e)
{
    for (size_t r = 0; r < sizeof(orderRule) / sizeof(orderRule[0]); r++) {
        if (orderRule[r].elem != e)
            continue;
        int count[2] = {0, 0}, last = -1;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) {
                last = elementOf(c.name());
                for (int k = 0; k < 2; k++)
                    count[k] += (orderRule[r].once[k] & B(last)) != 0;
            }
        for (int k = 0; k < 2; k++)
            if (count[k] > 1) {
                fail("<%s> with more than one %s", n.name(), maskName(orderRule[r].once[k]));
                return;
            }
        if (!(orderRule[r].last & B(last)))
            fail("<%s> after the %s of a <%s>, which the library wants last", elementInfo[last].name,
                 maskName(orderRule[r].last), n.name());
    }
}

// First pass: known elements in allowed places, required children present,
// labels collected, every expression within the grammar.
static void checkElement(pugi::xml_node n, int e, int ctx, int depth)
{
    unsigned seen = 0;
    int k;

    if (depth > DEPTH_MAX) {
        fail("elements nest deeper than %d", DEPTH_MAX);
        return;
    }
    checkAttributes(n);
    checkType(n, e);
    checkText(n, e);
    if ((e == E_BULLET || e == E_ACTION || e == E_FIRE) && n.attribute("label")) {
        if (labelNum == LABEL_MAX) {
            fail("more than %d labels", LABEL_MAX);
            return;
        }
        Label *l = &labels[labelNum];
        l->node = n;
        l->elem = e;
        l->parent = ctx;
        // The library runs every action whose label starts with "top" as
        // a top action of the pattern, wherever it stands, with no parameters.
        l->top = e == E_ACTION && isTopLabel(n.attribute("label").value());
        l->params = PARAM_MAX;
        for (k = 0; k < PARAM_MAX; k++)
            l->span[k] = NO_SPAN;
        ctx = labelNum++;
    }
    if (e == E_BULLET) {
        if (bulletNum == BULLET_MAX) {
            fail("more than %d bullets", BULLET_MAX);
            return;
        }
        bullets[bulletNum].node = n;
        bullets[bulletNum++].ctx = ctx;
    }
    if (e == E_BULLETREF || e == E_ACTIONREF || e == E_FIREREF) {
        if (!*n.attribute("label").value()) {
            fail("<%s> without a label", n.name());
            return;
        }
        if (refNum == REF_MAX) {
            fail("more than %d references", REF_MAX);
            return;
        }
        refs[refNum].node = n;
        refs[refNum].ctx = ctx;
        refs[refNum++].target = -1;
    }
    for (pugi::xml_node c = n.first_child(); c && !failed; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) {
            checkOther(c);
            continue;
        }
        int ce = elementOf(c.name());
        if (ce < 0) {
            fail("unknown element <%.40s>", c.name());
            return;
        }
        if (!(elementInfo[e].children & B(ce))) {
            fail("<%s> inside <%s>", c.name(), n.name());
            return;
        }
        seen |= B(ce);
        checkElement(c, ce, ctx, depth + 1);
    }
    if (elementInfo[e].expr && !failed)
        expression(n, ctx, 0);
    for (k = 0; k < 2 && !failed; k++)
        if (elementInfo[e].need[k] && !(seen & elementInfo[e].need[k]))
            fail("<%s> without %s", n.name(), maskName(elementInfo[e].need[k]));
    if (!failed)
        checkOrder(n, e);
}

// Every reference finds its label; no label twice; the fewest parameters
// each label is given.
static void resolveRefs(void)
{
    int i, j;
    for (i = 0; i < labelNum && !failed; i++)
        for (j = 0; j < i; j++)
            if (labels[i].elem == labels[j].elem && !strcmp(labels[i].node.attribute("label").value(),
                                                            labels[j].node.attribute("label").value())) {
                fail("%s label \"%.40s\" defined twice", elementInfo[labels[i].elem].name,
                     labels[i].node.attribute("label").value());
                return;
            }
    for (i = 0; i < refNum && !failed; i++) {
        Ref *r = &refs[i];
        int want = r->node.name()[0] == 'b' ? E_BULLET : r->node.name()[0] == 'a' ? E_ACTION : E_FIRE;
        const char *name = r->node.attribute("label").value();
        int given = 0;
        for (j = 0; j < labelNum; j++)
            if (labels[j].elem == want && !strcmp(labels[j].node.attribute("label").value(), name))
                r->target = j;
        if (r->target < 0) {
            fail("<%s> to the undefined label \"%.40s\"", r->node.name(), name);
            return;
        }
        for (pugi::xml_node p = r->node.child("param"); p; p = p.next_sibling("param"))
            given++;
        if (given < labels[r->target].params)
            labels[r->target].params = given;
    }
    // Labels come in document order, so a parent is settled before its children.
    for (i = 0; i < labelNum; i++) {
        if (labels[i].top)
            labels[i].params = 0;
        if (labels[i].parent >= 0 && labels[labels[i].parent].params < labels[i].params)
            labels[i].params = labels[labels[i].parent].params;
    }
}

static int sameSpan(Span a, Span b)
{
    return (spanEmpty(a) && spanEmpty(b)) || (a.lo == b.lo && a.hi == b.hi);
}

// One round of passing parameter spans along references; 1 if any grew.
static int passSpans(int widen)
{
    int i, k, grew = 0;
    for (i = 0; i < refNum; i++) {
        Label *t = &labels[refs[i].target];
        k = 0;
        for (pugi::xml_node p = refs[i].node.child("param"); p && k < PARAM_MAX;
             p = p.next_sibling("param"), k++) {
            Span s = spanUnion(t->span[k], expression(p, refs[i].ctx, 0));
            if (!sameSpan(s, t->span[k])) {
                if (widen)
                    s.lo = -INFINITY, s.hi = INFINITY;
                t->span[k] = s;
                grew = 1;
            }
        }
    }
    for (i = 0; i < labelNum; i++) {
        if (labels[i].parent < 0)
            continue;
        for (k = 0; k < PARAM_MAX; k++) {
            Span s = spanUnion(labels[i].span[k], labels[labels[i].parent].span[k]);
            if (!sameSpan(s, labels[i].span[k])) {
                labels[i].span[k] = s;
                grew = 1;
            }
        }
    }
    return grew;
}

// Parameter spans settle after a few rounds unless a pattern feeds itself
// growing values; those are widened to unbounded and then fail the bound.
static void settleSpans(void)
{
    int r;
    for (r = 0; r < SPAN_ROUNDS; r++)
        if (!passSpans(0))
            return;
    for (r = 0; r < SPAN_ROUNDS; r++)
        if (!passSpans(1))
            return;
}

// Second pass: every expression with the spans of its parameters.
static void checkValues(pugi::xml_node n, int ctx)
{
    for (pugi::xml_node c = n.first_child(); c && !failed; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        int e = elementOf(c.name());
        int l = labelIndex(c);
        if (elementInfo[e].expr)
            expression(c, ctx, 1);
        else
            checkValues(c, l >= 0 ? l : ctx);
    }
}

// ---- work per step ----------------------------------------------------------
// A runner goes on through its commands until a wait of a step or more, so
// the work of one step is what lies between two waits: fires and other
// commands, the rounds of repeats that hold no wait, summed over siblings
// and followed through references. A loop that waits is cheap however long
// it runs. Every way through a piece of script is summed up as the most
// work of a way that meets no wait (pass), and for ways that wait the most
// work before the first wait, between two and after the last; -1 where
// there is no such way.
//
// A command is what the library's runner counts against its limit of
// STEP_COMMAND_MAX a step: every node it steps onto, an action entered, a
// reference, the bullet of a fire included. Each is counted here at least
// as often as the runner meets it, so a file this check accepts never
// reaches the runner's limit.

typedef struct {
    double pass, first, mid, last;
} Work;

static const Work NO_WORK = {0.0, -1.0, -1.0, -1.0};
static const Work ONE_COMMAND = {1.0, -1.0, -1.0, -1.0};
static const Work FIRE_COMMANDS[2] = {{2.0, -1.0, -1.0, -1.0},  // fire, bullet
                                      {3.0, -1.0, -1.0, -1.0}}; // fire, bulletRef, bullet
static const Work FIREREF_COMMANDS = {4.0, -1.0, -1.0, -1.0};   // at most, with the fireRef

static Work labelWork[LABEL_MAX];
static int labelState[LABEL_MAX]; // 0 not yet, 1 being summed, 2 done

static int waits(Work w)
{
    return w.first >= 0.0;
}

static double most(double a, double b)
{
    return a > b ? a : b;
}

// a, then b.
static Work workThen(Work a, Work b)
{
    Work r;
    r.pass = a.pass >= 0.0 && b.pass >= 0.0 ? a.pass + b.pass : -1.0;
    r.first = most(a.first, a.pass >= 0.0 && waits(b) ? a.pass + b.first : -1.0);
    r.last = most(b.last, waits(a) && b.pass >= 0.0 ? a.last + b.pass : -1.0);
    r.mid = most(most(a.mid, b.mid), waits(a) && waits(b) ? a.last + b.first : -1.0);
    return r;
}

// The repeat, then up to n rounds of body (its action entered each round);
// none when mayBeNone.
static Work workRepeat(Work body, double n, int mayBeNone)
{
    Work b = body, r = {-1.0, -1.0, -1.0, -1.0};
    double p = b.pass >= 0.0 ? b.pass : 0.0;
    if (b.pass >= 0.0)
        r.pass = n * b.pass;
    if (mayBeNone)
        r.pass = most(r.pass, 0.0);
    if (waits(b)) {
        r.first = (n - 1) * p + b.first;
        r.last = b.last + (n - 1) * p;
        r.mid = most(b.mid, n >= 2 ? b.last + (n - 2) * p + b.first : -1.0);
    }
    return workThen(ONE_COMMAND, r);
}

static double workPeak(Work w)
{
    return most(most(w.pass, w.first), most(w.mid, w.last));
}

static Work workOfLabel(int l);
static Work workOfAction(pugi::xml_node n, int ctx);

// The children of an action, a repeat or a fire, one after the other.
static Work workOf(pugi::xml_node n, int ctx)
{
    Work w = NO_WORK;
    for (pugi::xml_node c = n.first_child(); c && !failed; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        int e = elementOf(c.name());
        Work cw = ONE_COMMAND;
        if (e == E_WAIT) {
            Span t = expression(c, ctx, 1);
            // A wait under one step does not end it; one never reached may count as one.
            if (spanEmpty(t) || t.lo >= 1.0)
                cw.pass = -1.0;
            cw.first = 1.0;
            cw.last = 0.0;
        } else if (e == E_REPEAT) {
            Span t = expression(c.child("times"), ctx, 1);
            double n = spanEmpty(t) || t.hi < 1.0 ? 1.0 : ceil(t.hi);
            cw = workRepeat(workOf(c, ctx), n, !spanEmpty(t) && t.lo < 1.0);
        } else if (e == E_ACTION) {
            cw = workOfAction(c, ctx);
        } else if (e == E_FIRE) {
            cw = FIRE_COMMANDS[!c.child("bullet")];
        } else if (e == E_FIREREF) {
            cw = FIREREF_COMMANDS;
        } else if (e == E_ACTIONREF) {
            int t = -1, i;
            for (i = 0; i < refNum; i++)
                if (refs[i].node == c)
                    t = refs[i].target;
            if (labelState[t] == 1) {
                // Even with a wait: the library's reference stack grows each time round.
                fail("<%s> \"%.40s\" leads back to itself", c.name(), c.attribute("label").value());
                return w;
            }
            cw = workThen(ONE_COMMAND, workOfLabel(t));
        } else if (e != E_CHANGEDIRECTION && e != E_CHANGESPEED && e != E_ACCEL && e != E_VANISH) {
            continue; // times, and what a fire holds: not commands of this runner
        }
        w = workThen(w, cw);
    }
    return w;
}

static Work workOfLabel(int l)
{
    if (labelState[l] == 2)
        return labelWork[l];
    labelState[l] = 1;
    labelWork[l] =
        labels[l].elem == E_ACTION ? workThen(ONE_COMMAND, workOf(labels[l].node, l)) : ONE_COMMAND;
    labelState[l] = 2;
    return labelWork[l];
}

// An action entered, then its commands.
static Work workOfAction(pugi::xml_node n, int ctx)
{
    int l = labelIndex(n);
    return l >= 0 ? workOfLabel(l) : workThen(ONE_COMMAND, workOf(n, ctx));
}

static double stepWork; // the most one runner of the last checked file can do

static void overBudget(const char *what, pugi::xml_node n, double peak)
{
    const char *label = n ? n.attribute("label").value() : "";
    if (peak > stepWork)
        stepWork = peak;
    if (peak <= STEP_COMMAND_MAX)
        return;
    fail("one step of %s%s%.40s%s can run %.0f commands with no <wait> between them, beyond %.0f", what,
         *label ? " \"" : "", label, *label ? "\"" : "", peak, (double)STEP_COMMAND_MAX);
}

// The pattern's own runner runs every top action in each step; a bullet's
// runner runs its actions side by side too.
static void checkRunners(void)
{
    int i, tops = 0, top = -1;
    double peak = 0.0;
    memset(labelState, 0, sizeof(labelState));
    stepWork = 0.0;
    for (i = 0; i < labelNum && !failed; i++)
        if (labels[i].elem == E_ACTION) {
            double p = workPeak(workOfLabel(i));
            if (labels[i].top)
                peak += p, tops++, top = i;
            else
                overBudget("<action>", labels[i].node, p);
        }
    if (!failed)
        overBudget(tops == 1 ? "<action>" : "the top actions",
                   tops == 1 ? labels[top].node : pugi::xml_node(), peak);
    for (i = 0; i < bulletNum && !failed; i++) {
        int l = labelIndex(bullets[i].node);
        int ctx = l >= 0 ? l : bullets[i].ctx;
        peak = 0.0;
        for (pugi::xml_node c = bullets[i].node.first_child(); c && !failed; c = c.next_sibling()) {
            int e = elementOf(c.name());
            if (c.type() != pugi::node_element || (e != E_ACTION && e != E_ACTIONREF))
                continue;
            Work w = NO_WORK;
            if (e == E_ACTION) {
                w = workOfAction(c, ctx);
            } else {
                for (int k = 0; k < refNum; k++)
                    if (refs[k].node == c)
                        w = workThen(ONE_COMMAND, workOfLabel(refs[k].target));
            }
            peak += workPeak(w);
        }
        if (!failed)
            overBudget("<bullet>", bullets[i].node, peak);
    }
}

// The document of the check under way; the library's tree is built from
// it, and parseBarrageText and checkBarrage drop it when they are done.
static pugi::xml_document doc;

static const char *tinyReadsOtherwise(const char *text);

int checkBarrageText(const char *text, size_t len, char *reason, size_t reasonLen)
{
    int i, tops = 0, roots = 0;

    why = reason;
    whyLen = reasonLen;
    failed = 0;
    if (reasonLen > 0)
        reason[0] = '\0';
    labelNum = refNum = bulletNum = 0;

    checkBytes(text, len);
    if (failed)
        return 0;
    pugi::xml_parse_result res = doc.load_buffer(text, len, PARSE_FLAGS, pugi::encoding_utf8);
    if (!res) {
        if (res.status == pugi::status_no_document_element)
            fail("no XML element in the file");
        else
            fail("XML error at byte %d: %s", (int)res.offset, res.description());
        return 0;
    }
    for (pugi::xml_node c = doc.first_child(); c && !failed; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            roots++;
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            fail("text outside the root element");
        else
            checkOther(c);
    }
    if (!failed && roots > 1)
        fail("more than one root element");
    if (failed)
        return 0;
    pugi::xml_node root = doc.document_element();
    if (strcmp(root.name(), "bulletml")) {
        fail("the root element is <%.40s>, not <bulletml>", root.name());
        return 0;
    }
    checkElement(root, E_BULLETML, -1, 0);
    if (!failed)
        resolveRefs();
    for (i = 0; i < labelNum; i++)
        tops += labels[i].top;
    if (!failed && tops == 0)
        fail("no <action> labelled \"top\"");
    if (!failed)
        settleSpans();
    if (!failed)
        checkValues(root, -1);
    if (!failed)
        checkRunners();
    const char *otherwise = failed ? NULL : tinyReadsOtherwise(text);
    if (otherwise)
        fail("the BulletML library's reader finds %s", otherwise);
    return !failed;
}

int checkBarrage(const char *path, char *reason, size_t reasonLen)
{
    size_t len;
    char *text = readBarrageFile(path, &len, reason, reasonLen);
    if (!text)
        return 0;
    int ok = checkBarrageText(text, len, reason, reasonLen);
    doc.reset();
    free(text);
    return ok;
}

// ---- the library's tree ------------------------------------------------------
// The library reads a file with its own TinyXML. The check has the file in
// pugixml already, so the library's tree is built from that document, node
// for node as the library's TinyXML reader builds it. A file whose markup
// TinyXML reads differently (names with other characters, an end tag with
// blanks, a DOCTYPE holding a '>') is refused: its own reading would build
// a tree the check never saw.

static int isTinyBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static int isTinyNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static int isTinyName(char c)
{
    return isTinyNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// TinyXML's name at *p, 1 if it is the name pugixml read.
static int sameName(const char **p, const char *name)
{
    const char *s = *p;
    if (!isTinyNameStart(*s))
        return 0;
    while (isTinyName(*s) && *s == *name)
        s++, name++;
    if (*name || isTinyName(*s))
        return 0;
    *p = s;
    return 1;
}

// 1 if TinyXML reads the start tag of n as pugixml did: the same name and
// the same attributes in the same order.
static int sameStartTag(pugi::xml_node n, const char *text)
{
    ptrdiff_t at = n.offset_debug();
    if (at < 0)
        return 0;
    const char *p = text + at;
    if (!sameName(&p, n.name()))
        return 0;
    pugi::xml_attribute a = n.first_attribute();
    for (;;) {
        while (isTinyBlank(*p))
            p++;
        if (*p == '/' || *p == '>')
            return !a;
        if (!a || !sameName(&p, a.name()))
            return 0;
        while (isTinyBlank(*p))
            p++;
        if (*p++ != '=')
            return 0;
        while (isTinyBlank(*p))
            p++;
        char quote = *p++;
        if (quote != '"' && quote != '\'')
            return 0;
        // TinyXML's value runs to the next quote of the same kind.
        const char *v = a.value();
        while (*p && *p != quote && *p == *v)
            p++, v++;
        if (*v || *p != quote)
            return 0;
        p++;
        a = a.next_attribute();
    }
}

static int sameTags(pugi::xml_node n, const char *text)
{
    if (!sameStartTag(n, text))
        return 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !sameTags(c, text))
            return 0;
    return 1;
}

// Null if TinyXML reads the checked file as pugixml did, else what it
// reads otherwise.
static const char *tinyReadsOtherwise(const char *text)
{
    // TinyXML wants an end tag without blanks: "</name>".
    for (const char *p = strstr(text, "</"); p; p = strstr(p + 2, "</")) {
        const char *q = p + 2;
        if (!isTinyNameStart(*q))
            return "an end tag it cannot read (blanks or other characters in it)";
        while (isTinyName(*q))
            q++;
        if (*q != '>')
            return "an end tag it cannot read (blanks or other characters in it)";
    }
    // It ends a DOCTYPE at its first '>', and reads on from there.
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_doctype && strchr(c.value(), '>'))
            return "a DOCTYPE holding a '>', where it ends the DOCTYPE";
    if (!sameTags(doc.document_element(), text))
        return "a tag it reads otherwise (names with other characters, blanks or quotes)";
    return NULL;
}

// TinyXML's text: blanks around dropped, blanks inside made one space.
static void tinyText(const char *t, std::string &out)
{
    out.clear();
    while (isTinyBlank(*t))
        t++;
    while (*t) {
        const char *w = t;
        while (*t && !isTinyBlank(*t))
            t++;
        out.append(w, t - w);
        while (isTinyBlank(*t))
            t++;
        if (*t)
            out += ' ';
    }
}

class BarrageParser : public BulletMLParserTinyXML {
  public:
    explicit BarrageParser(const char *name) : BulletMLParserTinyXML(name) {}
    void parse() override;

  private:
    void addTree(pugi::xml_node n, BulletMLNode *parent, int depth);
};

// The library's TinyXML reader in its order: the node, its attributes, its
// children; the first piece of text (plain or CDATA) is the node's value
// and ends its children, comments are skipped.
void BarrageParser::addTree(pugi::xml_node n, BulletMLNode *parent, int depth)
{
    static MyAttributes attr;
    static std::string value;
    BulletMLNode *node = addContent(n.name());
    if (node->getName() == BulletMLNode::bulletml) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            if (!strcmp(a.value(), "horizontal"))
                setHorizontal();
    } else {
        size_t k = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            k += 2;
        attr.resize(k);
        k = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            attr[k++] = a.name();
            attr[k++] = a.value();
        }
        // Held by the tree before its attributes, which may throw.
        if (parent)
            parent->addChild(node);
        addAttribute(attr, node);
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata) {
            tinyText(c.value(), value);
            node->setValue(value);
            break;
        }
        if (c.type() == pugi::node_cdata) {
            node->setValue(c.value());
            break;
        }
        // Below the root: no second root, and no deeper than the check lets
        // a file nest (the unchecked reading of the fuzzer meets both).
        if (c.type() == pugi::node_element && strcmp(c.name(), "bulletml") && depth < 4 * DEPTH_MAX)
            addTree(c, node, depth + 1);
    }
}

// From the checked document, which TinyXML would read alike.
void BarrageParser::parse()
{
    addTree(doc.document_element(), NULL, 0);
}

BulletMLParser *parseBarrageText(const char *name, const char *text, size_t len, char *reason,
                                 size_t reasonLen)
{
    BulletMLParser *p = NULL;
    // The document is dropped once the tree is built: a huge refused file
    // must not hold its memory until the next one.
    if (!checkBarrageText(text, len, reason, reasonLen)) {
        doc.reset();
        return NULL;
    }
    try {
        p = new BarrageParser(name);
        p->build();
        doc.reset();
        return p;
    } catch (BulletMLError &e) {
        snprintf(reason, reasonLen, "BulletML error: %s", e.what());
    } catch (std::exception &e) {
        snprintf(reason, reasonLen, "library error: %s", e.what());
    }
    doc.reset();
    delete p;
    return NULL;
}

BulletMLParser *parseBarrageUnchecked(const char *name, const char *text, size_t len)
{
    BulletMLParser *p = NULL;
    if (doc.load_buffer(text, len, PARSE_FLAGS, pugi::encoding_utf8) && doc.document_element()) {
        try {
            p = new BarrageParser(name);
            p->build();
        } catch (std::exception &) {
            delete p;
            p = NULL;
        }
    }
    doc.reset();
    return p;
}

BulletMLParser *parseBarrage(const char *path, char *reason, size_t reasonLen)
{
    size_t len;
    char *text = readBarrageFile(path, &len, reason, reasonLen);
    if (!text)
        return NULL;
    BulletMLParser *p = parseBarrageText(path, text, len, reason, reasonLen);
    free(text);
    return p;
}

BulletMLParser *loadBarrage(const char *path)
{
    char reason[256], shown[PRINTABLE_MAX];
    BulletMLParser *p = parseBarrage(path, reason, sizeof(reason));
    if (!p)
        fprintf(stderr, "Skipped BulletML file %s: %s\n", printableName(path, shown, sizeof(shown)),
                reason);
    return p;
}
