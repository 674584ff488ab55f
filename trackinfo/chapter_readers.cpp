/*
 * Turns raw tag bytes into chapters: Vorbis comments of the CHAPTERnnn and CHAPTERnnnNAME form,
 * and ID3v2 CHAP frames with an optional TIT2 title. Reads are bounded by the length passed in
 * rather than by terminators in the data. Vorbis entries are gathered in a map keyed by chapter
 * number, so time and name lines pair up in any order and come out in numeric order. ID3 chapters
 * are appended in frame order and then stable-sorted by start. Titles are decoded to UTF-16, and
 * an empty title becomes "Chapter n".
 */
#include "trackinfo/chapter_readers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "settings/setting_text.h"
#include "trackinfo/id3_tags.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A text shorter than the prefix fails rather than reading past length.
bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= length || LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits as an int32; false for none. *overflow tells a
// run past INT_MAX (its value is then INT_MAX).
bool ReadDigits(const char* text, size_t length, size_t& at, int& value, bool* overflow) {
    size_t start = at;
    int64_t v = 0;
    *overflow = false;
    while (at < length && IsDigit(text[at])) {
        v = v * 10 + (text[at++] - '0');
        // v is clamped at each step, so the int64 never overflows however long the run is:
        // 99999999999 gives INT_MAX with overflow set.
        if (v > INT_MAX) *overflow = true, v = INT_MAX;
    }
    if (at == start) return false;
    value = static_cast<int>(v);
    return true;
}

// A "%d" field: blanks, an optional sign, digits.
bool ReadIntField(const char* text, size_t length, size_t& at, int64_t& value, bool* overflow) {
    while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int digits = 0;
    if (!ReadDigits(text, length, at, digits, overflow)) return false;
    // digits is at most INT_MAX, so negating it in int64 cannot overflow.
    value = negative ? -int64_t(digits) : int64_t(digits);
    return true;
}

bool ReadFloatField(const char* text, size_t length, size_t& at, double& value) {
    size_t used = 0;
    if (!ParseDecimalPrefix(text + at, length - at, value, &used)) return false;
    at += used;
    return true;
}

// The time pattern "h:m:s" (fields 3), "m:s" (2) or "s" (1), matched only
// when every one of its fields reads: 1 matched, 0 not matched, -1 matched
// with an hour or minute field past the int32 range.
int ReadTimePattern(const char* text, size_t length, int fields, double& seconds) {
    size_t at = 0;
    int64_t whole[2] = {0, 0};
    bool tooLarge = false;
    // With 3 fields the loop reads hours and minutes, each followed by a colon, and with 1 field
    // it reads none. For example, "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5.
    for (int i = 0; i + 1 < fields; ++i) {
        bool overflow = false;
        if (!ReadIntField(text, length, at, whole[i], &overflow)) return 0;
        if (at >= length || text[at] != ':') return 0;
        tooLarge = tooLarge || overflow;
        ++at;
    }
    double last = 0;
    if (!ReadFloatField(text, length, at, last)) return 0;
    // Overflow is reported only once the whole pattern has matched. A pattern that fails to match
    // returns 0, which lets a shorter pattern try.
    if (tooLarge) return -1;
    if (fields == 3) seconds = double(whole[0]) * 3600 + double(whole[1]) * 60 + last;
    else if (fields == 2) seconds = double(whole[0]) * 60 + last;
    else seconds = last;
    return 1;
}

// A frame size inside a tag of the version: syncsafe from version 4 on.
uint32_t FrameSize(const unsigned char* p, int version) {
    // ID3v2.4 frame sizes are syncsafe, with 7 bits per byte; earlier versions store a plain
    // 32-bit big-endian value.
    return version >= 4 ? id3detail::SyncsafeValue(p) : id3detail::BigEndian32(p);
}

