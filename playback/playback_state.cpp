/*
 * Holds the program's single playback state and the shell's display hooks; a refresh calls only
 * the hooks that are set.
 */
#include "playback/playback_state.h"

PlaybackState g_Playback;

namespace {
TrackDisplayHooks s_DisplayHooks;
}

void SetTrackDisplayHooks(const TrackDisplayHooks& hooks) { s_DisplayHooks = hooks; }

void RefreshTitleAndStatus() {
    if (s_DisplayHooks.title) s_DisplayHooks.title();
    // Shared with RefreshStatus, so the status bar refreshes even when no title hook is set.
    RefreshStatus();
}

void RefreshStatus() {
    if (s_DisplayHooks.status) s_DisplayHooks.status();
}
