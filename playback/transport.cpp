#include "playback/transport.h"

#include <random>

#include "core/core.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/playlist_state.h"
#include "playback/resume_positions.h"
#include "playback/seek_amounts.h"
#include "settings/settings.h"
#include "tempo/tempo.h"
#include "trackinfo/chapter_list.h"
#include "trackinfo/chapter_navigation.h"
#include "trackinfo/readouts.h"

namespace {

// Entries tried by one PlayTrack before it gives up.
constexpr int kMaxOpenAttempts = 10;
// Further into a track than this, Previous goes back to its start.
constexpr double kRestartThresholdSeconds = 3.0;

bool IsValidIndex(int index) { return index >= 0 && static_cast<size_t>(index) < g_Playlist.entries.size(); }

// Back to the start of the track, if there is one to go back in.
void RewindProcessor() {
    if (TempoProcessor* processor = ReadyTempoProcessor()) processor->SetPosition(0.0);
}

int RandomIndexOtherThan(int current, int count) {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, count - 1);
    int index;
    do {
        index = pick(generator);
    } while (index == current);
    return index;
}

// The position held within 0 and the length; a NaN becomes 0.
double ClampPosition(double target, double length) {
    if (!(target > 0.0)) return 0.0;
    if (!(length > 0.0)) return 0.0;
    return target > length ? length : target;
}

}  // namespace

bool IsPlaying(HSTREAM stream) {
    DWORD state = BASS_ChannelIsActive(stream);
    return state == BASS_ACTIVE_PLAYING || state == BASS_ACTIVE_STALLED;
}

DWORD CurrentTagChannel() { return g_Playback.SourceStream != 0 ? g_Playback.SourceStream : g_Playback.PlaybackStream; }

TempoProcessor* ReadyTempoProcessor() {
    if (g_Playback.PlaybackStream == 0) return nullptr;
    TempoProcessor* processor = GetTempoProcessor();
    return processor != nullptr && processor->IsReady() ? processor : nullptr;
}

NowPlaying CurrentNowPlaying() {
    NowPlaying now;
    now.tagChannel = CurrentTagChannel();
    now.playbackStream = g_Playback.PlaybackStream;
    now.processor = ReadyTempoProcessor();
    now.hasEntry = IsValidIndex(g_Playlist.currentIndex);
    if (now.hasEntry) now.entry = g_Playlist.entries[g_Playlist.currentIndex];
    return now;
}

void PlayTrack(int index) {
    if (!IsValidIndex(index)) return;
    if (g_Playback.TrackChangeLock) {
        // A list handed over while an error box is up replaces the one
        // being tried: once the box closes, its entry plays instead.
        g_Playback.DeferredTrackIndex = index;
        return;
    }
    g_Playback.TrackChangeLock = true;
    g_Playback.DeferredTrackIndex = -1;

    if (g_Playback.PlaybackStream != 0 && IsValidIndex(g_Playlist.currentIndex)) {
        SaveResumePosition(g_Playlist.entries[g_Playlist.currentIndex]);
    }

    bool playing = false;
    for (int attempt = 0; attempt < kMaxOpenAttempts && IsValidIndex(index); ++attempt) {
        g_Playlist.currentIndex = index;
        // A copy: an error box lets messages through that may change the list.
        std::wstring entry = g_Playlist.entries[index];
        bool opened = OpenAndPlay(entry);
        if (g_Playback.DeferredTrackIndex >= 0) {
            // Asked for meanwhile: that entry, with attempts of its own.
            index = g_Playback.DeferredTrackIndex;
            g_Playback.DeferredTrackIndex = -1;
            attempt = -1;
            continue;
        }
        if (opened) {
            g_Playback.OpenedForCurrentEntry = true;
            playing = true;
            break;
        }
        // Only a list of two or more skips what will not play, and never
        // wraps around to its start.
        size_t count = g_Playlist.entries.size();
        if (count < 2 || static_cast<size_t>(index) + 1 >= count) break;
        ++index;
    }

    if (playing && g_Settings.SpeakTrackChange) {
        std::string text = TrackAnnouncementText(CurrentNowPlaying());
        if (!text.empty()) SpeakString(text);
    }
    g_Playback.TrackChangeLock = false;
}