// A TIT2 body: encoding byte, then the text; empty when nothing decodes.
std::wstring DecodeChapterTitle(const unsigned char* body, size_t size) {
    if (size < 1) return std::wstring();
    // The encoding byte follows ID3v2: 0 Latin-1, 1 UTF-16 with BOM, 2 UTF-16BE, 3 UTF-8. Any
    // other value gives an empty title.
    const unsigned char encoding = body[0];
    const unsigned char* text = body + 1;
    size_t length = size - 1;
    std::wstring title;
    if (encoding == 0 || encoding == 3) {
        // Up to the first zero byte, which also drops trailing ones.
        length = std::find(text, text + length, 0) - text;
        if (encoding == 3) return Utf8ToUtf16Units(text, length);
        for (size_t i = 0; i < length; ++i) title += wchar_t(text[i]);
        return title;
    }
    if (encoding != 1 && encoding != 2) return title;
    if (length < 2) return title;
    const bool bom = (text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF);
    // Encoding 1 without a BOM is read little-endian. An odd trailing byte is ignored, and the
    // first zero unit ends the title.
    const bool bigEndian = encoding == 2 || (text[0] == 0xFE && text[1] == 0xFF);
    size_t at = bom ? 2 : 0;
    for (; at + 2 <= length; at += 2) {
        unsigned unit = bigEndian ? (unsigned(text[at]) << 8) | text[at + 1] : (unsigned(text[at + 1]) << 8) | text[at];
        if (unit == 0) break;
        title += wchar_t(unit);
    }
    return title;
}

std::wstring NumberedTitle(size_t number) { return L"Chapter " + std::to_wstring(number); }

// One "CHAP" frame body of size bytes; appends its chapter when it reads.
void ReadChapterFrame(const unsigned char* data, uint64_t size, int version, ChapterList& chapters) {
    // The body holds a zero-terminated element id, then 16 bytes whose first four are the start in
    // milliseconds, then subframes. An id without a terminator makes idLength equal size and fails
    // the bounds check.
    uint64_t idLength = std::find(data, data + size, 0) - data;
    if (idLength + 17 > size) return;
    // For example, 90500 ms becomes 90.5 s.
    const double start = id3detail::BigEndian32(data + idLength + 1) / 1000.0;
    std::wstring title;
    // Each subframe has a 10-byte header. A zero size, or a frame that runs past the body, stops
    // the scan.
    for (uint64_t at = idLength + 17; at + 10 < size;) {
        const unsigned char* frame = data + at;
        uint64_t frameSize = FrameSize(frame + 4, version);
        if (frameSize == 0 || at + 10 + frameSize > size) break;
        if (std::equal(frame, frame + 4, "TIT2")) {
            // A TIT2 holding only its encoding byte is passed over and the scan goes on.
            if (frameSize >= 2) {
                title = DecodeChapterTitle(frame + 10, static_cast<size_t>(frameSize));
                break;
            }
        }
        at += 10 + frameSize;
    }
    // The number is the place this chapter takes in the list, counting chapters already in it, so
    // a third chapter without a title is "Chapter 3".
    if (title.empty()) title = NumberedTitle(chapters.size() + 1);
    chapters.push_back({start, title});
}

}  // namespace

// Each bad sequence becomes one U+FFFD: a byte that cannot start a sequence (80–C1, F5–FF), or a
// sequence cut short. Code points above U+FFFF become surrogate pairs: U+1F600 gives D83D DE00.
std::wstring Utf8ToUtf16Units(const unsigned char* text, size_t length) {
    std::wstring out;
    size_t i = 0;
    auto continuation = [&](size_t at) { return at < length && (text[at] & 0xC0) == 0x80; };
    while (i < length) {
        unsigned char b = text[i];
        uint32_t cp = 0xFFFD;
        size_t need = 0;
        if (b < 0x80) cp = b, need = 0;
        else if (b >= 0xC2 && b <= 0xDF) cp = b & 0x1F, need = 1;
        else if (b >= 0xE0 && b <= 0xEF) cp = b & 0x0F, need = 2;
        else if (b >= 0xF0 && b <= 0xF4) cp = b & 0x07, need = 3;
        else need = SIZE_MAX;  // never a first byte
        size_t at = i + 1;
        if (need == SIZE_MAX) {
            cp = 0xFFFD;
        } else {
            for (size_t k = 0; k < need; ++k, ++at) {
                if (!continuation(at)) break;
                // The second byte's range rules out overlong forms,
                // surrogates and values above U+10FFFF.
                if (k == 0) {
                    unsigned char c = text[at];
                    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) ||
                        (b == 0xF4 && c > 0x8F))
                        break;
                }
                cp = (cp << 6) | (text[at] & 0x3F);
            }
            // A short sequence leaves at on the byte that broke it, and that byte is decoded
            // afresh: "C3 41" gives U+FFFD then 'A'.
            if (at - i - 1 != need) cp = 0xFFFD;
        }
        // max guarantees progress of at least one byte.
        i = std::max(at, i + 1);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += wchar_t(0xD800 + (cp >> 10));
            out += wchar_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += wchar_t(cp);
        }
    }
    return out;
}

