// The playback engine's state: the streams that play, their syncs, the
// output device, the loaded format plug-ins and the SoundFont.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"

// A flag the GUI thread writes and the audio thread's DSP procedures read
// without a lock. Copies take the value, so the state stays assignable.
class SharedFlag {
  public:
    SharedFlag(bool value = false) : value_(value) {}
    SharedFlag(const SharedFlag& other) : value_(other.value_.load(std::memory_order_relaxed)) {}
    SharedFlag& operator=(const SharedFlag& other) { return *this = other.get(); }
    SharedFlag& operator=(bool value) {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }
    bool get() const { return value_.load(std::memory_order_relaxed); }
    operator bool() const { return get(); }

  private:
    std::atomic<bool> value_;
};

struct PlaybackState {
    // Decoding channel of the current input; 0 when none, and 0 again as
    // soon as a SoundTouch tempo stream owns it.
    DWORD SourceStream = 0;
    // The stream that is heard, made by the tempo processor.
    HSTREAM PlaybackStream = 0;
    HSYNC EndSync = 0;
    HSYNC MetaSync = 0;
    // Read by the volume DSP on the audio thread.
    SharedFlag Muted = false;
    // True while an open is under way; seeks are ignored meanwhile.
    bool StreamLoading = false;
    // True while PlayTrack runs.
    bool TrackChangeLock = false;
    // An entry PlayTrack was asked for while it ran (from a message an
    // error box let through); -1 when none. The running one plays it next.
    int DeferredTrackIndex = -1;
    // True when the stream that plays was opened for the playlist's current
    // entry (by PlayTrack or the restore of the last playlist); any other
    // open clears it. Only such a stream stores a remembered position, a
    // bookmark or the LastPosition under the entry.
    bool OpenedForCurrentEntry = false;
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

// The window title and the status bar belong to the shell, which sits above
// the playback engine: it hands its two refreshes down once at start-up;
// either may be null (nothing is shown).
struct TrackDisplayHooks {
    void (*title)() = nullptr;
    void (*status)() = nullptr;
};
void SetTrackDisplayHooks(const TrackDisplayHooks& hooks);
// After an open or a transport change: the title, then the status bar.
void RefreshTitleAndStatus();
// After a seek or a volume change: the status bar alone.
void RefreshStatus();
