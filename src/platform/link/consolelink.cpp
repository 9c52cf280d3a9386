// Linked only into the console build's game, whose SDL carries a real,
// static alsa-lib. ALSA prints its own complaints on standard error for
// every device it cannot open (no card, no configuration, no default PCM);
// the game already says in one line when no sound device opens, so ALSA's
// messages are dropped.

#include <alsa/asoundlib.h>

static void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

static struct AlsaQuiet {
    AlsaQuiet() { snd_lib_error_set_handler(quietAlsa); }
} alsaQuiet;
