#include <gtest/gtest.h>

#include "tests/trackinfo/guarded_bytes.h"
#include "tests/trackinfo/tag_fixtures.h"
#include "trackinfo/id3_tags.h"

using namespace fixtures;
using namespace std::string_literals;

namespace {

// Reads a frame from a tag placed right before a no-access page, so a read
// past the tag's real end faults.
std::string Read(const std::string& tag, const char* frameId) {
    GuardedBytes bytes(tag);
    return ReadId3v2TextFrame(bytes.data(), bytes.size(), frameId);
}

std::string Decode(const std::string& payload) {
    GuardedBytes bytes(payload);
    return DecodeId3TextFrame(bytes.data(), bytes.size());
}

}  // namespace

TEST(Id3v2Frames, Version3TitleThenPaddingStopsTheWalk) {
    // A zero byte after TIT2 starts the padding; a frame behind it is
    // never reached.
    Id3v2Tag tag;
    tag.version = 3;
    tag.Frame("TIT2", TextPayload(0, "Song")).Raw(std::string(1, '\0')).Frame("TPE1", TextPayload(0, "Hidden"));
    tag.padding = 64;
    EXPECT_EQ(Read(tag.Build(), "TIT2"), "Song");
    EXPECT_EQ(Read(tag.Build(), "TPE1"), "");
}

TEST(Id3v2Frames, SyncsafeTagAndFrameSizes) {
    // A 300-byte title needs syncsafe bytes for both the tag and the frame
    // size in version 4 (300 = 0x02 0x2C).
    const std::string longTitle(300, 'x');
    for (int version : {3, 4}) {
        Id3v2Tag tag;
        tag.version = version;
        tag.Frame("TIT2", TextPayload(0, longTitle)).Frame("TPE1", TextPayload(0, "Artist"));
        tag.padding = 200;
        std::string bytes = tag.Build();
        EXPECT_EQ(bytes.substr(6, 4), Syncsafe(uint32_t(bytes.size() - 10)));
        EXPECT_EQ(Read(bytes, "TIT2"), longTitle) << "version " << version;
        EXPECT_EQ(Read(bytes, "TPE1"), "Artist") << "version " << version;
    }
}

TEST(Id3v2Frames, TagSizeIsSyncsafeInEveryVersion) {
    // A stated tag size of 300 (syncsafe 00 00 02 2C) filled exactly by one
    // frame, with a readable frame right behind the stated end. Read as a
    // plain big-endian number the size would be 556 and take that frame in.
    for (int version : {3, 4}) {
        Id3v2Tag tag;
        tag.version = version;
        tag.Frame("TIT2", TextPayload(0, std::string(300 - 10 - 1, 't')));
        ASSERT_EQ(tag.body.size(), 300u);
        tag.Raw("TPE1" + (version < 4 ? BigEndian32(7) : Syncsafe(7)) + std::string(2, '\0') +
                TextPayload(0, "Behind"));
        tag.statedSize = 300;
        const std::string bytes = tag.Build();
        ASSERT_EQ(bytes.substr(6, 4), std::string("\0\0\x02\x2C", 4));
        EXPECT_EQ(Read(bytes, "TIT2"), std::string(289, 't')) << "version " << version;
        EXPECT_EQ(Read(bytes, "TPE1"), "") << "version " << version;
    }
}

TEST(Id3v2Frames, SizeByteWithTopBitDependsOnVersion) {
    // Size bytes 00 00 00 86: 6 in version 4 (top bit dropped), 134 in 3.
    const std::string payload = TextPayload(0, "Hello") + std::string(128, 'X');
    for (int version : {3, 4}) {
        Id3v2Tag tag;
        tag.version = version;
        tag.FrameWithSize("TIT2", payload, std::string("\0\0\0\x86", 4));
        tag.padding = 16;
        const std::string expected = version == 4 ? "Hello" : "Hello" + std::string(128, 'X');
        EXPECT_EQ(Read(tag.Build(), "TIT2"), expected) << "version " << version;
    }
}

