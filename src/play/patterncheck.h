// The BulletML safety check: a pattern file is read and analysed before
// libbulletml sees it, and parsed only when the library can run it safely.
#ifndef PATTERNCHECK_H
#define PATTERNCHECK_H

#include <stddef.h>

class BulletMLParser;

#define BARRAGE_FILE_MAX (1 << 20) // far beyond any hand-written pattern
#define BARRAGE_FILE_MAX_TEXT "1048576"
// Commands one runner may carry out in one step: the check refuses a file
// that could need more, and the runner stops one that does.
#define STEP_COMMAND_MAX 4000
#define STEP_COMMAND_MAX_TEXT "4000"

// Reads a pattern file whole, once: a regular file of 1 to BARRAGE_FILE_MAX
// bytes, refused from its type and size before anything is read (a FIFO or
// a device never blocks). Returns the bytes with a '\0' after them (free
// them), or null with the reason.
char *readBarrageFile(const char *path, size_t *len, char *reason, size_t reasonLen);
// The check on bytes in memory: 1 if the library can parse and run them
// safely, else 0 with the reason.
int checkBarrageText(const char *text, size_t len, char *reason, size_t reasonLen);
// Checks the bytes and has the library parse those same bytes; name must
// outlive the parser (the library keeps it as the pattern's name, see
// barrageFile). Null with the reason on any fault.
BulletMLParser *parseBarrageText(const char *name, const char *text, size_t len, char *reason,
                                 size_t reasonLen);

// The library's tree of any well-formed file, checked or not, or null: the
// pattern fuzzer runs what the check refuses, to show that the library on
// its own stays total.
BulletMLParser *parseBarrageUnchecked(const char *name, const char *text, size_t len);

// A number as the library writes them (digits, a point, digits) at s;
// *end is where it ends. 1 with *v its value, the double strtod gives, when
// it has at most 15 figures and 22 places and strtod would not read on (an
// exponent, hex); else 0, for strtod to read it.
int plainNumber(const char *s, const char **end, double *v);

// The same from a file, read once.
BulletMLParser *parseBarrage(const char *path, char *reason, size_t reasonLen);
int checkBarrage(const char *path, char *reason, size_t reasonLen);
// parseBarrage printing one line naming the file and the reason on
// standard error on any fault.
BulletMLParser *loadBarrage(const char *path);

#endif
