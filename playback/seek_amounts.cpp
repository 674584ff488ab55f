/*
 * Holds the table of seek rows; index 10, the chapter unit, lies just past it. CycleSeekAmount
 * works out which indexes are available from the settings, the playlist and the chapter list,
 * hands that to NextSeekAmountIndex, and stores the result in CurrentSeek before speaking it.
 */
#include "playback/seek_amounts.h"

#include "core/speech.h"
#include "playback/playlist.h"
#include "settings/settings.h"
#include "trackinfo/chapter_list.h"

const SeekAmount SeekAmountTable[SeekAmountCount] = {
    {1, "1 second", 510, false},     {5, "5 seconds", 511, false}, {10, "10 seconds", 512, false},
    {30, "30 seconds", 513, false},  {60, "1 minute", 514, false}, {300, "5 minutes", 515, false},
    {600, "10 minutes", 516, false}, {1, "1 track", 517, true},    {5, "5 tracks", 518, true},
    {10, "10 tracks", 519, true},
};

namespace {

// Used when CurrentSeek is not a row of the table, and when no index is available.
constexpr int kFallbackIndex = 1;  // "5 seconds"

bool IsAvailable(int index) {
    // The chapter index is handled first because it lies past SeekAmountTable.
    if (index == ChapterSeekIndex) return g_Settings.SeekAmountEnabled[index] && !g_ChapterList.empty();
    if (!g_Settings.SeekAmountEnabled[index]) return false;
    // Track steps mean nothing in a list of one.
    return !SeekAmountTable[index].isTrackStep || g_Playlist.entries.size() >= 2;
}

}  // namespace

double GetSeekAmount() {
    int index = g_Settings.CurrentSeek;
    // CurrentSeek 10, the chapter unit, falls through to 5 seconds.
    if (index >= 0 && index < SeekAmountCount) return SeekAmountTable[index].amount;
    return SeekAmountTable[kFallbackIndex].amount;
}

std::string SeekAmountLabel(int index) {
    // The chapter label is not in the table, so it is checked separately.
    if (index == ChapterSeekIndex) return ChapterSeekLabel;
    if (index >= 0 && index < SeekAmountCount) return SeekAmountTable[index].label;
    return std::string();
}

int NextSeekAmountIndex(int current, int direction, const bool available[ChapterSeekIndex + 1]) {
    int count = 0, lowest = -1;
    for (int i = 0; i <= ChapterSeekIndex; ++i) {
        if (!available[i]) continue;
        if (lowest < 0) lowest = i;
        ++count;
    }
    // Index 1 is returned even when it is itself disabled.
    if (count == 0) return kFallbackIndex;
    // Example: with only 1 and 5 available, current 3 and direction +1, current becomes 1, then
    // the scan from 2 upward stops at 5.
    if (current < 0 || current > ChapterSeekIndex || !available[current]) current = lowest;
    if (count > 1) {
        int step = direction < 0 ? -1 : 1;
        for (int i = current + step; i >= 0 && i <= ChapterSeekIndex; i += step) {
            if (available[i]) return i;
        }
    }
    // No wrap: at the last available index in this direction it stays.
    return current;
}

void CycleSeekAmount(int direction) {
    bool available[ChapterSeekIndex + 1];
    // Availability is worked out fresh on each press, since the playlist and chapters change.
    for (int i = 0; i <= ChapterSeekIndex; ++i) available[i] = IsAvailable(i);
    g_Settings.CurrentSeek = NextSeekAmountIndex(g_Settings.CurrentSeek, direction, available);
    // Spoken also when nothing changed, so the user hears where the cycle ends.
    SpeakString(SeekAmountLabel(g_Settings.CurrentSeek));
}

void SpeakSeekAmount() {
    std::string label = SeekAmountLabel(g_Settings.CurrentSeek);
    // An out-of-range index gives an empty label, which is not spoken.
    if (!label.empty()) SpeakString(label);
}
