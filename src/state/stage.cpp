// The stage's composition state (stage.h).
#include "state/stage.h"

// Zero until initBarrages sets up the first stage; a slowdownFrom of 0
// slows nothing.
StageState stageState;
