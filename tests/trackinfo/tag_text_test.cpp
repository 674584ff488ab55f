/*
 * Checks the readers beneath the tag lookup: zero-separated KEY=value list blocks, header strings,
 * ICY metadata text, the split of a stream title and the leading-integer parse. The helpers copy
 * each input into GuardedBytes and pass its pointer and size, so a read past the given length
 * faults instead of passing unseen. A null data pointer gives empty text whatever length comes
 * with it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/trackinfo/guarded_bytes.h"
#include "tests/trackinfo/tag_fixtures.h"
#include "trackinfo/tag_text.h"

using namespace fixtures;

namespace {

std::string Find(const std::string& block, const char* name) {
    GuardedBytes bytes(block);
    return FindTagValue(bytes.data(), bytes.size(), name);
}

std::string Header(const std::string& block, const char* name) {
    GuardedBytes bytes(block);
    return GetHeaderValue(bytes.data(), bytes.size(), name);
}

// The field defaults to StreamTitle, the one most cases read.
std::string Meta(const std::string& meta, const char* name = "StreamTitle") {
    GuardedBytes bytes(meta);
    return GetMetaField(bytes.data(), bytes.size(), name);
}

}  // namespace

TEST(ListBlocks, FindTagValue) {
    const std::string vorbis = Block({"ENCODER=x", "title=Song", "ARTIST=Caf\xC3\xA9", "Album=\xE9t\xE9"});
    EXPECT_EQ(Find(vorbis, "TITLE"), "Song");  // key case ignored
    EXPECT_EQ(Find(vorbis, "artist"), "Caf\xC3\xA9");
    EXPECT_EQ(Find(vorbis, "ALBUM"), "\xE9t\xE9");  // value bytes unchanged
    EXPECT_EQ(Find(vorbis, "GENRE"), "");
    EXPECT_EQ(Find(vorbis, "TITL"), "");

    // A key that only begins with the name does not match.
    EXPECT_EQ(Find(Block({"TITLESORT=Sort"}), "TITLE"), "");
    // The first matching entry decides, even when its value is empty.
    EXPECT_EQ(Find(Block({"TITLE=", "TITLE=Second"}), "TITLE"), "");
    // The first TITLE entry answers, so a repeated key never merges or picks the last.
    EXPECT_EQ(Find(Block({"TITLE=First", "TITLE=Second"}), "TITLE"), "First");
    // A value may hold "=" itself.
    EXPECT_EQ(Find(Block({"COMMENT=a=b"}), "COMMENT"), "a=b");
    // Entries after the empty string that ends the list are not read.
    EXPECT_EQ(Find(Block({"A=1"}) + "TITLE=Late" + '\0', "TITLE"), "");

    // Null data with a nonzero length, or a null name, gives empty text rather than a read.
    EXPECT_EQ(FindTagValue(nullptr, 10, "TITLE"), "");
    EXPECT_EQ(FindTagValue(vorbis.data(), vorbis.size(), nullptr), "");
}

// Without the two final zeros the block ends at its length: {"ARTIST=A", "TITLE=Song"} becomes the
// 19 bytes "ARTIST=A\0TITLE=Song", and cutting three more leaves "TITLE=S", so the value is "S". A
// key with no "=" matches nothing.
TEST(ListBlocks, BlockWithoutItsFinalDoubleZeroEndsAtItsLength) {
    const std::string cut = UnterminatedBlock({"ARTIST=A", "TITLE=Song"});
    EXPECT_EQ(Find(cut, "TITLE"), "Song");
    EXPECT_EQ(Find(cut, "ALBUM"), "");
    EXPECT_EQ(Find(cut.substr(0, cut.size() - 3), "TITLE"), "S");
    EXPECT_EQ(Find("TITLE", "TITLE"), "");
    EXPECT_EQ(Find("", "TITLE"), "");
}

// A header matches its name followed by ':' in any case, so "icy" misses "icy-name" and
// "icy-name-x" misses too. One string may hold several lines split at "\r\n".
TEST(HeaderBlocks, GetHeaderValue) {
    const std::string icy = Block({"ICY 200 OK", "icy-notice1:<BR>x", "icy-name: My Station", "icy-br:128"});
    EXPECT_EQ(Header(icy, "icy-name"), "My Station");  // blanks after ':' skipped
    EXPECT_EQ(Header(icy, "ICY-BR"), "128");
    EXPECT_EQ(Header(icy, "icy-genre"), "");
    EXPECT_EQ(Header(icy, "icy"), "");

    // One string holding several lines.
    const std::string http =
        Block({"HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name:  Two Words \r\nicy-genre:Jazz"});
    // Leading spaces are dropped, trailing ones kept.
    EXPECT_EQ(Header(http, "icy-name"), "Two Words ");
    EXPECT_EQ(Header(http, "icy-genre"), "Jazz");
    EXPECT_EQ(Header(http, "content-type"), "audio/mpeg");

    EXPECT_EQ(Header(Block({"icy-name:"}), "icy-name"), "");
    EXPECT_EQ(Header(Block({"icy-name-x: No", "icy-name: Yes"}), "icy-name"), "Yes");
    // Only spaces are skipped.
    EXPECT_EQ(Header(Block({"icy-name:\tTab"}), "icy-name"), "\tTab");
    EXPECT_EQ(Header(UnterminatedBlock({"a: b", "icy-br: 64"}), "icy-br"), "64");
    EXPECT_EQ(Header(UnterminatedBlock({"a: b", "icy-br: 64"}), "icy-name"), "");
    EXPECT_EQ(GetHeaderValue(nullptr, 5, "icy-name"), "");
}

// A quoted value runs to its closing quote followed by ';' or to the end of the string, so the
// apostrophe in "Guns N' Roses" does not end it. An unclosed quote gives empty text, and field
// names must match exactly.
TEST(MetaStrings, GetMetaField) {
    struct Case {
        std::string meta;
        std::string expected;
    } cases[] = {
        {"StreamTitle='Some Artist - Some Song';StreamUrl='';", "Some Artist - Some Song"},
        {"StreamTitle='Guns N' Roses - Song';", "Guns N' Roses - Song"},  // up to "';"
        {"StreamTitle='No semicolon'", "No semicolon"},
        {"StreamTitle='';", ""},
        {"StreamTitle=\"Double quoted\";StreamUrl=\"\";", "Double quoted"},
        {"StreamTitle='Unclosed", ""},
        {"StreamTitle=\"Unclosed", ""},
        {"StreamTitle='", ""},
        {"streamtitle='lower';", ""},  // field names are case-sensitive
        {"StreamUrl='x';", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Meta(c.meta), c.expected) << c.meta;
    EXPECT_EQ(Meta("StreamTitle='a';StreamUrl='http://x';", "StreamUrl"), "http://x");
    // The string ends at its first zero, or at its length without one.
    EXPECT_EQ(Meta(std::string("StreamTitle='A';\0StreamUrl='B';", 31), "StreamUrl"), "");
    EXPECT_EQ(GetMetaField(nullptr, 4, "StreamTitle"), "");
}

// The split is at the first " - ": "A - B - C" gives "A" and "B - C". A text="..." attribute after
// the dash becomes the title; title="..." with an optional artist="..." is the structured form,
// while artist alone or an empty title falls back to the plain split.
TEST(StreamTitles, SplitAndStructuredForms) {
    struct Case {
        std::string text;
        std::string artist;
        std::string title;
    } cases[] = {
        {"Some Artist - Some Song", "Some Artist", "Some Song"},
        {"Station jingle", "", "Station jingle"},
        {"A - B - C", "A", "B - C"},
        {" - Only title", "", "Only title"},
        {"Only artist - ", "Only artist", ""},
        {"Some Artist - text=\"Some Song\" song_spot=\"M\" length=\"00:03:00\"", "Some Artist", "Some Song"},
        {"Some Artist - text=\"Unclosed", "Some Artist", ""},
        {"title=\"Song\" artist=\"Band\"", "Band", "Song"},
        {"artist=\"Band\" title=\"Song\"", "Band", "Song"},
        {"title=\"Song\"", "", "Song"},
        // The artist attribute alone is no structured form.
        {"artist=\"Band\" - x", "artist=\"Band\"", "x"},
        // Nothing usable in the attributes: the plain rules apply.
        {"title=\"\" x - y", "title=\"\" x", "y"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Starting both outputs as "stale" proves each is assigned every time, even when empty.
        std::string artist = "stale", title = "stale";
        SplitStreamTitle(c.text, artist, title);
        EXPECT_EQ(artist, c.artist) << c.text;
        EXPECT_EQ(title, c.title) << c.text;
    }
}

// Leading blanks, tabs and newlines are skipped and one sign is taken, then digits up to the first
// other character; the result is held to the int range, and a sign not followed by a digit gives
// 0.
TEST(StreamTitles, ParseLeadingInt) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"128", 128},
        {"128,64", 128},
        {"  64kbps", 64},
        {"abc", 0},
        {"", 0},
        {"-5", -5},
        {"+7", 7},
        {"0", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"\t\n32", 32},
        {"- 5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;
}
