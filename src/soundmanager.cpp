// STUB: replaced by the sound work.
#include "soundmanager.h"
int useAudio;
void initSound(void) {}
void playChunk(int) {}
void playMusic(int) {}
void stopMusic(void) {}
void fadeMusic(void) {}
void closeSound(void) {}
