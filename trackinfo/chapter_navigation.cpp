/*
 * Chooses where the next and previous chapter keys seek. Each call scans the whole list, so an
 * unsorted list gives the same choice as a sorted one. NextChapterMove takes the earliest start
 * past the position. PreviousChapterMove finds the current chapter with LatestStart, then picks
 * either its start or the start of the chapter before it.
 */
#include "trackinfo/chapter_navigation.h"

namespace {

// The index of the chapter with the latest start that passes the test,
// -1 when none does; of equal starts the first in the list.
template <typename Test>
int LatestStart(const ChapterList& chapters, Test test) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(chapters.size()); ++i) {
        if (!test(chapters[i].startSeconds)) continue;
        if (best < 0 || chapters[i].startSeconds > chapters[best].startSeconds) best = i;
    }
    return best;
}

}  // namespace

ChapterMove NextChapterMove(const ChapterList& chapters, double position) {
    ChapterMove move;
    int next = -1;
    for (int i = 0; i < static_cast<int>(chapters.size()); ++i) {
        // The half-second margin skips a start the position almost reached: at 59.8, with chapters
        // at 60.0 and 120.0, the target is 120.0.
        if (!(chapters[i].startSeconds > position + 0.5)) continue;
        if (next < 0 || chapters[i].startSeconds < chapters[next].startSeconds) next = i;
    }
    if (next < 0) return move;
    move.seek = true;
    move.target = chapters[next].startSeconds;
    move.chapter = next;
    return move;
}

ChapterMove PreviousChapterMove(const ChapterList& chapters, double position) {
    ChapterMove move;
    if (chapters.empty()) return move;
    move.seek = true;
    int current = LatestStart(chapters, [&](double start) { return position >= start; });
    if (current < 0) return move;  // before the first start: to 0, silently
    const double currentStart = chapters[current].startSeconds;
    // At 65.0, five seconds into a chapter starting at 60.0, the move goes back to 60.0. At 62.0
    // it goes to the chapter before that one instead.
    if (position - currentStart > 3.0) {
        move.target = currentStart;
        move.chapter = current;
        return move;
    }
    int before = LatestStart(chapters, [&](double start) { return start < currentStart; });
    if (before < 0) {
        move.beginning = true;
        return move;
    }
    move.target = chapters[before].startSeconds;
    move.chapter = before;
    return move;
}
