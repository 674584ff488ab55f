// Where the chapter keys go, as plain choices over the list and a position,
// so the rules are tested without a stream. Chapters are taken by their
// start times, whatever order the list holds them in; spoken numbers are
// their places in the list.
#pragma once

#include "trackinfo/chapter_list.h"

struct ChapterMove {
    bool seek = false;       // false: nothing happens at all
    double target = 0.0;     // seconds
    int chapter = -1;        // list index to announce, -1 for none
    bool beginning = false;  // announce "Beginning"
};

// The chapter with the earliest start more than half a second after the
// position; no move when none starts after it.
ChapterMove NextChapterMove(const ChapterList& chapters, double position);

// The latest start at or before the position is the current chapter: more
// than 3 s into it goes back to its start; within 3 s, to the chapter that
// starts before it, or to 0 with "Beginning" when none does. Before the first
// start: to 0, silently.
ChapterMove PreviousChapterMove(const ChapterList& chapters, double position);
