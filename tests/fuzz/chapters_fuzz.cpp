// Fuzzes both chapter readers with the input as a tag block of exactly its
// own length, and the time reader with it as a text.
#include <cmath>
#include <cstdint>

#include "tests/fuzz/fuzz_check.h"
#include "trackinfo/chapter_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ChapterList vorbis;
    ReadVorbisChapters(reinterpret_cast<const char*>(data), size, vorbis);
    ChapterList id3;
    ReadId3Chapters(data, size, id3);
    for (const ChapterList* list : {&vorbis, &id3}) {
        for (const Chapter& c : *list) {
            FUZZ_CHECK(!c.title.empty());
            FUZZ_CHECK(std::isfinite(c.startSeconds) && c.startSeconds >= 0);
        }
    }
    // Each CHAP frame takes at least 27 bytes.
    FUZZ_CHECK(id3.size() <= size / 27);
    for (size_t i = 1; i < id3.size(); ++i) FUZZ_CHECK(id3[i - 1].startSeconds <= id3[i].startSeconds);
    double seconds = -1;
    if (ReadChapterTime(reinterpret_cast<const char*>(data), size, seconds))
        FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0);
    Utf8ToUtf16Units(data, size);
    return 0;
}
