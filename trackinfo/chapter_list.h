// The chapters of the file that plays: emptied each time a file or URL is
// opened, and filled from a local file's tags once it has started. The
// chapter keys move through it; the seek amounts offer the chapter unit only
// while it holds chapters.
//
// Only the record lives here so far; the chapter loaders and the chapter
// navigation join it in this folder.
#pragma once

#include <string>
#include <vector>

struct Chapter {
    double startSeconds = 0.0;  // from the start of the file
    std::wstring title;         // never empty
};

using ChapterList = std::vector<Chapter>;

inline ChapterList g_ChapterList;
