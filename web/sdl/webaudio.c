/* Sound for SDL 1.2 through the page's Web Audio, built in place of SDL's
   dummy audio driver (same bootstrap name). There is no audio thread: at
   each event pump the mixer is asked for as many buffers as the page's
   AudioWorklet lacks (Module.webAudio.want), and each buffer is handed to
   the page (Module.webAudio.push). Without the page (node) it opens
   nothing. */
#include "SDL_config.h"
#include "SDL_audio.h"
#include "../SDL_audio_c.h"
#include "../SDL_audiomem.h"
#include "SDL_dummyaudio.h"

#include <emscripten.h>

static SDL_AudioDevice *opened;
static SDL_AudioSpec *openedFmt;
static int silent; /* no page: nothing is mixed */

static void WEBAUD_WaitAudio(_THIS) {}

static void WEBAUD_PlayAudio(_THIS) {}

static Uint8 *WEBAUD_GetAudioBuf(_THIS)
{
    return this->hidden->mixbuf;
}

static void WEBAUD_CloseAudio(_THIS)
{
    opened = NULL;
    SDL_FreeAudioMem(this->hidden->mixbuf);
    this->hidden->mixbuf = NULL;
    if (!silent)
        EM_ASM({ Module.webAudio.close(); });
}

/* 16-bit samples in the machine's order at the asked rate; returns 1, so
   SDL starts no thread of its own. */
static int WEBAUD_OpenAudio(_THIS, SDL_AudioSpec *fmt)
{
    int ok = EM_ASM_INT({ return Module.webAudio ? Module.webAudio.open($0, $1) : -1; }, fmt->freq,
                        fmt->channels);
    if (!ok) {
        SDL_SetError("No Web Audio on this page");
        return -1;
    }
    silent = ok < 0;
    fmt->format = AUDIO_S16SYS;
    SDL_CalculateAudioSpec(fmt);
    this->hidden->mixlen = fmt->size;
    this->hidden->mixbuf = (Uint8 *)SDL_AllocAudioMem(fmt->size);
    if (!this->hidden->mixbuf)
        return -1;
    SDL_memset(this->hidden->mixbuf, fmt->silence, fmt->size);
    opened = this;
    openedFmt = fmt; /* the device's own format record, which SDL hands in */
    return 1;
}

void webAudioPump(void)
{
    SDL_AudioDevice *a = opened;
    SDL_AudioSpec *fmt = openedFmt;
    int n;
    if (!a || silent || !a->enabled || a->paused)
        return;
    n = EM_ASM_INT({ return Module.webAudio.want($0); }, fmt->samples);
    while (n-- > 0) {
        SDL_memset(a->hidden->mixbuf, fmt->silence, a->hidden->mixlen);
        SDL_mutexP(a->mixer_lock);
        fmt->callback(fmt->userdata, a->hidden->mixbuf, a->hidden->mixlen);
        SDL_mutexV(a->mixer_lock);
        EM_ASM({ Module.webAudio.push($0, $1, $2); }, a->hidden->mixbuf, fmt->samples,
               fmt->channels);
    }
}

static int WEBAUD_Available(void)
{
    return 1;
}

static void WEBAUD_DeleteDevice(SDL_AudioDevice *device)
{
    SDL_free(device->hidden);
    SDL_free(device);
}

static SDL_AudioDevice *WEBAUD_CreateDevice(int devindex)
{
    SDL_AudioDevice *this = (SDL_AudioDevice *)SDL_calloc(1, sizeof(SDL_AudioDevice));
    if (this)
        this->hidden = (struct SDL_PrivateAudioData *)SDL_calloc(1, sizeof(*this->hidden));
    if (!this || !this->hidden) {
        SDL_OutOfMemory();
        SDL_free(this);
        return NULL;
    }
    this->OpenAudio = WEBAUD_OpenAudio;
    this->WaitAudio = WEBAUD_WaitAudio;
    this->PlayAudio = WEBAUD_PlayAudio;
    this->GetAudioBuf = WEBAUD_GetAudioBuf;
    this->CloseAudio = WEBAUD_CloseAudio;
    this->free = WEBAUD_DeleteDevice;
    return this;
}

AudioBootStrap DUMMYAUD_bootstrap = {"dummy", "the page's Web Audio", WEBAUD_Available,
                                     WEBAUD_CreateDevice};
