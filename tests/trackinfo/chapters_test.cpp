// The chapter readers and the chapter keys' choices, over blocks built
// here and placed right before a no-access page, so a read past a block's
// real end faults.
#include <gtest/gtest.h>

#include <clocale>
#include <numeric>
#include <string>
#include <vector>

#include "tests/trackinfo/guarded_bytes.h"
#include "tests/trackinfo/tag_fixtures.h"
#include "trackinfo/chapter_navigation.h"
#include "trackinfo/chapter_readers.h"

using namespace fixtures;
using namespace std::string_literals;

namespace {

ChapterList Vorbis(std::initializer_list<std::string> comments) {
    GuardedBytes bytes(Block(comments));
    ChapterList list;
    ReadVorbisChapters(static_cast<const char*>(bytes.data()), bytes.size(), list);
    return list;
}

ChapterList Id3(const std::string& tag) {
    GuardedBytes bytes(tag);
    ChapterList list;
    ReadId3Chapters(static_cast<const unsigned char*>(bytes.data()), bytes.size(), list);
    return list;
}

struct Expected {
    double start;
    std::wstring title;
};

void ExpectChapters(const ChapterList& list, const std::vector<Expected>& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_DOUBLE_EQ(list[i].startSeconds, expected[i].start) << i;
        EXPECT_EQ(list[i].title, expected[i].title) << i;
    }
}

// A CHAP frame body: element id, start and end in ms, two byte offsets,
// then embedded frames.
std::string ChapBody(const std::string& id, uint32_t startMs, const std::string& embedded) {
    return id + '\0' + BigEndian32(startMs) + BigEndian32(startMs + 1000) + BigEndian32(0xFFFFFFFFu) +
           BigEndian32(0xFFFFFFFFu) + embedded;
}

std::string Tit2(int version, const std::string& payload) {
    return "TIT2" + (version < 4 ? BigEndian32(uint32_t(payload.size())) : Syncsafe(uint32_t(payload.size()))) +
           std::string(2, '\0') + payload;
}

}  // namespace