TEST(Id3v2Frames, ExtendedHeaderSizeRulePerVersion) {
    // Version 3: a big-endian size that leaves out its own 4 bytes.
    Id3v2Tag v3;
    v3.version = 3;
    v3.extendedHeader = BigEndian32(6) + std::string(6, '\x01');
    v3.Frame("TIT2", TextPayload(0, "Three"));
    EXPECT_EQ(Read(v3.Build(), "TIT2"), "Three");

    // Version 4: a syncsafe size that counts the whole extended header.
    Id3v2Tag v4;
    v4.version = 4;
    v4.extendedHeader = Syncsafe(6) + std::string("\x01\x00", 2);
    v4.Frame("TIT2", TextPayload(0, "Four"));
    EXPECT_EQ(Read(v4.Build(), "TIT2"), "Four");

    // An extended header that claims more than the tag holds leaves no
    // frames to read, in either version.
    for (int version : {3, 4}) {
        Id3v2Tag tag;
        tag.version = version;
        tag.extendedHeader = version < 4 ? BigEndian32(0xFFFFFFF0u) : Syncsafe(0x0FFFFFFF);
        tag.Frame("TIT2", TextPayload(0, "Lost"));
        EXPECT_EQ(Read(tag.Build(), "TIT2"), "") << "version " << version;
    }
    // A tag that ends inside its extended header's size field.
    Id3v2Tag cut;
    cut.extendedHeader = "\x00\x00";
    EXPECT_EQ(Read(cut.Build(), "TIT2"), "");
}

TEST(Id3v2Frames, FrameOverrunningTheTagByOneByteIsNotRead) {
    for (int version : {3, 4}) {
        Id3v2Tag tag;
        tag.version = version;
        tag.Frame("TALB", TextPayload(0, "Album")).Frame("TIT2", TextPayload(0, "Song"));
        // State a tag size one byte short of the frames; the real data is
        // longer (the last byte and padding stay there).
        tag.statedSize = (long long)tag.body.size() - 1;
        tag.padding = 32;
        const std::string bytes = tag.Build();
        EXPECT_EQ(Read(bytes, "TALB"), "Album") << "version " << version;
        EXPECT_EQ(Read(bytes, "TIT2"), "") << "version " << version;
    }
    // The same overrun against the real end of the data: the stated size
    // is right but the block was cut one byte short.
    Id3v2Tag tag;
    tag.Frame("TALB", TextPayload(0, "Album")).Frame("TIT2", TextPayload(0, "Song"));
    std::string bytes = tag.Build();
    bytes.pop_back();
    EXPECT_EQ(Read(bytes, "TALB"), "Album");
    EXPECT_EQ(Read(bytes, "TIT2"), "");
}

TEST(Id3v2Frames, StatedSizesFarBeyondTheDataNeverReadPastIt) {
    // The tag claims the largest syncsafe size; the data is a few bytes.
    Id3v2Tag tag;
    tag.version = 3;
    tag.statedSize = 0x0FFFFFFF;
    tag.Frame("TIT2", TextPayload(0, "Song"));
    // Frame sizes near 4 GiB must not wrap the position around.
    tag.FrameWithSize("TPE1", TextPayload(0, "A"), BigEndian32(0xFFFFFFFFu));
    tag.FrameWithSize("TALB", TextPayload(0, "B"), BigEndian32(0xFFFFFFF6u));
    const std::string bytes = tag.Build();
    EXPECT_EQ(Read(bytes, "TIT2"), "Song");
    EXPECT_EQ(Read(bytes, "TPE1"), "");
    EXPECT_EQ(Read(bytes, "TALB"), "");
    EXPECT_EQ(Read(bytes, "TCON"), "");

    // Only a header, or less than one.
    EXPECT_EQ(Read(bytes.substr(0, 10), "TIT2"), "");
    EXPECT_EQ(Read(bytes.substr(0, 5), "TIT2"), "");
    EXPECT_EQ(Read(bytes.substr(0, 14), "TIT2"), "");
}

TEST(Id3v2Frames, NotATagOrBadArguments) {
    Id3v2Tag tag;
    tag.Frame("TIT2", TextPayload(0, "Song"));
    std::string bytes = tag.Build();
    EXPECT_EQ(ReadId3v2TextFrame(nullptr, 100, "TIT2"), "");
    EXPECT_EQ(ReadId3v2TextFrame(bytes.data(), bytes.size(), nullptr), "");
    EXPECT_EQ(ReadId3v2TextFrame(bytes.data(), bytes.size(), "TIT"), "");
    EXPECT_EQ(Read(bytes, "tit2"), "");  // ids are case-sensitive
    bytes[0] = 'X';
    EXPECT_EQ(Read(bytes, "TIT2"), "");
}

TEST(Id3v2Frames, FirstFrameWithTheIdDecides) {
    Id3v2Tag tag;
    tag.Frame("TIT2", TextPayload(0, "First")).Frame("TIT2", TextPayload(0, "Second"));
    EXPECT_EQ(Read(tag.Build(), "TIT2"), "First");
}

struct DecodeCase {
    const char* what;
    std::string payload;
    std::string expected;
};

