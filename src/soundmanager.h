// Music and sound effects through SDL_mixer, or an audio CD for music.
#ifndef SOUNDMANAGER_H
#define SOUNDMANAGER_H

#define CHUNK_NUM 7

extern int useAudio;

void initSound(void);
void playChunk(int idx);
void playMusic(int idx);
void stopMusic(void);
void fadeMusic(void);
void closeSound(void);

#endif
