#include "playback/playback_state.h"

PlaybackState g_Playback;
