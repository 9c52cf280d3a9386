/*
 * countplugin.c -- a QEMU TCG plugin that counts the guest instructions the
 * main thread executes, for scripts/console-instructions.sh.
 *
 *   qemu-mipsel -plugin ./countplugin.so,begin=NAME,end=NAME,out=FILE GAME ...
 *
 * With begin and end (the symbols of two empty functions the program calls
 * around what is measured; the program must keep its symbol table) only the
 * instructions executed between a call of the first and the next call of
 * the second count; with end alone, those from the start to its first call;
 * without them the whole run counts. Only the first virtual CPU (the main thread; every
 * other thread of a linux-user guest gets a CPU of its own) is counted.
 *
 * Each translated block is a straight run of instructions that ends at a
 * branch, so counting its length each time it starts is exact unless it
 * faults half-way, which the game never does. The count is split by the
 * guest symbol each instruction lies in, for a profile.
 *
 * At exit it writes "instructions N marks M" and then one line
 * "COUNT SYMBOL" per symbol, the costliest first, to FILE (standard error
 * without out=).
 *
 * With guest=PATH,vaddr=ADDR (the guest program and the address of its
 * first loaded segment) it also measures the guest's own resident memory:
 * every ten million instructions it sums the resident pages of the host
 * mappings inside the guest's address space (its program, heap, stack and
 * every other mapping it made; the emulator's own memory and its
 * translations lie outside) and writes the highest sum as "guest-peak-kb N".
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

#define MAX_SYMBOLS 65536 /* a power of two */
#define MAX_RUNS 64       /* symbol changes within one block */

/* One symbol's share of the count. */
typedef struct {
    const char *name; /* QEMU's own string: one pointer per symbol */
    uint64_t count;
} symbol_t;

/* A stretch of one block's instructions inside one symbol. */
typedef struct {
    int symbol;
    int length;
} run_t;

enum { PLAIN, MARK_BEGIN, MARK_END };

typedef struct {
    int kind;
    int length;
    int nruns;
    run_t runs[MAX_RUNS];
} block_t;

static symbol_t symbols[MAX_SYMBOLS];
static int nsymbols;

static const char *beginName, *endName;
static int marked;   /* end was given, begin perhaps */
static int counting; /* between the marks */
static uint64_t total, marks;
static const char *outName;

static const char *guestPath;
static uint64_t guestVaddr;
static uint64_t nextSample, guestPeakKb;
#define SAMPLE_EVERY 10000000

/* The slot of a symbol, by its name pointer (0 holds the unnamed). */
static int symbolSlot(const char *name)
{
    uintptr_t h = ((uintptr_t)name >> 3) * 2654435761u;
    int i = (int)(h & (MAX_SYMBOLS - 1));

    if (!name)
        return 0;
    for (;;) {
        if (i && symbols[i].name == name)
            return i;
        if (i && !symbols[i].name) {
            if (nsymbols >= MAX_SYMBOLS / 2)
                return 0; /* full: the rest go unnamed */
            symbols[i].name = name;
            nsymbols++;
            return i;
        }
        i = (i + 1) & (MAX_SYMBOLS - 1);
    }
}

/* The guest's resident kB now: the guest space starts where its program's
   first mapping lies, less that segment's guest address. */
static uint64_t guestResidentKb(void)
{
    FILE *f = fopen("/proc/self/smaps", "r");
    char line[4096], perms[8], path[4096];
    unsigned long long a, b, n, base = 0, kb = 0;
    int found = 0, inside = 0;

    if (!f)
        return 0;
    /* A mapping's line starts "START-END PERMS"; its fields "Name:". */
    while (!found && fgets(line, sizeof(line), f)) {
        path[0] = 0;
        if (sscanf(line, "%llx-%llx %7s %*s %*s %*s %4095s", &a, &b, perms, path) >= 3 && path[0] &&
            !strcmp(path, guestPath)) {
            base = a - (guestVaddr & ~0xfffull);
            found = 1;
        }
    }
    rewind(f);
    while (found && fgets(line, sizeof(line), f)) {
        if (sscanf(line, "%llx-%llx %7s", &a, &b, perms) == 3)
            inside = a >= base && b <= base + (1ull << 32);
        else if (inside && sscanf(line, "Rss: %llu kB", &n) == 1)
            kb += n;
    }
    fclose(f);
    return kb;
}

