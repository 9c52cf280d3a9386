// The BulletML safety check: a pattern file is read and analysed before
// libbulletml sees it, and parsed only when the library can run it safely.
#ifndef PATTERNCHECK_H
#define PATTERNCHECK_H

#include <stddef.h>

class BulletMLParser;

// Checks one BulletML file and parses it; path must outlive the parser
// (see barrageFile). On any fault prints one line naming
// the file and the reason on standard error and returns 0.
BulletMLParser *loadBarrage(const char *path);
// The same without the message: the reason is written to reason instead.
BulletMLParser *parseBarrage(const char *path, char *reason, size_t reasonLen);
// Only the check, before the library sees the file: 1 if it is safe to
// parse and run, else 0 with the reason.
int checkBarrage(const char *path, char *reason, size_t reasonLen);

#endif
