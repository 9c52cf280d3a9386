// Emscripten starts programs with a umask of 0777, so every file written
// (saves, replays, screenshots) would come out mode 000 and could not be
// read back. Linked into the page's game and the node driver.
#include <sys/stat.h>

__attribute__((constructor)) static void usualUmask(void)
{
    umask(022);
}
