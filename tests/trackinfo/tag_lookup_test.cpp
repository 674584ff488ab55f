// Which tag block answers a field when several hold it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "tests/trackinfo/guarded_bytes.h"
#include "tests/trackinfo/tag_fixtures.h"
#include "trackinfo/tag_lookup.h"

using namespace fixtures;
using K = TagBlockKind;

namespace {

using Blocks = std::vector<std::pair<TagBlockKind, std::string>>;

// A channel's blocks as a test builds them, each ending at a guard page.
class FakeChannel {
  public:
    // Kinds absent from the list are never stored, so Source reports them as empty views; if a
    // kind were listed twice, the later bytes would replace the earlier ones.
    explicit FakeChannel(const Blocks& blocks) {
        for (const auto& b : blocks) blocks_[b.first] = std::make_unique<GuardedBytes>(b.second);
    }
    // The lambda captures this, so a source is usable only while its FakeChannel lives; every test
    // calls the lookup inside the channel's scope.
    TagBlockSource Source() const {
        return [this](TagBlockKind kind) {
            auto it = blocks_.find(kind);
            // A default TagBlockView is how a missing block reaches the lookup.
            if (it == blocks_.end()) return TagBlockView{};
            return TagBlockView{it->second->data(), it->second->size()};
        };
    }

  private:
    std::map<TagBlockKind, std::unique_ptr<GuardedBytes>> blocks_;
};

// Text frames get encoding byte 3 from TextPayload; a COMM payload is encoding 0, the language
// "eng", an empty zero-terminated description, then the text.
std::string Id3(std::initializer_list<std::pair<const char*, const char*>> frames) {
    Id3v2Tag tag;
    tag.version = 4;
    for (const auto& f : frames) {
        std::string payload =
            std::string(f.first) == "COMM" ? std::string("\0eng\0", 5) + f.second : TextPayload(3, f.second);
        tag.Frame(f.first, payload);
    }
    // Twenty zero bytes inside the stated tag size, so the reader has to stop at the padding
    // rather than parse it as a frame.
    tag.padding = 20;
    return tag.Build();
}

// The title splits at " - " into artist "Meta Artist" and title "Meta Song"; the empty StreamUrl
// follows it.
const std::string kMeta = "StreamTitle='Meta Artist - Meta Song';StreamUrl='';";

// what labels a failing expectation, name is the field asked for, and an expected "" means no
// block answers.
struct LookupCase {
    const char* what;
    Blocks blocks;
    const char* name;
    const char* expected;
};

}  // namespace