TEST(Id3v2Frames, TextEncodings) {
    const DecodeCase cases[] = {
        {"latin-1 e-acute", TextPayload(0, "Caf\xE9"), "Caf\xC3\xA9"},
        {"latin-1 first value only", TextPayload(0, std::string("One\0Two", 7)), "One"},
        {"latin-1 trailing zeros", TextPayload(0, std::string("Abc\0\0", 5)), "Abc"},
        {"latin-1 all zeros", TextPayload(0, std::string(3, '\0')), ""},
        {"utf-16 little-endian mark", TextPayload(1, kBomLe + Utf16(u"Abc", false)), "Abc"},
        {"utf-16 big-endian mark", TextPayload(1, kBomBe + Utf16(u"Abc", true)), "Abc"},
        {"utf-16 trailing zero unit", TextPayload(1, kBomLe + Utf16(u"Abc", false) + std::string(2, '\0')), "Abc"},
        {"utf-16 first value only",
         TextPayload(1, kBomBe + Utf16(u"One", true) + std::string(2, '\0') + Utf16(u"Two", true)), "One"},
        // Without a mark the first character stays (read little-endian).
        {"utf-16 without mark", TextPayload(1, Utf16(u"Abc", false)), "Abc"},
        {"utf-16 non-latin", TextPayload(1, kBomLe + Utf16(u"\u00E9\u4E2D", false)), "\xC3\xA9\xE4\xB8\xAD"},
        {"utf-16 surrogate pair", TextPayload(1, kBomLe + std::string("\x3D\xD8\x35\xDE", 4)), "\xF0\x9F\x98\xB5"},
        {"utf-16 lone surrogate", TextPayload(1, kBomLe + std::string("\x3D\xD8\x41\x00", 4)),
         "\xEF\xBF\xBD"
         "A"},
        {"utf-16 odd byte dropped", TextPayload(1, kBomLe + Utf16(u"Ab", false) + "x"), "Ab"},
        {"utf-16 one byte", TextPayload(1, "x"), ""},
        {"utf-16 mark only", TextPayload(1, kBomLe), ""},
        {"utf-16be", TextPayload(2, Utf16(u"Abc", true)), "Abc"},
        {"utf-16be trailing zero", TextPayload(2, Utf16(u"Abc", true) + std::string(2, '\0')), "Abc"},
        {"utf-8", TextPayload(3, "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        {"utf-8 trailing zeros", TextPayload(3, std::string("Abc\0\0", 5)), "Abc"},
        {"utf-8 first value only", TextPayload(3, std::string("One\0Two", 7)), "One"},
        {"unknown encoding", TextPayload(4, "Abc"), ""},
        {"encoding byte only", TextPayload(0, ""), ""},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.payload), c.expected) << c.what;
    EXPECT_EQ(DecodeId3TextFrame(nullptr, 4), "");
}

TEST(Id3v2Frames, CommentFrames) {
    const DecodeCase cases[] = {
        {"latin-1, empty description", "\0eng\0Nice"s, "Nice"},
        {"latin-1 with description", "\0engdesc\0Nice"s, "Nice"},
        {"utf-8 with description",
         "\x03"
         "engd\0Caf\xC3\xA9"s,
         "Caf\xC3\xA9"},
        {"utf-16, marks before description and text",
         "\x01"
         "eng" +
             kBomLe + std::string(2, '\0') + kBomLe + Utf16(u"Nice", false),
         "Nice"},
        // The description "A" ends 41 00 | 00 00: the terminator is the
        // zero unit at an even distance, not the zero bytes at offset 1.
        {"utf-16 terminator at even distance",
         "\x01"
         "eng" +
             kBomLe + Utf16(u"A", false) + std::string(2, '\0') + kBomBe + Utf16(u"Nice", true),
         "Nice"},
        {"utf-16be",
         "\x02"
         "eng" +
             Utf16(u"d", true) + std::string(2, '\0') + Utf16(u"Nice", true),
         "Nice"},
        {"no terminator", "\0engNice"s, ""},
        {"utf-16 no terminator",
         "\x01"
         "eng" +
             kBomLe + Utf16(u"Nice", false),
         ""},
        {"bad encoding",
         "\x07"
         "eng\0Nice"s,
         ""},
        {"too short", std::string("\0en", 3), ""},
    };
    for (const DecodeCase& c : cases) {
        // Through the frame reader, the way the tag lookup asks for it.
        Id3v2Tag tag;
        tag.Frame("COMM", c.payload);
        EXPECT_EQ(Read(tag.Build(), "COMM"), c.expected) << c.what;
    }
}
