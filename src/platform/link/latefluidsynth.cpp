// FluidSynth for SDL_mixer's MIDI player, loaded the first time it is used.
// The desktop game links SDL_mixer from its archive: Debian's shared one
// needs FluidSynth, which with the nine libraries it needs (GLib, GObject,
// JACK, OpenMP, readline, libinstpatch…) costs every start-up about 2.4 MB
// resident, for a player that the game's module music never starts. SDL_mixer calls
// FluidSynth only when a MIDI tune is opened with sound fonts set
// (SDL_SOUNDFONTS); each function here then opens the library and goes on
// to its own. Without the library each answers as a failed FluidSynth call,
// and SDL_mixer falls back on its built-in MIDI player, as it does when
// FluidSynth finds no sound font.

#include <dlfcn.h>
#include <stddef.h>

// The soname of the FluidSynth whose interface these prototypes follow.
static const char *const FLUIDSYNTH_SO = "libfluidsynth.so.3";

static void *fluidSymbol(const char *name)
{
    static void *lib = dlopen(FLUIDSYNTH_SO, RTLD_NOW | RTLD_LOCAL);
    return lib ? dlsym(lib, name) : NULL;
}

// One function: its real one looked up once, or the failure answer.
#define FORWARD(ret, name, params, args, fail)                                                          \
    ret name params                                                                                     \
    {                                                                                                   \
        typedef ret(*Fn) params;                                                                        \
        static Fn fn = (Fn)fluidSymbol(#name);                                                          \
        return fn ? fn args : fail;                                                                     \
    }

extern "C" {

typedef void Settings, Synth, Player;
static const int FLUID_FAILED = -1;

FORWARD(Settings *, new_fluid_settings, (void), (), NULL)
FORWARD(void, delete_fluid_settings, (Settings * s), (s), (void)0)
FORWARD(int, fluid_settings_setnum, (Settings * s, const char *name, double v), (s, name, v),
        FLUID_FAILED)
FORWARD(Synth *, new_fluid_synth, (Settings * s), (s), NULL)
FORWARD(void, delete_fluid_synth, (Synth * s), (s), (void)0)
FORWARD(Settings *, fluid_synth_get_settings, (Synth * s), (s), NULL)
FORWARD(void, fluid_synth_set_gain, (Synth * s, float gain), (s, gain), (void)0)
FORWARD(int, fluid_synth_sfload, (Synth * s, const char *file, int reset), (s, file, reset),
        FLUID_FAILED)
FORWARD(int, fluid_synth_write_s16,
        (Synth * s, int len, void *l, int loff, int linc, void *r, int roff, int rinc),
        (s, len, l, loff, linc, r, roff, rinc), FLUID_FAILED)
FORWARD(Player *, new_fluid_player, (Synth * s), (s), NULL)
FORWARD(void, delete_fluid_player, (Player * p), (p), (void)0)
FORWARD(int, fluid_player_add, (Player * p, const char *file), (p, file), FLUID_FAILED)
FORWARD(int, fluid_player_add_mem, (Player * p, const void *buf, size_t len), (p, buf, len),
        FLUID_FAILED)
FORWARD(int, fluid_player_play, (Player * p), (p), FLUID_FAILED)
FORWARD(int, fluid_player_stop, (Player * p), (p), FLUID_FAILED)
FORWARD(int, fluid_player_set_loop, (Player * p, int loop), (p, loop), FLUID_FAILED)
FORWARD(int, fluid_player_get_status, (Player * p), (p), FLUID_FAILED)
}
