// Moving playback to another output device: the library is taken down and
// started again on it, and the playlist's current entry is opened once
// more where it was and as it was (playing or paused).
#include "playback/audio_startup.h"

#include "core/core.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/recording.h"
#include "playback/resume_positions.h"
#include "playback/transport.h"
#include "settings/settings.h"
#include "tempo/tempo.h"

namespace {

// What played at the switch, to open again on the new device.
struct WhatPlayed {
    std::wstring entry;  // empty: nothing is opened again
    bool playing = false;
    bool recording = false;
    // Only the entry's own stream gives its position; a stream beside the
    // playlist gives way to the entry at the entry's remembered position.
    bool ownStream = false;
    double position = 0.0;
};

WhatPlayed NoteWhatPlays() {
    WhatPlayed played;
    const HSTREAM stream = g_Playback.PlaybackStream;
    if (stream == 0) return played;
    played.playing = IsPlaying(stream);
    played.recording = g_Playback.RecordingActive;
    const int index = g_Playlist.currentIndex;
    if (index < 0 || static_cast<size_t>(index) >= g_Playlist.entries.size()) return played;
    played.entry = g_Playlist.entries[index];
    played.ownStream = g_Playback.OpenedForCurrentEntry;
    if (played.ownStream) {
        if (TempoProcessor* processor = ReadyTempoProcessor()) played.position = processor->GetPosition();
        SaveResumePosition(played.entry);
    }
    return played;
}

// Opened unstarted and set to its place first, so not a block of the
// track's start is heard; a paused entry is started and paused at once,
// which leaves it paused rather than stopped.
void OpenAgain(const WhatPlayed& played) {
    if (played.entry.empty() || !OpenStream(played.entry, false)) return;
    // As PlayTrack does: what plays is the entry's, and stores under it.
    g_Playback.OpenedForCurrentEntry = true;
    // An internet stream reconnects and plays live.
    if (played.ownStream && !IsUrl(played.entry)) {
        if (TempoProcessor* processor = ReadyTempoProcessor()) processor->SetPosition(played.position);
    }
    BASS_ChannelPlay(g_Playback.PlaybackStream, FALSE);
    if (!played.playing) BASS_ChannelPause(g_Playback.PlaybackStream);
    // The recording ended with the old stream, its file finished; a new
    // file goes on from here.
    if (played.recording) ToggleRecording();
}

std::wstring DeviceNameOf(int device) {
    BASS_DEVICEINFO info;
    if (device > 0 && BASS_GetDeviceInfo(static_cast<DWORD>(device), &info)) return AnsiToWide(info.name);
    return std::wstring();
}

}  // namespace

bool SelectOutputDevice(int device) {
    const WhatPlayed played = NoteWhatPlays();
    FreePlaybackStreams();
    DestroyTempoProcessor();

    // Plug-ins, the SoundFont and the configuration outlive the restart.
    BASS_Free();
    const bool started = BASS_Init(device, 44100, 0, g_Shell.MainWindow, nullptr) != FALSE;
    if (started) {
        g_Playback.OutputDeviceIndex = device;
        g_Settings.DeviceName = DeviceNameOf(device);
        OpenAgain(played);
    } else if (device != -1 && BASS_Init(-1, 44100, 0, g_Shell.MainWindow, nullptr)) {
        // Nothing is opened again: nothing plays until the user opens something.
        g_Playback.OutputDeviceIndex = -1;
        g_Settings.DeviceName.clear();
    }
    RefreshTitleAndStatus();
    return started;
}
