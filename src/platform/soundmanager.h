// Music and sound effects through SDL_mixer, or an audio CD for music.
#ifndef SOUNDMANAGER_H
#define SOUNDMANAGER_H

// Effect numbers for playChunk; each plays on the channel of its number.
#define SND_SHOT 0
#define SND_HIT 1
#define SND_FOE_DESTROYED 2
#define SND_BOSS_DESTROYED 3
#define SND_SHIP_DESTROYED 4
#define SND_BONUS 5
#define SND_EXTEND 6
#define CHUNK_NUM 7

extern int useAudio;
// The first complaint of a static alsa-lib (link/consolelink.cpp), empty
// where there is none or no alsa-lib.
extern char alsaError[160];

void initSound(void);
void playChunk(int idx);
void playMusic(int idx);
void stopMusic(void);
void fadeMusic(void);
void closeSound(void);
// The volumes of config, at once (the settings menu changes them).
void applyVolumes(void);

#endif
