// Music and sound effects through SDL_mixer. An audio CD with at least four
// tracks in the first drive replaces the stage modules; the choice is made
// once at start-up. Any sound problem leaves the game silent, never stopped.
#include "platform/soundmanager.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/config.h"
#include "base/defs.h"
#include "base/savefile.h"

#define MUSIC_NUM 8
#define CD_MIN_TRACKS 4
#define FADE_MS 1280
// Longest file name below, plus "sounds/" or "musics/".
#define NAME_MAX_LEN 32

// Effect files, by effect number (which is also the channel it plays on).
static const char *chunkName[CHUNK_NUM] = {
    "shot.wav", "hit.wav", "foedst.wav", "bossdst.wav", "shipdst.wav", "bonus.wav", "extend.wav",
};

int useAudio = 0;
char alsaError[160];
static Mix_Chunk *chunk[CHUNK_NUM];
static Mix_Music *music = NULL;
static SDL_CD *cdrom = NULL;
static int mixerOpen = 0;
static int musicReported; // a bit for each tune whose silence was said

// Keeps the drive only when it holds a disc with enough tracks.
static void openCd(void)
{
    if (SDL_InitSubSystem(SDL_INIT_CDROM) < 0)
        return;
    if (SDL_CDNumDrives() <= 0)
        return;
    cdrom = SDL_CDOpen(0);
    if (!cdrom)
        return;
    if (SDL_CDStatus(cdrom) > 0 && cdrom->numtracks >= CD_MIN_TRACKS)
        return;
    SDL_CDStop(cdrom);
    SDL_CDClose(cdrom);
    cdrom = NULL;
}

static void closeCd(void)
{
    if (!cdrom)
        return;
    SDL_CDStop(cdrom);
    SDL_CDClose(cdrom);
    cdrom = NULL;
}

// Why the mixer could not open. The error is cleared before the call, so
// what SDL says is about it; when SDL found no audio driver at start-up it
// fails without a word, and that is said instead.
static const char *audioFailure(void)
{
    static char why[96];
    char name[32];
    const char *err = SDL_GetError();
    if (err && err[0])
        return err;
    if (SDL_AudioDriverName(name, sizeof(name)))
        return "the mixer gave no reason";
    const char *asked = getenv("SDL_AUDIODRIVER");
    if (asked && asked[0])
        snprintf(why, sizeof(why), "audio driver \"%.40s\" is not available", asked);
    else
        snprintf(why, sizeof(why), "no sound device found");
    return why;
}

// Loads the effects in order; the first one missing turns sound off.
static void loadChunks(void)
{
    char path[DATAPATH_MAX + NAME_MAX_LEN];
    for (int i = 0; i < CHUNK_NUM; i++) {
        snprintf(path, sizeof(path), "%ssounds/%s", datapath, chunkName[i]);
        chunk[i] = Mix_LoadWAV(path);
        if (!chunk[i]) {
            char shown[PRINTABLE_MAX];
            fprintf(stderr, "Couldn't load: %s\n", printableName(path, shown, sizeof(shown)));
            useAudio = 0;
            return;
        }
    }
}

// The options file's volumes, 0-100, on the mixer's 0-128 scale: 100 is
// the mixer's own full volume.
void applyVolumes(void)
{
    if (!mixerOpen)
        return;
    Mix_VolumeMusic(config.musicVolume * MIX_MAX_VOLUME / VOLUME_MAX);
    Mix_Volume(-1, config.effectsVolume * MIX_MAX_VOLUME / VOLUME_MAX);
}

// SDL's name for the driver that opened, as a player knows it.
static const char *driverLabel(const char *name)
{
    if (!strcmp(name, "dsp"))
        return "OSS (/dev/dsp)";
    if (!strcmp(name, "dma"))
        return "OSS (/dev/dsp, DMA)";
    return name;
}

// Where ALSA complained and another driver (or none) took over, one line
// says why ALSA did not open, with the outcome: the first of ALSA's own
// messages names the cause (a missing card, configuration or right to the
// device).
void initSound(void)
{
    char name[32];
    SDL_ClearError();
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 1, 1024) < 0) {
        if (alsaError[0])
            fprintf(stderr, "Couldn't open audio: %s (ALSA: %s)\n", audioFailure(), alsaError);
        else
            fprintf(stderr, "Couldn't open audio: %s\n", audioFailure());
        useAudio = 0;
        return;
    }
    if (alsaError[0] && SDL_AudioDriverName(name, sizeof(name)) && strcmp(name, "alsa"))
        fprintf(stderr, "ALSA did not open (%s): sound through %s\n", alsaError, driverLabel(name));
    mixerOpen = 1;
    useAudio = 1;
    musicReported = 0;
    applyVolumes();
    loadChunks();
    openCd();
}

void playChunk(int idx)
{
    if (!useAudio || idx < 0 || idx >= CHUNK_NUM)
        return;
    Mix_PlayChannel(idx, chunk[idx], 0);
}

static void freeMusic(void)
{
    if (!music)
        return;
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    music = NULL;
}

void playMusic(int idx)
{
    char path[DATAPATH_MAX + NAME_MAX_LEN];
    if (!useAudio)
        return;
    if (idx >= MUSIC_NUM)
        idx = MUSIC_NUM - 1;
    if (idx < 0)
        idx = 0;
    if (cdrom) {
        if (SDL_CDStatus(cdrom) > 0)
            SDL_CDPlayTracks(cdrom, idx + 1, 0, 1, 0);
        return;
    }
    Mix_HaltMusic();
    freeMusic();
    snprintf(path, sizeof(path), "%smusics/stg%d.mod", datapath, idx);
    music = Mix_LoadMUS(path);
    if (music && Mix_PlayMusic(music, -1) == 0)
        return;
    // Silence, said once a tune: it is asked for at every title and game.
    if (!(musicReported & (1 << idx))) {
        char shown[PRINTABLE_MAX];
        const char *err = Mix_GetError();
        struct stat st;
        if (stat(path, &st) != 0)
            err = strerror(errno); // the mixer's own text repeats the path, cut short
        else if (!err || !err[0])
            err = "not a module the mixer can play";
        fprintf(stderr, "Couldn't play music %s: %s; it stays silent\n",
                printableName(path, shown, sizeof(shown)), err);
        musicReported |= 1 << idx;
    }
}

void stopMusic(void)
{
    if (!useAudio)
        return;
    if (cdrom) {
        SDL_CDStop(cdrom);
        return;
    }
    if (Mix_PlayingMusic())
        Mix_HaltMusic();
}

void fadeMusic(void)
{
    if (!useAudio)
        return;
    if (cdrom) {
        SDL_CDStop(cdrom);
        return;
    }
    Mix_FadeOutMusic(FADE_MS);
}

// Releases whatever was acquired. A start-up that lost an effect file
// keeps the mixer and the loaded effects, so those are freed here too.
void closeSound(void)
{
    if (!mixerOpen)
        return;
    if (cdrom)
        closeCd();
    else if (Mix_PlayingMusic())
        Mix_HaltMusic();
    freeMusic();
    for (int i = 0; i < CHUNK_NUM; i++) {
        if (chunk[i])
            Mix_FreeChunk(chunk[i]);
        chunk[i] = NULL;
    }
    Mix_CloseAudio();
    mixerOpen = 0;
    useAudio = 0;
}
