// What the readouts and the track announcement read of the track that plays.
// The playback engine fills it at the moment of the key or the track change
// (CurrentNowPlaying in playback/), so this folder reads no playback state of
// its own and stays below the engine.
#pragma once

#include <windows.h>

#include <string>

#include "tempo/tempo.h"

struct NowPlaying {
    // The channel whose tags describe the track: the source stream when there
    // is one, otherwise the playback stream; 0 when nothing is open.
    DWORD tagChannel = 0;
    // The stream that is heard; 0 when nothing is open.
    DWORD playbackStream = 0;
    // The tempo processor of the playback stream while it holds one; null
    // otherwise.
    TempoProcessor* processor = nullptr;
    // The playlist's current entry (a wide path or URL); hasEntry is false
    // when the current index is not a valid one.
    bool hasEntry = false;
    std::wstring entry;
};