void ReplacePlaylistAndPlay(std::vector<std::wstring> entries, int index) {
    if (IsValidIndex(g_Playlist.currentIndex)) SaveResumePosition(g_Playlist.entries[g_Playlist.currentIndex]);
    // Cleared before the list changes, so PlayTrack stores nothing under
    // the entry that now has the old index.
    g_Playlist.currentIndex = -1;
    g_Playlist.entries = std::move(entries);
    PlayTrack(index);
    KeepPlaylistStateCurrent();
}

void PlayNextTrack() {
    if (g_Playlist.entries.empty() || g_Playback.TrackChangeLock) return;
    int count = static_cast<int>(g_Playlist.entries.size());
    if (g_Settings.Shuffle && count >= 2) {
        // Entries may repeat before all have played; there is no shuffle order.
        PlayTrack(RandomIndexOtherThan(g_Playlist.currentIndex, count));
        return;
    }
    int next = g_Playlist.currentIndex + 1;
    if (next < 0) next = 0;
    if (next < count) {
        PlayTrack(next);
        return;
    }
    // The end of the list: stop at the start of the last track.
    if (g_Playback.PlaybackStream != 0) {
        BASS_ChannelStop(g_Playback.PlaybackStream);
        RewindProcessor();
        SaveCurrentEntryPosition();
    }
    RefreshTitleAndStatus();
}

void PlayPreviousTrack() {
    if (g_Playlist.entries.empty() || g_Playback.TrackChangeLock) return;
    if (g_Playback.PlaybackStream != 0) {
        // A stream without a length (internet radio) cannot go back to its
        // start, so it counts as under the threshold.
        TempoProcessor* processor = ReadyTempoProcessor();
        if (processor != nullptr && processor->GetLength() > 0.0 &&
            processor->GetPosition() > kRestartThresholdSeconds) {
            processor->SetPosition(0.0);
            RefreshStatus();
            return;
        }
    }
    int previous = g_Playlist.currentIndex - 1;
    PlayTrack(previous < 0 ? 0 : previous);
}

void TogglePlayPause() {
    HSTREAM stream = g_Playback.PlaybackStream;
    if (stream != 0) {
        if (IsPlaying(stream)) {
            BASS_ChannelPause(stream);
            SaveCurrentEntryPosition();
        } else {
            BASS_ChannelPlay(stream, FALSE);
        }
        RefreshTitleAndStatus();
    } else if (!g_Playlist.entries.empty()) {
        PlayTrack(0);
    }
}

void StartPlayback() {
    HSTREAM stream = g_Playback.PlaybackStream;
    if (stream != 0) {
        // A playing track starts again; a paused or stopped one resumes.
        if (BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING) RewindProcessor();
        BASS_ChannelPlay(stream, FALSE);
        RefreshTitleAndStatus();
    } else if (!g_Playlist.entries.empty()) {
        PlayTrack(0);
    }
}

void PausePlayback() {
    if (g_Playback.PlaybackStream == 0) return;
    BASS_ChannelPause(g_Playback.PlaybackStream);
    SaveCurrentEntryPosition();
    RefreshTitleAndStatus();
}

void StopPlayback() {
    if (g_Playback.PlaybackStream != 0) {
        BASS_ChannelStop(g_Playback.PlaybackStream);
        RewindProcessor();
        // What the exit would store now: the start.
        SaveCurrentEntryPosition();
    }
    RefreshTitleAndStatus();
}