// Across blocks the cases fix this order: Vorbis comments, APE, MP4, WMA, RIFF INFO and Media
// Foundation lists, then ID3v2, then ICY metadata, ICY headers and HTTP headers. An empty value
// falls through to the next block, unlike inside one list, where the first matching entry decides
// even when empty. YEAR answers from TYER and DATE from TDRC, and names match in any case. The
// broken tag states the largest syncsafe size over 14 bytes, so a reader trusting that size would
// run into the guard page. Metadata counts only with an ICY headers block beside it.
TEST(TagLookup, OrderOfTheTagBlocks) {
    const LookupCase cases[] = {
        // List blocks, in their order, before the ID3v2 tag.
        {"vorbis before id3v2",
         {{K::VorbisComments, Block({"title=Vorbis"})}, {K::Id3v2, Id3({{"TIT2", "Id3"}})}},
         "TITLE",
         "Vorbis"},
        {"empty vorbis value falls through",
         {{K::VorbisComments, Block({"TITLE="})}, {K::Id3v2, Id3({{"TIT2", "Id3"}})}},
         "TITLE",
         "Id3"},
        {"vorbis before ape",
         {{K::VorbisComments, Block({"TITLE=Vorbis"})}, {K::Ape, Block({"TITLE=Ape"})}},
         "TITLE",
         "Vorbis"},
        {"ape when vorbis lacks it",
         {{K::VorbisComments, Block({"ARTIST=A"})}, {K::Ape, Block({"TITLE=Ape"})}},
         "TITLE",
         "Ape"},
        {"ape before mp4", {{K::Ape, Block({"TITLE=Ape"})}, {K::Mp4, Block({"TITLE=Mp4"})}}, "TITLE", "Ape"},
        {"mp4 before wma", {{K::Mp4, Block({"TITLE=Mp4"})}, {K::Wma, Block({"TITLE=Wma"})}}, "TITLE", "Mp4"},
        {"wma before riff", {{K::Wma, Block({"TITLE=Wma"})}, {K::RiffInfo, Block({"TITLE=Riff"})}}, "TITLE", "Wma"},
        {"riff before mf",
         {{K::RiffInfo, Block({"TITLE=Riff"})}, {K::MediaFoundation, Block({"TITLE=Mf"})}},
         "TITLE",
         "Riff"},
        {"mf before id3v2",
         {{K::MediaFoundation, Block({"TITLE=Mf"})}, {K::Id3v2, Id3({{"TIT2", "Id3"}})}},
         "TITLE",
         "Mf"},
        {"sort key is no title", {{K::VorbisComments, Block({"TITLESORT=Sort"})}}, "TITLE", ""},
        {"id3v1 record is never asked", {{K::Id3v1, std::string(128, 'x')}}, "TITLE", ""},
        // Field names and their ID3v2 frames.
        {"artist", {{K::Id3v2, Id3({{"TIT2", "T"}, {"TPE1", "Band"}})}}, "ARTIST", "Band"},
        {"album", {{K::Id3v2, Id3({{"TALB", "Record"}})}}, "ALBUM", "Record"},
        {"year", {{K::Id3v2, Id3({{"TYER", "1999"}, {"TDRC", "2001"}})}}, "YEAR", "1999"},
        {"date", {{K::Id3v2, Id3({{"TYER", "1999"}, {"TDRC", "2001"}})}}, "DATE", "2001"},
        {"tracknumber", {{K::Id3v2, Id3({{"TRCK", "7/12"}})}}, "TRACKNUMBER", "7/12"},
        {"track", {{K::Id3v2, Id3({{"TRCK", "7/12"}})}}, "TRACK", "7/12"},
        {"name case ignored", {{K::Id3v2, Id3({{"TRCK", "7"}})}}, "track", "7"},
        {"genre", {{K::Id3v2, Id3({{"TCON", "Jazz"}})}}, "GENRE", "Jazz"},
        {"comment", {{K::Id3v2, Id3({{"COMM", "Nice"}})}}, "COMMENT", "Nice"},
        {"description has no frame", {{K::Id3v2, Id3({{"COMM", "Nice"}})}}, "DESCRIPTION", ""},
        {"description from a list",
         {{K::VorbisComments, Block({"DESCRIPTION=Desc"})}, {K::Id3v2, Id3({{"COMM", "Nice"}})}},
         "DESCRIPTION",
         "Desc"},
        {"broken id3v2 gives nothing", {{K::Id3v2, std::string("ID3\x04\0\0\x7F\x7F\x7F\x7FTIT2", 14)}}, "TITLE", ""},
        // The tag blocks of a file answer before anything of a stream.
        {"id3v2 before icy metadata",
         {{K::Id3v2, Id3({{"TIT2", "Id3"}})}, {K::IcyHeaders, Block({"icy-name: Station"})}, {K::Meta, kMeta}},
         "TITLE",
         "Id3"},
        // ICY metadata, then the ICY headers, then the HTTP headers.
        {"stream title", {{K::IcyHeaders, Block({"icy-name: Station"})}, {K::Meta, kMeta}}, "TITLE", "Meta Song"},
        {"stream artist", {{K::IcyHeaders, Block({"icy-name: Station"})}, {K::Meta, kMeta}}, "ARTIST", "Meta Artist"},
        {"jingle title",
         {{K::IcyHeaders, Block({"icy-name: Station"})}, {K::Meta, "StreamTitle='Station jingle';"}},
         "TITLE",
         "Station jingle"},
        {"jingle has no artist",
         {{K::IcyHeaders, Block({"icy-name: Station"})},
          {K::Meta, "StreamTitle='Station jingle';"},
          {K::HttpHeaders, Block({"icy-name: Http"})}},
         "ARTIST",
         ""},
        {"empty stream title gives icy-name",
         {{K::IcyHeaders, Block({"icy-name: Station"})}, {K::Meta, "StreamTitle='';"}},
         "TITLE",
         "Station"},
        {"no metadata gives icy-name",
         {{K::IcyHeaders, Block({"icy-name: Station"})}, {K::HttpHeaders, Block({"icy-name: Http"})}},
         "TITLE",
         "Station"},
        {"empty icy-name falls to http",
         {{K::IcyHeaders, Block({"icy-name:"})}, {K::HttpHeaders, Block({"icy-name: Http"})}},
         "TITLE",
         "Http"},
        {"metadata needs the icy block",
         {{K::Meta, kMeta}, {K::HttpHeaders, Block({"icy-name: Http"})}},
         "TITLE",
         "Http"},
        {"metadata artist needs the icy block",
         {{K::Meta, kMeta}, {K::HttpHeaders, Block({"icy-name: Http"})}},
         "ARTIST",
         ""},
        {"icy genre before http",
         {{K::IcyHeaders, Block({"icy-genre: Jazz"})}, {K::HttpHeaders, Block({"icy-genre: Rock"})}},
         "GENRE",
         "Jazz"},
        {"http genre",
         {{K::IcyHeaders, Block({"icy-name: S"})}, {K::HttpHeaders, Block({"icy-genre: Rock"})}},
         "GENRE",
         "Rock"},
        {"list genre before icy",
         {{K::VorbisComments, Block({"GENRE=Folk"})}, {K::IcyHeaders, Block({"icy-genre: Jazz"})}},
         "GENRE",
         "Folk"},
        {"album is not in headers",
         {{K::IcyHeaders, Block({"icy-name: S", "ALBUM: x"})}, {K::HttpHeaders, Block({"icy-name: H"})}},
         "ALBUM",
         ""},
        {"no blocks", {}, "TITLE", ""},
    };
    // A fresh channel per case keeps one case's blocks out of the next.
    for (const LookupCase& c : cases) {
        FakeChannel channel(c.blocks);
        EXPECT_EQ(LookupTag(channel.Source(), c.name), c.expected) << c.what;
    }
    FakeChannel channel({{K::VorbisComments, Block({"TITLE=x"})}});
    // A null field name gives empty text even when a block could answer.
    EXPECT_EQ(LookupTag(channel.Source(), nullptr), "");
}

