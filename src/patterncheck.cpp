// The BulletML safety check.
//
// libbulletml trusts its input: a malformed expression is built anyway and
// crashes when it is evaluated, a division by zero or a huge direction
// loops forever, an empty file never returns, a missing child is a null
// dereference. So every file is read with pugixml first and must pass the
// checks below before the library sees it.
#include "patterncheck.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <exception>

#include <bulletml/bulletmlerror.h>
#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlparser-tinyxml.h>
#include <pugixml.hpp>

#define BARRAGE_FILE_MAX (1 << 20)   // far beyond any hand-written pattern
#define VALUE_LIMIT 100000.0         // bound of every literal and every result
#define ROUNDS_LIMIT 100000.0        // nested repeat rounds within one runner
#define PARAM_MAX 9                  // the library knows $1 ... $9
#define LABEL_MAX 256
#define REF_MAX 1024
#define BULLET_MAX 1024
#define WALK_MAX 200000              // element visits of the reference walk
#define SPAN_ROUNDS 12               // rounds before growing spans are widened
#define DEPTH_MAX 64                 // nesting of elements and of parentheses

// ===========================================================================
// The file check
// ===========================================================================

enum {
    E_BULLETML, E_BULLET, E_ACTION, E_FIRE, E_CHANGEDIRECTION, E_CHANGESPEED,
    E_ACCEL, E_WAIT, E_VANISH, E_REPEAT, E_DIRECTION, E_SPEED, E_HORIZONTAL,
    E_VERTICAL, E_TERM, E_TIMES, E_PARAM, E_BULLETREF, E_ACTIONREF, E_FIREREF,
    E_NUM
};

#define B(e) (1u << (e))
#define ACTION_BODY (B(E_REPEAT) | B(E_FIRE) | B(E_FIREREF) | B(E_CHANGESPEED) | \
                     B(E_CHANGEDIRECTION) | B(E_ACCEL) | B(E_WAIT) | B(E_VANISH) | \
                     B(E_ACTION) | B(E_ACTIONREF))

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
    {"bulletml", 0, B(E_BULLET) | B(E_ACTION) | B(E_FIRE), {0, 0}, " none vertical horizontal "},
    {"bullet", 0, B(E_DIRECTION) | B(E_SPEED) | B(E_ACTION) | B(E_ACTIONREF), {0, 0}, NULL},
    {"action", 0, ACTION_BODY, {0, 0}, NULL},
    {"fire", 0, B(E_DIRECTION) | B(E_SPEED) | B(E_BULLET) | B(E_BULLETREF),
     {B(E_BULLET) | B(E_BULLETREF), 0}, NULL},
    {"changeDirection", 0, B(E_DIRECTION) | B(E_TERM), {B(E_DIRECTION), B(E_TERM)}, NULL},
    {"changeSpeed", 0, B(E_SPEED) | B(E_TERM), {B(E_SPEED), B(E_TERM)}, NULL},
    {"accel", 0, B(E_HORIZONTAL) | B(E_VERTICAL) | B(E_TERM), {B(E_TERM), 0}, NULL},
    {"wait", 1, 0, {0, 0}, NULL},
    {"vanish", 0, 0, {0, 0}, NULL},
    {"repeat", 0, B(E_TIMES) | B(E_ACTION) | B(E_ACTIONREF),
     {B(E_TIMES), B(E_ACTION) | B(E_ACTIONREF)}, NULL},
    {"direction", 1, 0, {0, 0}, " aim absolute relative sequence "},
    {"speed", 1, 0, {0, 0}, " absolute relative sequence "},
    {"horizontal", 1, 0, {0, 0}, " absolute relative sequence "},
    {"vertical", 1, 0, {0, 0}, " absolute relative sequence "},
    {"term", 1, 0, {0, 0}, NULL},
    {"times", 1, 0, {0, 0}, NULL},
    {"param", 1, 0, {0, 0}, NULL},
    {"bulletRef", 0, B(E_PARAM), {0, 0}, NULL},
    {"actionRef", 0, B(E_PARAM), {0, 0}, NULL},
    {"fireRef", 0, B(E_PARAM), {0, 0}, NULL},
};