TEST(VorbisChapters, CommentsBecomeChaptersInNumberOrder) {
    const struct {
        const char* name;
        std::vector<std::string> comments;
        std::vector<Expected> chapters;
    } cases[] = {
        {"two named",
         {"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro", "CHAPTER002=00:05:30.5", "CHAPTER002NAME=Part two"},
         {{0, L"Intro"}, {330.5, L"Part two"}}},
        {"number 0 ignored, any case, three forms",
         {"CHAPTER000=00:00:00.000", "chapter2=1:00", "CHAPTER3=90.25", "ChApTeR4=1:30.5"},
         {{60, L"Chapter 2"}, {90.25, L"Chapter 3"}, {90.5, L"Chapter 4"}}},
        {"a later value replaces an earlier",
         {"CHAPTER2=10", "CHAPTER2=20", "CHAPTER2NAME=a", "CHAPTER2NAME=b"},
         {{20, L"b"}}},
        {"name without a time: only chapter 1 stays", {"CHAPTER1NAME=Start", "CHAPTER2NAME=Lost"}, {{0, L"Start"}}},
        {"untitled after its own number", {"CHAPTER7=12"}, {{12, L"Chapter 7"}}},
        {"times out of order keep number order",
         {"CHAPTER1=30", "CHAPTER2=10", "CHAPTER3=20"},
         {{30, L"Chapter 1"}, {10, L"Chapter 2"}, {20, L"Chapter 3"}}},
        {"unreadable times drop the chapter",
         {"CHAPTER2=nan", "CHAPTER3=inf", "CHAPTER4=-5", "CHAPTER5=1e999", "CHAPTER6=99999999999:00:00",
          "CHAPTER7=1:99999999999:00", "CHAPTER8=abc", "CHAPTER9=0x10"},
         {}},
        {"a number past int32 is ignored",
         {"CHAPTER2147483648=10", "CHAPTER2147483647=11"},
         {{11, L"Chapter 2147483647"}}},
        {"other strings and keys",
         {"TITLE=x", "CHAPTERS=3", "CHAPTER=5", "CHAPTER2X=5", "CHAPTER2=5"},
         {{5, L"Chapter 2"}}},
        {"UTF-8 names", {"CHAPTER1=0", "CHAPTER1NAME=Caf\xC3\xA9 \xF0\x9F\x8E\xB5"}, {{0, L"Caf\u00E9 \xD83C\xDFB5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBytes bytes(std::accumulate(c.comments.begin(), c.comments.end(), std::string(),
                                           [](std::string all, const std::string& s) { return all + s + '\0'; }) +
                           '\0');
        ChapterList list;
        ReadVorbisChapters(static_cast<const char*>(bytes.data()), bytes.size(), list);
        ExpectChapters(list, c.chapters);
    }
}

TEST(VorbisChapters, TimesReadTheSameInACommaLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // Whichever comma-decimal locale the runtime has; the test holds in "C" too.
    for (const char* name : {"de-DE", "German_Germany.1252", "fr-FR"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    ExpectChapters(Vorbis({"CHAPTER1=0", "CHAPTER2=00:05:30.5"}), {{0, L"Chapter 1"}, {330.5, L"Chapter 2"}});
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VorbisChapters, ABlockWithoutItsEndIsReadWithinItsLength) {
    GuardedBytes bytes(UnterminatedBlock({"CHAPTER1=0", "CHAPTER2=5", "CHAPTER3=7"}));
    ChapterList list;
    ReadVorbisChapters(static_cast<const char*>(bytes.data()), bytes.size(), list);
    ExpectChapters(list, {{0, L"Chapter 1"}, {5, L"Chapter 2"}, {7, L"Chapter 3"}});
}

TEST(Id3Chapters, FramesLatestFirstComeOutSortedWithTheirTitles) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        Id3v2Tag tag;
        tag.version = version;
        tag.Frame("CHAP", ChapBody("c3", 120000, Tit2(version, TextPayload(0, "Three"))))
            .Frame("CHAP", ChapBody("c2", 60000, ""))  // no title: named after its place in the tag
            .Frame("TIT2", TextPayload(0, "Album title"))
            .Frame("CHAP", ChapBody("c1", 0, Tit2(version, TextPayload(3, "Intro\0\0"s))));
        tag.padding = 10;
        ExpectChapters(Id3(tag.Build()), {{0, L"Intro"}, {60, L"Chapter 2"}, {120, L"Three"}});
    }
}

TEST(Id3Chapters, TitleEncodings) {
    const struct {
        const char* name;
        std::string payload;
        std::wstring title;
    } cases[] = {
        {"Latin-1 E9", TextPayload(0, "Caf\xE9"), L"Caf\u00E9"},
        {"UTF-8", TextPayload(3, "Caf\xC3\xA9"), L"Caf\u00E9"},
        {"UTF-16 LE with BOM", TextPayload(1, kBomLe + Utf16(u"Ab", false)), L"Ab"},
        {"UTF-16 BE with BOM", TextPayload(1, kBomBe + Utf16(u"Ab", true)), L"Ab"},
        {"UTF-16 BE, encoding 2", TextPayload(2, Utf16(u"Ab", true)), L"Ab"},
        // A first unit whose low byte is FF is a letter (U+00FE, thorn), not a mark.
        {"UTF-16 LE starting with thorn", TextPayload(1, Utf16(u"\u00FEorn", false)), L"\u00FEorn"},
        {"UTF-16 up to a zero unit", TextPayload(1, kBomLe + Utf16(u"Ab", false) + "\0\0C\0"s), L"Ab"},
        // A title of one letter is a title, in every encoding, with or without its end mark.
        {"one letter, Latin-1", TextPayload(0, "A"), L"A"},
        {"one letter, Latin-1, ended", TextPayload(0, "A\0"s), L"A"},
        {"one letter, UTF-8", TextPayload(3, "\xC3\xA9"), L"\u00E9"},
        {"one letter, UTF-16 with BOM", TextPayload(1, kBomBe + Utf16(u"A", true)), L"A"},
        {"one letter, UTF-16 BE", TextPayload(2, Utf16(u"A", true)), L"A"},
        {"one UTF-16 byte", TextPayload(1, "A"), L"Chapter 1"},
        {"unknown encoding", TextPayload(9, "Abc"), L"Chapter 1"},
        {"only zeros", TextPayload(0, "\0\0"s), L"Chapter 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Id3v2Tag tag;
        tag.Frame("CHAP", ChapBody("ch", 1500, Tit2(4, c.payload)));
        ExpectChapters(Id3(tag.Build()), {{1.5, c.title}});
    }
}

TEST(Id3Chapters, ExtendedHeaderSizeRulePerVersion) {
    // Size 6: the first frame at 20 in version 3 (the size leaves out its own
    // four bytes), at 16 in version 4 (it counts the whole header).
    Id3v2Tag v3;
    v3.version = 3;
    v3.extendedHeader = BigEndian32(6) + std::string(6, '\0');
    v3.Frame("CHAP", ChapBody("a", 2000, ""));
    ExpectChapters(Id3(v3.Build()), {{2, L"Chapter 1"}});

    Id3v2Tag v4;
    v4.extendedHeader = Syncsafe(6) + std::string("\x01\x00", 2);
    v4.Frame("CHAP", ChapBody("a", 3000, ""));
    ExpectChapters(Id3(v4.Build()), {{3, L"Chapter 1"}});
}

TEST(Id3Chapters, MalformedSizesKeepWhatWasFound) {
    // A frame that runs past the stated tag end by one byte ends the walk.
    Id3v2Tag overrun;
    overrun.Frame("CHAP", ChapBody("a", 1000, "")).Frame("CHAP", ChapBody("b", 2000, ""));
    overrun.statedSize = (long long)overrun.body.size() - 1;
    ExpectChapters(Id3(overrun.Build()), {{1, L"Chapter 1"}});

    // A tag claiming the largest size over a few real bytes: the walk keeps
    // to the block's real length.
    Id3v2Tag huge;
    huge.Frame("CHAP", ChapBody("a", 1000, "")).Raw("CHAP" + BigEndian32(0x7FFFFFF0u) + "\0\0abc"s);
    huge.statedSize = 0x0FFFFFFF;
    ExpectChapters(Id3(huge.Build()), {{1, L"Chapter 1"}});

    // A CHAP body too short for its fields is skipped; an embedded frame
    // whose size overruns the CHAP frame ends the title search.
    Id3v2Tag shortBody;
    shortBody.Frame("CHAP", "id\0abc"s).Frame("CHAP", ChapBody("x", 4000, "TIT2" + Syncsafe(500) + "\0\0\0Lost"s));
    ExpectChapters(Id3(shortBody.Build()), {{4, L"Chapter 1"}});

    // Frame sizes near 4 GiB never wrap the position around.
    Id3v2Tag wrap;
    wrap.version = 3;
    wrap.FrameWithSize("CHAP", ChapBody("a", 1000, ""), BigEndian32(0xFFFFFFF6u));
    EXPECT_TRUE(Id3(wrap.Build()).empty());

    EXPECT_TRUE(Id3("ID3\x04\x00\x40\x00\x00"s).empty());  // shorter than a header
    EXPECT_TRUE(Id3("TAG").empty());
}

TEST(ChapterKeys, SortedListMovesAsTheKeysSay) {
    const ChapterList list = {{0, L"Intro"}, {60, L"Two"}, {120, L"Three"}};
    const struct {
        bool next;
        double position;
        bool seek;
        double target;
        int chapter;
        bool beginning;
    } cases[] = {
        {true, 10, true, 60, 1, false},  {true, 59.7, true, 120, 2, false}, {true, 130, false, 0, -1, false},
        {false, 65, true, 60, 1, false}, {false, 61, true, 0, 0, false},    {false, 60.0, true, 0, 0, false},
        {false, 2, true, 0, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.next ? "next at " : "previous at ") << c.position);
        ChapterMove m = c.next ? NextChapterMove(list, c.position) : PreviousChapterMove(list, c.position);
        EXPECT_EQ(m.seek, c.seek);
        if (!c.seek) continue;
        EXPECT_DOUBLE_EQ(m.target, c.target);
        EXPECT_EQ(m.chapter, c.chapter);
        EXPECT_EQ(m.beginning, c.beginning);
    }
    // 60.0 exactly is inside Two: within 3 s it goes back to Intro.
    EXPECT_EQ(PreviousChapterMove(list, 63.5).chapter, 1);

    // Before the first start: to 0, silently.
    ChapterMove early = PreviousChapterMove({{10, L"A"}, {20, L"B"}}, 5);
    EXPECT_TRUE(early.seek);
    EXPECT_DOUBLE_EQ(early.target, 0);
    EXPECT_EQ(early.chapter, -1);
    EXPECT_FALSE(early.beginning);
    EXPECT_FALSE(PreviousChapterMove({}, 5).seek);
    EXPECT_FALSE(NextChapterMove({}, 5).seek);
}

TEST(ChapterKeys, AnUnsortedListGoesByStartTime) {
    // Chapters 1, 2, 3 at 0, 120 and 60 s, in that list order.
    const ChapterList list = {{0, L"One"}, {120, L"Two"}, {60, L"Three"}};
    ChapterMove m = NextChapterMove(list, 10);
    EXPECT_DOUBLE_EQ(m.target, 60);
    EXPECT_EQ(m.chapter, 2);  // spoken as "Chapter 3"
    m = NextChapterMove(list, 61);
    EXPECT_DOUBLE_EQ(m.target, 120);
    EXPECT_EQ(m.chapter, 1);
    m = PreviousChapterMove(list, 125);
    EXPECT_DOUBLE_EQ(m.target, 120);
    EXPECT_EQ(m.chapter, 1);
    m = PreviousChapterMove(list, 121);
    EXPECT_DOUBLE_EQ(m.target, 60);
    EXPECT_EQ(m.chapter, 2);
}