// The stream title comes back whole as sent, not split ("Band - " stays); the text attribute form
// is reduced to artist and song. The station name and bitrate come from the ICY headers first,
// then the HTTP headers, at any position in the block. The bitrate is the leading integer of
// icy-br: "128,64" gives 128, a huge number is clamped to INT_MAX, an empty value falls through to
// HTTP, but an unreadable one ends the search with 0.
TEST(TagLookup, StreamTitleStationAndBitrate) {
    struct Case {
        const char* what;
        Blocks blocks;
        const char* streamTitle;
        const char* station;
        int bitrate;
    } cases[] = {
        {"artist and title", {{K::Meta, kMeta}}, "Meta Artist - Meta Song", "", 0},
        {"text attribute form",
         {{K::Meta, "StreamTitle='Some Artist - text=\"Some Song\" amgTrackId=\"1\"';"}},
         "Some Artist - Some Song",
         "",
         0},
        {"jingle", {{K::Meta, "StreamTitle='Station jingle';"}}, "Station jingle", "", 0},
        {"artist only stays as sent", {{K::Meta, "StreamTitle='Band - ';"}}, "Band - ", "", 0},
        {"empty title", {{K::Meta, "StreamTitle='';"}, {K::IcyHeaders, Block({"icy-name: S"})}}, "", "S", 0},
        {"station from the third string",
         {{K::IcyHeaders, Block({"ICY 200 OK", "icy-br:64", "icy-name: My Station"})}},
         "",
         "My Station",
         64},
        {"http headers when no icy block",
         {{K::HttpHeaders, Block({"HTTP/1.0 200 OK", "icy-name: Http Station", "icy-br: 192"})}},
         "",
         "Http Station",
         192},
        {"icy before http",
         {{K::IcyHeaders, Block({"icy-name: Icy", "icy-br: 128"})},
          {K::HttpHeaders, Block({"icy-name: Http", "icy-br: 32"})}},
         "",
         "Icy",
         128},
        {"bitrate list", {{K::IcyHeaders, Block({"icy-br: 128,64"})}}, "", "", 128},
        {"unreadable bitrate stops there",
         {{K::IcyHeaders, Block({"icy-br: abc"})}, {K::HttpHeaders, Block({"icy-br: 96"})}},
         "",
         "",
         0},
        {"empty bitrate falls to http",
         {{K::IcyHeaders, Block({"icy-br:"})}, {K::HttpHeaders, Block({"icy-br: 96"})}},
         "",
         "",
         96},
        {"huge bitrate is clamped", {{K::IcyHeaders, Block({"icy-br: 99999999999"})}}, "", "", 2147483647},
        {"nothing", {}, "", "", 0},
    };
    // Each lookup builds its own source over the same channel; none depends on an earlier call.
    for (const Case& c : cases) {
        FakeChannel channel(c.blocks);
        EXPECT_EQ(LookupStreamTitle(channel.Source()), c.streamTitle) << c.what;
        EXPECT_EQ(LookupStationName(channel.Source()), c.station) << c.what;
        EXPECT_EQ(LookupIcyBitrate(channel.Source()), c.bitrate) << c.what;
    }
}
