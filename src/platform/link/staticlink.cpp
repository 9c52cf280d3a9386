// Stand-ins for the libraries that Debian ships without a static archive
// (PulseAudio, ALSA, FluidSynth), linked only into the statically linked
// game of the handheld package. SDL asks each sound back end whether it is
// available before using it: these answer no, so SDL goes on to OSS
// (/dev/dsp) or the disk and dummy drivers, exactly as on a device that lacks
// those libraries. SDL_mixer's MIDI player, which the game never uses, fails
// to start.

#include <stddef.h>

extern "C" {

// The answers: no object, an error number, or a state that means failed.
// clang-format off
#define NO_OBJECT(name) void *name(void) { return NULL; }
#define NO_DEVICE(name) int name(void) { return -19; }  // -ENODEV
#define NOTHING(name) void name(void) {}
// clang-format on

// PulseAudio: no connection can be made.
NO_OBJECT(pa_simple_new)
NOTHING(pa_simple_free)
NO_OBJECT(pa_mainloop_new)
NO_OBJECT(pa_mainloop_get_api)
NOTHING(pa_mainloop_free)
NO_DEVICE(pa_mainloop_iterate)
NO_OBJECT(pa_context_new)
NO_DEVICE(pa_context_connect)
NOTHING(pa_context_disconnect)
NOTHING(pa_context_unref)
NO_OBJECT(pa_context_set_name)
int pa_context_get_state(void)
{
    return 5;
} // PA_CONTEXT_FAILED
NO_OBJECT(pa_channel_map_init_auto)
NO_OBJECT(pa_stream_new)
NO_DEVICE(pa_stream_connect_playback)
NO_DEVICE(pa_stream_disconnect)
NO_OBJECT(pa_stream_drain)
int pa_stream_get_state(void)
{
    return 3;
} // PA_STREAM_FAILED
NOTHING(pa_stream_unref)
size_t pa_stream_writable_size(void)
{
    return 0;
}
NO_DEVICE(pa_stream_write)
NOTHING(pa_operation_cancel)
int pa_operation_get_state(void)
{
    return 2;
} // PA_OPERATION_CANCELLED
NOTHING(pa_operation_unref)

// ALSA: no PCM device opens.
NO_DEVICE(snd_pcm_open)
NO_DEVICE(snd_pcm_close)
NO_DEVICE(snd_pcm_drain)
NO_DEVICE(snd_pcm_nonblock)
NO_DEVICE(snd_pcm_recover)
NO_DEVICE(snd_pcm_writei)
NO_DEVICE(snd_pcm_hw_params)
NO_DEVICE(snd_pcm_hw_params_any)
NOTHING(snd_pcm_hw_params_copy)
NO_DEVICE(snd_pcm_hw_params_get_buffer_size)
NO_DEVICE(snd_pcm_hw_params_get_channels)
NO_DEVICE(snd_pcm_hw_params_get_period_size)
NO_DEVICE(snd_pcm_hw_params_get_periods)
NO_DEVICE(snd_pcm_hw_params_set_access)
NO_DEVICE(snd_pcm_hw_params_set_buffer_size_near)
NO_DEVICE(snd_pcm_hw_params_set_channels)
NO_DEVICE(snd_pcm_hw_params_set_format)
NO_DEVICE(snd_pcm_hw_params_set_period_size_near)
NO_DEVICE(snd_pcm_hw_params_set_periods_near)
NO_DEVICE(snd_pcm_hw_params_set_rate_near)
size_t snd_pcm_hw_params_sizeof(void)
{
    return 0;
}
NO_DEVICE(snd_pcm_sw_params)
NO_DEVICE(snd_pcm_sw_params_current)
NO_DEVICE(snd_pcm_sw_params_set_avail_min)
NO_DEVICE(snd_pcm_sw_params_set_start_threshold)
size_t snd_pcm_sw_params_sizeof(void)
{
    return 0;
}
const char *snd_strerror(void)
{
    return "ALSA is not part of this build";
}

// FluidSynth: no synthesiser is made.
NO_OBJECT(new_fluid_settings)
NO_OBJECT(new_fluid_synth)
NO_OBJECT(new_fluid_player)
NOTHING(delete_fluid_settings)
NOTHING(delete_fluid_synth)
NOTHING(delete_fluid_player)
NO_DEVICE(fluid_settings_setnum)
NO_OBJECT(fluid_synth_get_settings)
NOTHING(fluid_synth_set_gain)
NO_DEVICE(fluid_synth_sfload)
NO_DEVICE(fluid_synth_write_s16)
NO_DEVICE(fluid_player_add)
NO_DEVICE(fluid_player_add_mem)
NO_DEVICE(fluid_player_get_status)
NO_DEVICE(fluid_player_play)
NO_DEVICE(fluid_player_set_loop)
NO_DEVICE(fluid_player_stop)
}
