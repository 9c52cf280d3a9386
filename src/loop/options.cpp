// The command line of the game. Every option is one row of the table:
// its name, the name of its value (if it takes one), its help text and the
// function that stores it.
#include "loop/options.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/config.h"
#include "base/defs.h"
#include "platform/window.h"

#ifndef VORTUXE_VERSION
// A build can define the version itself; without that, --version prints this word.
#define VORTUXE_VERSION "unknown"
#endif

// What an option's handler returns: go on, stop with status 0, or a bad
// value.
#define OPT_NEXT 0
#define OPT_DONE 1
#define OPT_BAD 2

// A row's value does two jobs: it is the label shown in the usage and help texts, and, by being
// non-null, it tells parseOptions to fetch a value. A row without one has its handler called with
// NULL.
typedef struct {
    const char *name;
    const char *value; // NULL: takes no value
    const char *help;
    int (*store)(const char *value);
} Option;

static int showHelp(const char *);
// Only a flag is set and parsing goes on, so later options are still checked; prepareGame prints
// the records once the data path is known.
int recordsArg;

static int storeRecords(const char *)
{
    recordsArg = 1;
    return OPT_NEXT;
}

static int showVersion(const char *);
static int storeScale(const char *);
static int storeFullscreen(const char *);
static int storeReplay(const char *);

// The usage line and the help list follow the order of these rows, and a new option needs only a
// row and its handler.
static const Option OPTIONS[] = {
    {"--scale", "N", "enlarge the picture N times, 1 to 8 (default: the largest that fits the desktop)",
     storeScale},
    {"--fullscreen", NULL, "start in fullscreen; F11 toggles it while playing", storeFullscreen},
    {"--replay", "FILE", "play back the replay FILE", storeReplay},
    {"--records", NULL, "print the player's records (the best five games of each cell) and exit",
     storeRecords},
    {"--version", NULL, "print the version and exit", showVersion},
    {"--help", NULL, "print this help and exit", showHelp},
};
#define OPTION_NUM ((int)(sizeof(OPTIONS) / sizeof(OPTIONS[0])))

static const char PROGRAM[] = "vortuxe";

static void printUsage(FILE *f)
{
    fprintf(f, "usage: %s", PROGRAM);
    for (int i = 0; i < OPTION_NUM; i++) {
        if (OPTIONS[i].value)
            fprintf(f, " [%s %s]", OPTIONS[i].name, OPTIONS[i].value);
        else
            fprintf(f, " [%s]", OPTIONS[i].name);
    }
    fputc('\n', f);
}

static int showHelp(const char *)
{
    printUsage(stdout);
    printf("\nVortuxe, a vertical shoot-'em-up.\n\noptions:\n");
    for (int i = 0; i < OPTION_NUM; i++) {
        char left[32];
        snprintf(left, sizeof(left), "%s%s%s", OPTIONS[i].name, OPTIONS[i].value ? " " : "",
                 OPTIONS[i].value ? OPTIONS[i].value : "");
        // The name and its label are joined first so that both share one 16-column field and the
        // help texts line up.
        printf("  %-16s %s\n", left, OPTIONS[i].help);
    }
    printf("\nkeys: arrows move, Left Ctrl fires, Left Alt slows, Return pauses and opens\n"
           "the pause menu (Escape too, in a game), Escape quits from the title, F11\n"
           "toggles fullscreen, F12 saves a screenshot. On the title Return opens the\n"
           "menu (settings, replays, records) and Left Alt plays the cell's best or\n"
           "newest replay (fire, Return or Escape end it, Left Alt held runs it four\n"
           "times faster); fire or Return during the start-up logo goes to the title\n"
           "once the patterns load.\n"
           "\nsettings: $HOME/.vortuxe/" CONFIG_FILE_NAME " sets the music and effects volumes and\n"
           "which keys and pad buttons do what, one 'name = value' a line (see the README).\n");
    // This makes parseOptions return 0 at once, so arguments after --help are neither stored nor
    // checked.
    return OPT_DONE;
}

static int showVersion(const char *)
{
    printf("%s %s\n", PROGRAM, VORTUXE_VERSION);
    return OPT_DONE;
}

static int storeScale(const char *value)
{
    char *end;
    long n = strtol(value, &end, 10);
    // An end equal to value means no digits were read, and a character left at end means trailing
    // text, as in "3x". The range is checked while n is still a long, so the cast below loses
    // nothing.
    if (end == value || *end || n < 1 || n > SCALE_MAX)
        return OPT_BAD;
    videoScale = (int)n;
    return OPT_NEXT;
}

static int storeFullscreen(const char *)
{
    fullScreen = 1;
    return OPT_NEXT;
}

static int storeReplay(const char *value)
{
    // An empty name can come from "--replay=" and is refused here.
    if (!*value)
        return OPT_BAD;
    // Only the pointer is kept; it points into argv, which lasts as long as the program.
    replayArg = value;
    return OPT_NEXT;
}

// Both the length and the characters must match, so an abbreviation such as "--rep" finds nothing.
// The name need not end at len, which lets the caller pass "--scale=3" with length 7.
static const Option *findOption(const char *name, size_t len)
{
    for (int i = 0; i < OPTION_NUM; i++)
        if (strlen(OPTIONS[i].name) == len && !strncmp(OPTIONS[i].name, name, len))
            return &OPTIONS[i];
    return NULL;
}

// Its result is the exit status, which parseOptions passes on to prepareGame.
static int refuse(const char *what, const char *arg)
{
    fprintf(stderr, "%s: %s%s\n", PROGRAM, what, arg);
    printUsage(stderr);
    return 2;
}

// Options come as "--name", "--name VALUE" or "--name=VALUE".
int parseOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // The first equals sign splits the argument, so a value may contain more of them.
        const char *eq = strchr(arg, '=');
        size_t len = eq ? (size_t)(eq - arg) : strlen(arg);
        const Option *opt = findOption(arg, len);
        if (!opt)
            return refuse("unknown option ", arg);
        const char *value = NULL;
        // The next argument is taken as the value whatever it looks like: "--replay --help" names
        // a file called "--help". The ++i keeps the loop from reading it again as an option.
        if (opt->value) {
            if (eq)
                value = eq + 1;
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return refuse("missing value after ", arg);
        } else if (eq) {
            // An option without a value refuses even an empty one, as in "--fullscreen=".
            return refuse("no value expected: ", arg);
        }
        // Options are stored as they are met, so the last of a repeated option wins: "--scale 2
        // --scale 3" leaves 3.
        int r = opt->store(value);
        if (r == OPT_DONE)
            return 0;
        // Only handlers of options that take a value return OPT_BAD, so value is not null when it
        // is printed.
        if (r == OPT_BAD) {
            fprintf(stderr, "%s: bad value for %s: '%s'\n", PROGRAM, opt->name, value);
            printUsage(stderr);
            return 2;
        }
    }
    return OPTIONS_PLAY;
}
