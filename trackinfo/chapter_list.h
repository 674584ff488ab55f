// The chapters of the file that plays: emptied each time a file or URL is
// opened, and filled from a local file's tags once it has started. The
// chapter keys move through it; the seek amounts offer the chapter unit only
// while it holds chapters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Chapter {
    double startSeconds = 0.0;  // from the start of the file
    std::wstring title;         // never empty
};

using ChapterList = std::vector<Chapter>;

inline ChapterList g_ChapterList;

// The chapters of a channel's tags appended to g_ChapterList: its Vorbis
// comments, or the "CHAP" frames of its ID3v2 tag (then the list is sorted).
// Opening a local file empties the list and calls the first, then the
// second when the first found none.
void LoadVorbisChapters(uint32_t channel);
void LoadId3Chapters(uint32_t channel);
// Orders g_ChapterList by start, ascending.
void SortChapters();
