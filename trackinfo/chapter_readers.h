// The chapter readers: plain code over a tag block and its real length,
// free of any platform header, so they are fuzzed natively like the tag
// readers. Titles are UTF-16 units held in a wide string (one unit per
// character on every platform).
#pragma once

#include <cstddef>

#include "trackinfo/chapter_list.h"

// A "KEY=value" list (Vorbis comments, each string zero-terminated, an empty
// one at the end; never read past length): CHAPTERnnn=time and
// CHAPTERnnnNAME=title pairs become chapters appended in chapter-number
// order, whatever their times. A chapter without a readable time above 0 is
// dropped unless it is chapter 1.
void ReadVorbisChapters(const char* block, size_t length, ChapterList& chapters);

// An ID3v2 tag from its 10-byte header on: one chapter per readable "CHAP"
// frame appended, then the whole list sorted by start. Every read stays
// below both the tag's stated end and length.
void ReadId3Chapters(const unsigned char* tag, size_t length, ChapterList& chapters);

// Orders the list by start, ascending.
void SortChapterList(ChapterList& chapters);

// A chapter time in seconds: "h:m:s", "m:s" or "s", the seconds with an
// optional fraction, read the same in every locale. False for a text none
// of the three forms reads, a field past the int32 range, or a result that
// is not a finite number of zero or more.
bool ReadChapterTime(const char* text, size_t length, double& seconds);

// UTF-8 bytes to UTF-16 units; an ill-formed sequence becomes U+FFFD.
std::wstring Utf8ToUtf16Units(const unsigned char* text, size_t length);