// The range of values an expression can take; lo > hi when no run reaches it.
typedef struct {
    double lo, hi;
} Span;

// A labelled bullet, action or fire: a place that parameters are passed to.
typedef struct {
    pugi::xml_node node;
    int elem;
    int parent;      // enclosing label (an inline run passes its parameters on), or -1
    int top;
    int params;      // fewest parameters any run of it gets
    Span span[PARAM_MAX];
} Label;

typedef struct {
    pugi::xml_node node;
    int ctx;         // label the reference sits in, or -1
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
static int walkCount;
static int onPath[LABEL_MAX];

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

static int elementOf(const char *name)
{
    int e;
    for (e = 0; e < E_NUM; e++)
        if (!strcmp(elementInfo[e].name, name))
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

static const char *ex;          // cursor
static const char *exText;      // the whole expression, for messages
static const char *exElem;
static const Span *exSpan;      // parameter spans of the context, or null
static int exParams;            // parameters the context is given
static int exStrict;            // 0: grammar only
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
    else if ((unsigned char)*ex < ' ')
        fail("<%s>: \"%s\": unexpected control character", exElem, quoted());
    else
        fail("<%s>: \"%s\": unexpected '%c'", exElem, quoted(), *ex);
}

static Span exprSum(void);

static Span exprAtom(void)
{
    Span s = NO_SPAN;
    skipBlank();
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
        fail("<%s>: \"%s\": unknown variable (the library knows $rank, $rand, $1 ... $9)",
             exElem, quoted());
        return NO_SPAN;
    }
    if ((*ex >= '0' && *ex <= '9') || (*ex == '.' && ex[1] >= '0' && ex[1] <= '9')) {
        char *end;
        double v = strtod(ex, &end);
        // strtod also takes exponents and hex, which the library does not.
        const char *p = ex;
        while (*p >= '0' && *p <= '9')
            p++;
        if (*p == '.')
            p++;
        while (*p >= '0' && *p <= '9')
            p++;
        if (p != end) {
            ex = p;
            badChar();
            return NO_SPAN;
        }
        ex = p;
        if (v > VALUE_LIMIT) {
            fail("<%s>: \"%s\": number beyond %g", exElem, quoted(), VALUE_LIMIT);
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
                fail("<%s>: \"%s\" can divide by zero (the divisor ranges over %g ... %g)",
                     exElem, quoted(), b.lo, b.hi);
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
    exText = n.child_value();
    ex = exText;
    exElem = n.name();
    exStrict = strict;
    exDepth = 0;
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
    if (strict && !spanEmpty(s) && !(fabs(s.lo) <= VALUE_LIMIT && fabs(s.hi) <= VALUE_LIMIT)) {
        fail("<%s>: \"%s\" can reach %g, beyond %g", exElem, quoted(),
             fabs(s.lo) > fabs(s.hi) ? s.lo : s.hi, VALUE_LIMIT);
        return NO_SPAN;
    }
    return s;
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
        if (!elementInfo[e].expr) {
            const char *t = c.value();
            while (*t == ' ' || *t == '\t' || *t == '\n' || *t == '\r')
                t++;
            if (*t)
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
        l->top = e == E_ACTION && n.parent().parent().type() == pugi::node_document &&
                 isTopLabel(n.attribute("label").value());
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
        if (c.type() != pugi::node_element)
            continue;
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
        if (elementInfo[e].need[k] && !(seen & elementInfo[e].need[k])) {
            unsigned m = elementInfo[e].need[k];
            int a = 0, b;
            while (!(m & B(a)))
                a++;
            for (b = a + 1; b < E_NUM && !(m & B(b)); b++)
                ;
            if (b < E_NUM)
                fail("<%s> without <%s> or <%s>", n.name(), elementInfo[a].name, elementInfo[b].name);
            else
                fail("<%s> without <%s>", n.name(), elementInfo[a].name);
        }
}

// Every reference finds its label; no label twice; the fewest parameters
// each label is given.
static void resolveRefs(void)
{
    int i, j;
    for (i = 0; i < labelNum && !failed; i++)
        for (j = 0; j < i; j++)
            if (labels[i].elem == labels[j].elem &&
                !strcmp(labels[i].node.attribute("label").value(),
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

// The commands one runner executes: actionRef and fireRef are followed, a
// bullet starts a runner of its own. A chain back to a label already on
// the way never ends; nested repeats multiply their rounds.
static void walkRunner(pugi::xml_node n, int ctx, double rounds)
{
    if (++walkCount > WALK_MAX) {
        fail("references too tangled to check (over %d steps)", WALK_MAX);
        return;
    }
    for (pugi::xml_node c = n.first_child(); c && !failed; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        int e = elementOf(c.name());
        if (e == E_REPEAT) {
            Span t = expression(c.child("times"), ctx, 1);
            double r = rounds * (spanEmpty(t) || t.hi < 1.0 ? 1.0 : ceil(t.hi));
            if (r > ROUNDS_LIMIT) {
                fail("nested <repeat>s reach %g rounds, beyond %g", r, ROUNDS_LIMIT);
                return;
            }
            walkRunner(c, ctx, r);
        } else if (e == E_ACTION || e == E_FIRE) {
            int l = labelIndex(c);
            walkRunner(c, l >= 0 ? l : ctx, rounds);
        } else if (e == E_ACTIONREF || e == E_FIREREF) {
            int t = -1, i;
            for (i = 0; i < refNum; i++)
                if (refs[i].node == c)
                    t = refs[i].target;
            if (onPath[t]) {
                fail("<%s> \"%.40s\" leads back to itself", c.name(), c.attribute("label").value());
                return;
            }
            onPath[t] = 1;
            walkRunner(labels[t].node, t, rounds);
            onPath[t] = 0;
        }
    }
}

static void checkRunners(void)
{
    int i;
    walkCount = 0;
    memset(onPath, 0, sizeof(onPath));
    for (i = 0; i < labelNum && !failed; i++)
        if (labels[i].elem != E_BULLET) {
            onPath[i] = 1;
            walkRunner(labels[i].node, i, 1.0);
            onPath[i] = 0;
        }
    for (i = 0; i < bulletNum && !failed; i++) {
        int l = labelIndex(bullets[i].node);
        walkRunner(bullets[i].node, l >= 0 ? l : bullets[i].ctx, 1.0);
    }
}

int checkBarrage(const char *path, char *reason, size_t reasonLen)
{
    struct stat st;
    pugi::xml_document doc;
    int i, tops = 0;

    why = reason;
    whyLen = reasonLen;
    failed = 0;
    if (reasonLen > 0)
        reason[0] = '\0';
    labelNum = refNum = bulletNum = 0;

    if (stat(path, &st) < 0) {
        fail("cannot read the file");
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        fail("not a regular file");
        return 0;
    }
    if (st.st_size == 0) {
        fail("empty file");
        return 0;
    }
    if (st.st_size > BARRAGE_FILE_MAX) {
        fail("larger than %d bytes", BARRAGE_FILE_MAX);
        return 0;
    }
    pugi::xml_parse_result res = doc.load_file(path);
    if (!res) {
        if (res.status == pugi::status_no_document_element)
            fail("no XML element in the file");
        else
            fail("XML error at byte %d: %s", (int)res.offset, res.description());
        return 0;
    }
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
    return !failed;
}

BulletMLParser *parseBarrage(const char *path, char *reason, size_t reasonLen)
{
    BulletMLParser *p = NULL;
    if (!checkBarrage(path, reason, reasonLen))
        return NULL;
    try {
        p = new BulletMLParserTinyXML(path);
        p->build();
        return p;
    } catch (BulletMLError &e) {
        snprintf(reason, reasonLen, "BulletML error: %s", e.what());
    } catch (std::exception &e) {
        snprintf(reason, reasonLen, "library error: %s", e.what());
    }
    delete p;
    return NULL;
}

BulletMLParser *loadBarrage(const char *path)
{
    char reason[256];
    BulletMLParser *p = parseBarrage(path, reason, sizeof(reason));
    if (!p)
        fprintf(stderr, "Skipped BulletML file %s: %s\n", path, reason);
    return p;
}