bool ReadChapterTime(const char* text, size_t length, double& seconds) {
    double value = 0;
    int matched = 0;
    // Tries h:m:s, then m:s, then s, stopping at the first pattern that matches or overflows.
    // "12:30" fails the third colon and reads as 750 s. An overflowing hour rejects the time
    // instead of falling back to a shorter pattern.
    for (int fields = 3; fields >= 1 && matched == 0; --fields) matched = ReadTimePattern(text, length, fields, value);
    // Negative times are refused: "-1:00" matches m:s as -60 and returns false.
    if (matched != 1 || !std::isfinite(value) || value < 0) return false;
    seconds = value;
    return true;
}

// Entries are zero-separated strings, and the scan stops at length or at an empty entry.
// "CHAPTER002=00:01:30.000" gives chapter 2 at 90 s, and "CHAPTER002NAME=Intro" names it.
void ReadVorbisChapters(const char* block, size_t length, ChapterList& chapters) {
    if (!block) return;
    struct Entry {
        double time = 0;
        std::string name;
    };
    std::map<int, Entry> entries;
    for (size_t at = 0; at < length && block[at] != '\0';) {
        const char* text = block + at;
        const size_t textLength = std::find(text, block + length, '\0') - text;
        at += textLength + 1;
        if (!StartsWithNoCase(text, textLength, "chapter")) continue;
        size_t pos = 7;
        int number = 0;
        bool overflow = false;
        // The number must be positive and fit in an int. Leading zeros are allowed, so CHAPTER2
        // and CHAPTER002 fill the same entry.
        if (!ReadDigits(text, textLength, pos, number, &overflow) || overflow || number <= 0) continue;
        if (StartsWithNoCase(text + pos, textLength - pos, "name=")) {
            entries[number].name.assign(text + pos + 5, textLength - pos - 5);
        } else if (pos < textLength && text[pos] == '=') {
            double time = 0;
            // An unreadable time counts as 0, which drops the chapter below unless it is chapter
            // 1.
            if (!ReadChapterTime(text + pos + 1, textLength - pos - 1, time)) time = 0;
            entries[number].time = time;
        }
    }
    for (const auto& [number, entry] : entries) {
        // Only chapter 1 may start at 0, so a number that had only a name line, or a zero time, is
        // left out.
        if (!(entry.time > 0) && number != 1) continue;
        std::wstring title =
            Utf8ToUtf16Units(reinterpret_cast<const unsigned char*>(entry.name.data()), entry.name.size());
        // Here the fallback uses the tag's own chapter number, not the chapter's place in the
        // list.
        if (title.empty()) title = NumberedTitle(static_cast<size_t>(number));
        chapters.push_back({entry.time, title});
    }
}

void ReadId3Chapters(const unsigned char* tag, size_t length, ChapterList& chapters) {
    const bool isTag = ForEachId3v2Frame(tag, length, [&](const Id3v2Frame& frame) {
        // tag[3] is the major version byte of the ID3v2 header, which decides how subframe sizes
        // are read.
        if (std::equal(frame.id, frame.id + 4, "CHAP")) ReadChapterFrame(frame.payload, frame.size, tag[3], chapters);
        return true;
    });
    if (isTag) SortChapterList(chapters);
}

// A stable sort keeps chapters with equal starts in the order they were appended.
void SortChapterList(ChapterList& chapters) {
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.startSeconds < b.startSeconds; });
}
