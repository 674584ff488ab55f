/*
 * Remembers playback positions through the two operations handed in by SetPositionStore.
 * QualifyingProcessor gates every load and save: it needs a ready processor for a file at least
 * RememberPosMinutes long. SaveCurrentEntryPosition and the timer-driven
 * StorePlayingPositionWhenDue both store the current entry's position and then call
 * KeepPlaylistStateCurrent, so the saved playlist state moves along with each stored position.
 */
#include "playback/resume_positions.h"

#include <windows.h>

#include <cmath>

#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/playlist_state.h"
#include "playback/resume_positions_test.h"
#include "settings/settings.h"
#include "tempo/tempo.h"

namespace {

PositionStore s_Store;

// How often the position of what plays is stored.
constexpr ULONGLONG kPlayingStoreIntervalMs = 60000;
// Changed only by the test hook.
ULONGLONG s_PlayingStoreIntervalMs = kPlayingStoreIntervalMs;
// When the interval last began; 0 before the first timer tick.
ULONGLONG s_IntervalStart = 0;
// What the last store of a playing stream wrote, so a stream that stands
// still (a stalled stream) writes nothing more.
std::wstring s_LastStoredPath;
// -1 matches no real position, so the first timed store always writes.
double s_LastStoredSeconds = -1.0;

// The processor of a file long enough to take part; null otherwise.
TempoProcessor* QualifyingProcessor() {
    if (g_Settings.RememberPosMinutes == 0 || g_Playback.PlaybackStream == 0) return nullptr;
    TempoProcessor* processor = GetTempoProcessor();
    if (processor == nullptr || !processor->IsReady()) return nullptr;
    const double length = processor->GetLength();
    // Example: with RememberPosMinutes 20 the file must last at least 1200 seconds; a NaN or
    // infinite length never qualifies.
    if (!std::isfinite(length) || length < g_Settings.RememberPosMinutes * 60.0) return nullptr;
    return processor;
}

}  // namespace

void SetPositionStore(const PositionStore& store) { s_Store = store; }

double GetResumePosition(const std::wstring& path) {
    TempoProcessor* processor = QualifyingProcessor();
    if (processor == nullptr || s_Store.load == nullptr) return 0.0;
    const double position = s_Store.load(path);
    // A stored 0, or a position at or past the end, gives 0, so playback starts from the
    // beginning.
    return position > 0.0 && position < processor->GetLength() ? position : 0.0;
}

bool SaveResumePosition(const std::wstring& path) {
    if (!g_Playback.OpenedForCurrentEntry || s_Store.save == nullptr) return false;
    TempoProcessor* processor = QualifyingProcessor();
    if (processor == nullptr) return false;
    s_Store.save(path, processor->GetPosition());
    return true;
}

void SaveCurrentEntryPosition() {
    const int index = g_Playlist.currentIndex;
    if (index < 0 || static_cast<size_t>(index) >= g_Playlist.entries.size()) return;
    // The playlist state is written only when a position was actually stored.
    if (SaveResumePosition(g_Playlist.entries[static_cast<size_t>(index)])) KeepPlaylistStateCurrent();
}

void StorePlayingPositionWhenDue() {
    const ULONGLONG now = GetTickCount64();
    // The first tick only starts the interval, so nothing is stored at once.
    if (s_IntervalStart == 0) s_IntervalStart = now;
    // Example: if the interval starts at tick 1000 with 60000 ms, the next check past this line
    // comes at tick 61000 or later.
    if (now - s_IntervalStart < s_PlayingStoreIntervalMs) return;
    s_IntervalStart = now;

    const int index = g_Playlist.currentIndex;
    if (index < 0 || static_cast<size_t>(index) >= g_Playlist.entries.size()) return;
    if (!g_Playback.OpenedForCurrentEntry || s_Store.save == nullptr) return;
    // A paused, stalled or stopped stream skips this round; the interval has already restarted.
    if (BASS_ChannelIsActive(g_Playback.PlaybackStream) != BASS_ACTIVE_PLAYING) return;
    TempoProcessor* processor = QualifyingProcessor();
    if (processor == nullptr) return;
    const std::wstring& path = g_Playlist.entries[static_cast<size_t>(index)];
    const double seconds = processor->GetPosition();
    // The same path at the same position writes nothing and leaves the playlist state alone.
    if (seconds == s_LastStoredSeconds && path == s_LastStoredPath) return;
    s_Store.save(path, seconds);
    s_LastStoredPath = path;
    s_LastStoredSeconds = seconds;
    KeepPlaylistStateCurrent();
}

void ResumePositionsTestSetPlayingStoreInterval(unsigned milliseconds) {
    // Passing 0 restores the one-minute interval.
    s_PlayingStoreIntervalMs = milliseconds > 0 ? milliseconds : kPlayingStoreIntervalMs;
}
