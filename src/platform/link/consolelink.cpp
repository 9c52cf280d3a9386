// Linked only into the musl builds' game (the console's and the ARM
// handhelds'), whose SDL carries a real, static alsa-lib. ALSA prints its
// own complaints on standard error for every device it cannot open (no card,
// no configuration, no default PCM, no right to the device); they are kept
// off it, and only the first is kept, for the one line the sound start-up
// prints when ALSA does not open (see initSound).

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <alsa/asoundlib.h>

#include "platform/soundmanager.h"

static void keepFirstAlsaError(const char *, int, const char *, int err, const char *fmt, ...)
{
    if (alsaError[0])
        return;
    va_list args;
    va_start(args, fmt);
    vsnprintf(alsaError, sizeof(alsaError), fmt, args);
    va_end(args);
    if (err) {
        size_t len = strlen(alsaError);
        snprintf(alsaError + len, sizeof(alsaError) - len, ": %s", snd_strerror(err));
    }
}

static struct AlsaQuiet {
    AlsaQuiet() { snd_lib_error_set_handler(keepFirstAlsaError); }
} alsaQuiet;
