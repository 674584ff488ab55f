// The playback engine's state: the streams that play, their syncs, the
// output device, the loaded format plug-ins and the SoundFont.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_library.h"

struct PlaybackState {
    // Decoding channel of the current input; 0 when none, and 0 again as
    // soon as a SoundTouch tempo stream owns it.
    DWORD SourceStream = 0;
    // The stream that is heard, made by the tempo processor.
    HSTREAM PlaybackStream = 0;
    HSYNC EndSync = 0;
    HSYNC MetaSync = 0;
    bool Muted = false;
    // True while an open is under way; seeks are ignored meanwhile.
    bool StreamLoading = false;
    // True while PlayTrack runs.
    bool TrackChangeLock = false;
    bool RecordingActive = false;
    HENCODE RecordingEncoder = 0;
    // The device the library was started on; -1 is the system default.
    int OutputDeviceIndex = -1;
    // Sample rate of the current source, Hz.
    float SourceSampleRate = 44100.0f;
    // Plug-in file names in load order; filled once, never emptied.
    std::vector<std::wstring> LoadedPlugins;
    std::vector<std::wstring> FailedPlugins;
    // The SoundFont in use, 0 when none.
    HSOUNDFONT SoundFontHandle = 0;
};

extern PlaybackState g_Playback;
