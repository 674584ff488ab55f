// The seek amounts: how far the seek keys move. Ten rows of time or track
// steps, and just past them the chapter unit. The Options dialog, the seek
// keys and the spoken labels all read this one table.
#pragma once

#include <string>

struct SeekAmount {
    double amount;          // seconds, or playlist entries for a track row
    const char* label;      // spoken when the row is chosen
    int optionsCheckboxId;  // the row's checkbox on the Options dialog
    bool isTrackStep;
};

constexpr int SeekAmountCount = 10;
extern const SeekAmount SeekAmountTable[SeekAmountCount];

// Index 10, just past the table: seek keys move from chapter to chapter.
constexpr int ChapterSeekIndex = 10;
constexpr const char* ChapterSeekLabel = "1 chapter";
constexpr int ChapterSeekCheckboxId = 900;

// The amount of the current row (AppSettings::CurrentSeek) when it is a row
// of the table; 5 seconds for the chapter unit or anything else.
double GetSeekAmount();

// The label of an index 0 to 10; empty for any other.
std::string SeekAmountLabel(int index);

// Moves AppSettings::CurrentSeek to the nearest available index in the given
// direction (-1 or +1), without wrapping, and speaks its label. An index is
// available when it is enabled, and for a track row only while the playlist
// has two or more entries, for the chapter unit only while the current file
// has chapters. With nothing available the current index becomes 1 and
// "5 seconds" is spoken.
void CycleSeekAmount(int direction);

// Speaks the label of the current index; nothing when it is out of range.
void SpeakSeekAmount();

// The rule of CycleSeekAmount over plain values, for tests: the new
// current index given the old one, the direction and which indexes 0 to 10
// are available.
int NextSeekAmountIndex(int current, int direction, const bool available[ChapterSeekIndex + 1]);
