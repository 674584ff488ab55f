/*
 * Tests the ID3v1 readers against records built by the Id3v1Record fixture. Each record is copied
 * into GuardedBytes, so any read past the given length ends the program at once. The tests cover
 * trimming of text fields, Windows-1252 to UTF-8 conversion, field and record bounds, the v1.1
 * track byte, genre numbers and the genre name tables.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/trackinfo/guarded_bytes.h"
#include "tests/trackinfo/tag_fixtures.h"
#include "trackinfo/id3_tags.h"

using namespace fixtures;

namespace {

// The record's bytes end right before a no-access page, so a ReadId3v1Field call that reads past
// bytes.size() exits with code 3 instead of quietly passing.
std::string Field(const Id3v1Record& record, size_t offset, size_t width) {
    GuardedBytes bytes(std::string(record.bytes.begin(), record.bytes.end()));
    return ReadId3v1Field(bytes.data(), bytes.size(), offset, width);
}

}  // namespace

// Trailing spaces and zeros are trimmed while inner spaces stay. Text that is not valid UTF-8 is
// read byte by byte as Windows-1252: the unassigned 0x81 becomes U+0081 (C2 81), and the overlong
// C0 AF becomes two characters.
TEST(Id3v1Record, TextFields) {
    struct Case {
        const char* what;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"trailing spaces", "Song" + std::string(26, ' '), "Song"},
        {"trailing zeros", "Song", "Song"},
        {"spaces before zeros", "Song  ", "Song"},
        {"inner spaces kept", "A  B", "A  B"},
        {"all spaces", std::string(30, ' '), ""},
        {"empty", "", ""},
        {"utf-8 kept", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        // Not UTF-8: read as Windows-1252.
        {"windows-1252 e-acute", "Caf\xE9", "Caf\xC3\xA9"},
        {"windows-1252 punctuation", "\x93Hi\x94 \x80", "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x82\xAC"},
        {"windows-1252 unassigned byte", "a\x81", "a\xC2\x81"},
        {"overlong utf-8 is not utf-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    };
    for (const Case& c : cases) {
        Id3v1Record r;
        r.Field(kId3v1TitleOffset, kId3v1TitleWidth, c.stored);
        EXPECT_EQ(Field(r, kId3v1TitleOffset, kId3v1TitleWidth), c.expected) << c.what;
    }
}

// The 30-character title has no terminator inside its field, so the read must stop at the field's
// width rather than continue into the artist bytes that follow.
TEST(Id3v1Record, FullWidthFieldDoesNotRunIntoTheNext) {
    Id3v1Record r;
    const std::string title(30, 'T');
    r.Field(kId3v1TitleOffset, kId3v1TitleWidth, title)
        .Field(kId3v1ArtistOffset, kId3v1ArtistWidth, "Artist")
        .Field(kId3v1AlbumOffset, kId3v1AlbumWidth, "Album")
        .Field(kId3v1YearOffset, kId3v1YearWidth, "1999")
        .Field(kId3v1CommentOffset, kId3v1CommentWidth, "Comment");
    EXPECT_EQ(Field(r, kId3v1TitleOffset, kId3v1TitleWidth), title);
    EXPECT_EQ(Field(r, kId3v1ArtistOffset, kId3v1ArtistWidth), "Artist");
    EXPECT_EQ(Field(r, kId3v1AlbumOffset, kId3v1AlbumWidth), "Album");
    EXPECT_EQ(Field(r, kId3v1YearOffset, kId3v1YearWidth), "1999");
    EXPECT_EQ(Field(r, kId3v1CommentOffset, kId3v1CommentWidth), "Comment");
}

// The 5-byte record "TAGSo" holds only 2 title bytes, and the artist's offset lies past its end,
// so the artist is empty. The track and genre bytes are missing as well, which gives track 0 and
// genre -1.
TEST(Id3v1Record, FieldsOfAShortRecordStopAtItsEnd) {
    GuardedBytes bytes(std::string("TAGSo", 5));
    EXPECT_EQ(ReadId3v1Field(bytes.data(), bytes.size(), kId3v1TitleOffset, kId3v1TitleWidth), "So");
    EXPECT_EQ(ReadId3v1Field(bytes.data(), bytes.size(), kId3v1ArtistOffset, kId3v1ArtistWidth), "");
    EXPECT_EQ(ReadId3v1Field(nullptr, 128, kId3v1TitleOffset, kId3v1TitleWidth), "");
    EXPECT_EQ(Id3v1TrackNumber(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(Id3v1GenreNumber(bytes.data(), bytes.size()), -1);
}

// A zero byte at 125 followed by a nonzero byte at 126 marks a v1.1 track number. The genre is
// byte 127 read unsigned, so 255 stays 255.
TEST(Id3v1Record, Version11TrackNumberAndGenre) {
    Id3v1Record v11;
    v11.Field(kId3v1CommentOffset, kId3v1CommentWidth, "Comment").Byte(125, 0).Byte(126, 7).Byte(127, 17);
    EXPECT_EQ(Id3v1TrackNumber(v11.bytes.data(), v11.bytes.size()), 7);
    EXPECT_EQ(Id3v1GenreNumber(v11.bytes.data(), v11.bytes.size()), 17);
    EXPECT_EQ(Field(v11, kId3v1CommentOffset, kId3v1CommentWidth), "Comment");

    Id3v1Record none;
    none.Byte(125, 0).Byte(126, 0).Byte(127, 255);
    EXPECT_EQ(Id3v1TrackNumber(none.bytes.data(), none.bytes.size()), 0);
    EXPECT_EQ(Id3v1GenreNumber(none.bytes.data(), none.bytes.size()), 255);

    // A 30-byte v1.0 comment fills byte 125 too: no track number.
    Id3v1Record v10;
    v10.Field(kId3v1CommentOffset, kId3v1CommentWidth, std::string(30, 'c'));
    EXPECT_EQ(Id3v1TrackNumber(v10.bytes.data(), v10.bytes.size()), 0);
}

TEST(Id3v1Genres, NumbersPastTheTableHaveNoName) {
    // The last standard number still has its name; the first one past the
    // table and the "none" value 255 give no name (the readout's "No genre").
    const struct {
        unsigned char number;
        const char* name;
    } cases[] = {{0, "Blues"}, {79, "Hard Rock"}, {80, ""}, {81, ""}, {125, ""}, {255, ""}};
    for (const auto& c : cases) {
        Id3v1Record record;
        record.Byte(127, c.number);
        EXPECT_EQ(Id3v1GenreName(record.bytes.data(), record.bytes.size()), c.name) << int(c.number);
    }
    // A size of 127 leaves the genre byte outside the given range, so no name is returned even
    // though the byte exists in memory.
    Id3v1Record shortRecord;
    EXPECT_EQ(Id3v1GenreName(shortRecord.bytes.data(), 127), "");
}

// Names are checked with the spellings the table stores, such as "AlternRock" and "Psychadelic".
// The short table must repeat the first kShortId3v1GenreCount entries and then end with a null.
TEST(Id3v1Genres, StandardTable) {
    EXPECT_STREQ(Id3v1GenreNames[0], "Blues");
    EXPECT_STREQ(Id3v1GenreNames[17], "Rock");
    EXPECT_STREQ(Id3v1GenreNames[19], "Industrial");
    EXPECT_STREQ(Id3v1GenreNames[20], "Alternative");
    EXPECT_STREQ(Id3v1GenreNames[40], "AlternRock");
    EXPECT_STREQ(Id3v1GenreNames[67], "Psychadelic");
    EXPECT_STREQ(Id3v1GenreNames[79], "Hard Rock");
    for (int i = 0; i < kId3v1GenreCount; ++i) {
        ASSERT_NE(Id3v1GenreNames[i], nullptr) << i;
        EXPECT_GT(std::strlen(Id3v1GenreNames[i]), 0u) << i;
    }
    for (int i = 0; i < kShortId3v1GenreCount; ++i) EXPECT_STREQ(ShortId3v1GenreNames[i], Id3v1GenreNames[i]);
    EXPECT_EQ(ShortId3v1GenreNames[kShortId3v1GenreCount], nullptr);
}