static void sampleGuest(void)
{
    uint64_t kb = guestResidentKb();
    if (kb > guestPeakKb)
        guestPeakKb = kb;
}

static void blockExec(unsigned int vcpu, void *udata)
{
    block_t *b = udata;
    int i;

    if (vcpu != 0)
        return;
    if (b->kind == MARK_BEGIN) {
        counting = 1;
        marks++;
        return;
    }
    if (b->kind == MARK_END) {
        counting = 0;
        return;
    }
    if (guestPath && total >= nextSample) {
        sampleGuest();
        nextSample = total + SAMPLE_EVERY;
    }
    if (!counting)
        return;
    total += (uint64_t)b->length;
    for (i = 0; i < b->nruns; i++)
        symbols[b->runs[i].symbol].count += (uint64_t)b->runs[i].length;
}

static void blockTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    size_t n = qemu_plugin_tb_n_insns(tb), i;
    const char *first = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
    block_t *b = calloc(1, sizeof(*b));

    (void)id;
    if (!b) {
        fputs("countplugin: out of memory\n", stderr);
        exit(1);
    }
    b->length = (int)n;
    b->kind = PLAIN;
    /* The marks are two instructions long: a block starting in one is its
       entry. */
    if (marked && beginName && first && !strcmp(first, beginName))
        b->kind = MARK_BEGIN;
    else if (marked && first && !strcmp(first, endName))
        b->kind = MARK_END;
    for (i = 0; i < n; i++) {
        const struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        int s = symbolSlot(qemu_plugin_insn_symbol(insn));
        if (b->nruns && b->runs[b->nruns - 1].symbol == s)
            b->runs[b->nruns - 1].length++;
        else if (b->nruns < MAX_RUNS) {
            b->runs[b->nruns].symbol = s;
            b->runs[b->nruns].length = 1;
            b->nruns++;
        } else
            b->runs[b->nruns - 1].length++;
    }
    /* Blocks are never freed: QEMU may run a translation for good. */
    qemu_plugin_register_vcpu_tb_exec_cb(tb, blockExec, QEMU_PLUGIN_CB_NO_REGS, b);
}

static int byCount(const void *a, const void *b)
{
    const symbol_t *x = a, *y = b;
    return x->count < y->count ? 1 : x->count > y->count ? -1 : 0;
}

static void report(qemu_plugin_id_t id, void *udata)
{
    FILE *f = outName ? fopen(outName, "w") : stderr;
    int i;

    (void)id;
    (void)udata;
    if (!f) {
        perror(outName);
        return;
    }
    fprintf(f, "instructions %" PRIu64 " marks %" PRIu64 "\n", total, marks);
    if (guestPath) {
        sampleGuest();
        fprintf(f, "guest-peak-kb %" PRIu64 "\n", guestPeakKb);
    }
    symbols[0].name = "?";
    qsort(symbols, MAX_SYMBOLS, sizeof(symbols[0]), byCount);
    for (i = 0; i < MAX_SYMBOLS && symbols[i].count; i++)
        fprintf(f, "%" PRIu64 " %s\n", symbols[i].count, symbols[i].name);
    if (f != stderr)
        fclose(f);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv)
{
    int i, haveBegin = 0, haveEnd = 0;

    (void)info;
    for (i = 0; i < argc; i++) {
        if (!strncmp(argv[i], "begin=", 6)) {
            beginName = strdup(argv[i] + 6);
            haveBegin = 1;
        } else if (!strncmp(argv[i], "end=", 4)) {
            endName = strdup(argv[i] + 4);
            haveEnd = 1;
        } else if (!strncmp(argv[i], "guest=", 6)) {
            guestPath = strdup(argv[i] + 6);
        } else if (!strncmp(argv[i], "vaddr=", 6)) {
            guestVaddr = strtoull(argv[i] + 6, NULL, 0);
        } else if (!strncmp(argv[i], "out=", 4)) {
            outName = strdup(argv[i] + 4);
        } else {
            fprintf(stderr, "countplugin: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    if (haveBegin && !haveEnd) {
        fputs("countplugin: begin needs an end\n", stderr);
        return -1;
    }
    marked = haveEnd;
    counting = !haveBegin;
    qemu_plugin_register_vcpu_tb_trans_cb(id, blockTranslate);
    qemu_plugin_register_atexit_cb(id, report, NULL);
    return 0;
}
