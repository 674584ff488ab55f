// Long files resume where they were left: the position of an entry is
// stored when it is left and applied when it is opened again. So that a
// kill or a power cut loses little, the entry that plays also stores its
// position when it pauses or stops, and once a minute while it plays; the
// playlist kept between runs is written then too (playlist_state.h). Only
// files at least RememberPosMinutes minutes long take part; 0 switches it
// off.
#pragma once

#include <string>

// Where the positions are kept. The database sits above the playback
// engine, so the program hands its two operations down at start-up; until
// then (and in tests that set none) nothing is stored or found.
struct PositionStore {
    double (*load)(const std::wstring& path) = nullptr;  // 0 for none
    void (*save)(const std::wstring& path, double seconds) = nullptr;
};
void SetPositionStore(const PositionStore& store);

// The position to start the stream just opened at, 0 for none: the stored
// position when it lies inside the file. Called after the playback stream
// exists and before it starts.
double GetResumePosition(const std::wstring& path);

// Stores the position of the stream that plays under path (0 and the very
// end included); true when it was stored. Nothing when the stream was not
// opened for the playlist's current entry: a stream played beside the
// playlist never stores its position under an entry.
bool SaveResumePosition(const std::wstring& path);

// Stores the position of the current entry's stream as it stands: when it
// pauses or stops. The kept playlist state is written with it.
void SaveCurrentEntryPosition();

// Called by the 250 ms status timer: while the current entry's stream plays,
// its position is stored once a minute, when it moved since the last store,
// and the kept playlist state with it. Between those times it only reads
// the clock.
void StorePlayingPositionWhenDue();