void SeekBy(double seconds) {
    HSTREAM stream = g_Playback.PlaybackStream;
    if (stream == 0 || g_Playback.TrackChangeLock || g_Playback.StreamLoading) return;
    if (BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED && BASS_ErrorGetCode() == BASS_ERROR_HANDLE) {
        // The stream is gone under us: forget both handles.
        g_Playback.PlaybackStream = 0;
        g_Playback.SourceStream = 0;
        return;
    }
    TempoProcessor* processor = ReadyTempoProcessor();
    if (processor == nullptr) return;
    double length = processor->GetLength();
    // A live stream has no length to seek in.
    if (!(length > 0.0)) return;
    processor->SetPosition(ClampPosition(processor->GetPosition() + seconds, length));
    RefreshStatus();
}

void SeekTo(double seconds) {
    if (g_Playback.PlaybackStream == 0) return;
    TempoProcessor* processor = ReadyTempoProcessor();
    if (processor == nullptr) return;
    processor->SetPosition(ClampPosition(seconds, processor->GetLength()));
    RefreshStatus();
}

void SkipTracks(int count) {
    if (g_Playlist.entries.empty() || g_Playback.TrackChangeLock) return;
    long long last = static_cast<long long>(g_Playlist.entries.size()) - 1;
    long long target = static_cast<long long>(g_Playlist.currentIndex) + count;
    if (target < 0) target = 0;
    if (target > last) target = last;
    if (target != g_Playlist.currentIndex) PlayTrack(static_cast<int>(target));
}

namespace {

// The position the chapter keys start from: the processor's, or 0 while it
// is missing or not ready.
double ChapterKeyPosition() {
    TempoProcessor* processor = GetTempoProcessor();
    return processor && processor->IsReady() ? processor->GetPosition() : 0.0;
}

void SpeakChapter(int index) {
    const Chapter& chapter = g_ChapterList[static_cast<size_t>(index)];
    SpeakString("Chapter " + std::to_string(index + 1) + ": " + WideToUtf8(chapter.title));
}

}  // namespace

bool GoToNextChapter() {
    if (g_ChapterList.empty() || g_Playback.PlaybackStream == 0) return false;
    ChapterMove move = NextChapterMove(g_ChapterList, ChapterKeyPosition());
    if (!move.seek) return false;
    SeekTo(move.target);
    SpeakChapter(move.chapter);
    return true;
}

bool GoToPreviousChapter() {
    if (g_ChapterList.empty() || g_Playback.PlaybackStream == 0) return false;
    ChapterMove move = PreviousChapterMove(g_ChapterList, ChapterKeyPosition());
    SeekTo(move.target);
    if (move.chapter >= 0) SpeakChapter(move.chapter);
    else if (move.beginning) SpeakText("Beginning");
    return true;
}

void SeekInDirection(int direction) {
    int sign = direction < 0 ? -1 : 1;
    int current = g_Settings.CurrentSeek;
    if (current == ChapterSeekIndex) {
        // Without chapters the chapter keys do nothing and say nothing.
        if (g_ChapterList.empty()) return;
        if (sign < 0) GoToPreviousChapter();
        else GoToNextChapter();
        return;
    }
    if (current < 0 || current >= SeekAmountCount || !SeekAmountTable[current].isTrackStep) {
        SeekBy(sign * GetSeekAmount());
        return;
    }
    if (g_Playlist.entries.size() >= 2) {
        SkipTracks(sign * static_cast<int>(SeekAmountTable[current].amount));
        return;
    }
    // A track step in a list of one: the first enabled time step instead.
    for (int i = 0; i < SeekAmountCount; ++i) {
        if (g_Settings.SeekAmountEnabled[i] && !SeekAmountTable[i].isTrackStep) {
            SeekBy(sign * SeekAmountTable[i].amount);
            return;
        }
    }
}

double GetPositionSeconds() {
    if (g_Playback.PlaybackStream == 0) return 0.0;
    TempoProcessor* processor = ReadyTempoProcessor();
    return processor != nullptr ? processor->GetPosition() : 0.0;
}
