// GetTag over real files opened by the audio library: files made by
// Debian's encoders (make_fixtures.sh) and files the tests put together.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/audio/audio_library.h"
#include "tests/support/e2e.h"
#include "tests/trackinfo/tag_fixtures.h"
#include "trackinfo/trackinfo.h"

using namespace fixtures;

namespace {

// Fixtures live under the build directory, in tests\fixtures\trackinfo.
std::wstring FixturePath(const std::wstring& name) {
    return E2eJoinPath(E2eJoinPath(E2eBuildDir(), L"tests\\fixtures\\trackinfo"), name);
}

// Decode-only, since these tests read tags and never play the file.
HSTREAM OpenFile(const std::wstring& path) {
    return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
}

// Writes id3Tag followed by the bytes of a fixture to a new file.
std::wstring WriteTaggedCopy(const std::wstring& fixture, const std::string& id3Tag, const std::wstring& name) {
    std::optional<std::string> audio = E2eReadFile(FixturePath(fixture));
    // An empty path means either the fixture read or the file write failed; callers assert on
    // this.
    if (!audio) return std::wstring();
    const std::wstring path = FixturePath(name);
    // Putting the tag in front of the audio bytes makes the ID3v2 tag the first thing in the file.
    if (!E2eWriteFile(path, id3Tag + *audio)) return std::wstring();
    return path;
}

class TrackInfoFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Device 0 is the library's no-sound device, so decoding works on machines without audio
        // hardware.
        BASS_Init(0, 44100, 0, nullptr, nullptr);
        // FLAC and M4A open only with their format plug-ins loaded.
        for (const wchar_t* plugin : {L"bassflac.dll", L"bass_aac.dll"}) {
            const std::wstring path = E2eJoinPath(E2eProgramLibDir(), plugin);
            ASSERT_NE(BASS_PluginLoad(path.c_str(), BASS_UNICODE), 0u) << E2eToUtf8(path);
        }
    }
    // Undoes SetUpTestSuite's BASS_Init once the last test in the suite has run.
    static void TearDownTestSuite() { BASS_Free(); }
};

}  // namespace

TEST_F(TrackInfoFiles, TitleArtistAndAlbumOfEachFormat) {
    struct Case {
        const wchar_t* file;
        const char* title;
        const char* artist;
        const char* album;
    } cases[] = {
        {L"v24.mp3", "Zwölf Töne", "Die Künstlerin", "Späte Lieder"},  // ID3v2.4, UTF-8 frames
        {L"tags.ogg", "Ogg Song", "Ogg Artist", "Ogg Album"},
        {L"tags.flac", "Flac Song", "Flac Artist", "Flac Album"},  // keys in other cases
        {L"tags.m4a", "MP4 Song", "MP4 Artist", "MP4 Album"},
    };
    for (const Case& c : cases) {
        HSTREAM stream = OpenFile(FixturePath(c.file));
        ASSERT_NE(stream, 0u) << E2eToUtf8(c.file) << " error " << BASS_ErrorGetCode();
        EXPECT_EQ(GetTag(stream, "TITLE"), c.title) << E2eToUtf8(c.file);
        EXPECT_EQ(GetTag(stream, "ARTIST"), c.artist) << E2eToUtf8(c.file);
        EXPECT_EQ(GetTag(stream, "ALBUM"), c.album) << E2eToUtf8(c.file);
        // An absent tag comes back as an empty string.
        EXPECT_EQ(GetTag(stream, "GENRE"), "") << E2eToUtf8(c.file);
        // Local files have no stream title, station name or ICY bitrate, so these return "" and 0.
        EXPECT_EQ(GetStreamTitle(stream), "") << E2eToUtf8(c.file);
        EXPECT_EQ(GetStationName(stream), "") << E2eToUtf8(c.file);
        EXPECT_EQ(GetIcyBitrate(stream), 0) << E2eToUtf8(c.file);
        BASS_StreamFree(stream);
    }
}

TEST_F(TrackInfoFiles, Id3v24TagInEveryTextEncoding) {
    Id3v2Tag tag;
    tag.version = 4;
    tag.Frame("TIT2", TextPayload(1, kBomLe + Utf16(u"Título", false)))
        .Frame("TPE1", TextPayload(1, Utf16(u"Ärzte", false)))  // no byte-order mark
        .Frame("TALB", TextPayload(0, "Caf\xE9"))
        .Frame("TRCK", TextPayload(2, Utf16(u"3/9", true)))
        .Frame("TDRC", TextPayload(3, "2024"))
        .Frame("COMM",
               "\x01"
               "eng" +
                   kBomBe + std::string(2, '\0') + kBomBe + Utf16(u"Schön", true));
    // With this padding the tag size is over 127, so its syncsafe size needs more than one byte.
    tag.padding = 300;  // a tag size that needs syncsafe bytes
    const std::wstring path = WriteTaggedCopy(L"plain.mp3", tag.Build(), L"encodings.mp3");
    ASSERT_FALSE(path.empty());

    HSTREAM stream = OpenFile(path);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(GetTag(stream, "TITLE"), "Título");
    EXPECT_EQ(GetTag(stream, "ARTIST"), "Ärzte");
    EXPECT_EQ(GetTag(stream, "ALBUM"), "Café");
    EXPECT_EQ(GetTag(stream, "TRACKNUMBER"), "3/9");
    EXPECT_EQ(GetTag(stream, "DATE"), "2024");
    // TDRC answers DATE only; YEAR stays empty.
    EXPECT_EQ(GetTag(stream, "YEAR"), "");
    // The COMM frame uses encoding 1, language "eng", an empty description that ends in two zero
    // bytes, and then the text, whose own byte-order mark decides how it is read.
    EXPECT_EQ(GetTag(stream, "COMMENT"), "Schön");
    BASS_StreamFree(stream);
}

TEST_F(TrackInfoFiles, VorbisCommentsAnswerBeforeTheId3v2Tag) {
    // A FLAC file whose Vorbis TITLE is present but empty, with an ID3v2
    // tag in front: the title comes from the ID3v2 tag, the artist from
    // the Vorbis comments.
    Id3v2Tag tag;
    tag.version = 3;
    tag.Frame("TIT2", TextPayload(0, "Id3 Title")).Frame("TPE1", TextPayload(0, "Id3 Artist"));
    tag.padding = 64;
    const std::wstring path = WriteTaggedCopy(L"empty-title.flac", tag.Build(), L"vorbis-and-id3.flac");
    ASSERT_FALSE(path.empty());

    HSTREAM stream = OpenFile(path);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // The Vorbis TITLE is present but empty, so the answer falls through to the ID3v2 TIT2, while
    // ARTIST is found in the Vorbis comments first.
    EXPECT_EQ(GetTag(stream, "TITLE"), "Id3 Title");
    EXPECT_EQ(GetTag(stream, "ARTIST"), "Flac Artist");
    BASS_StreamFree(stream);
}

TEST_F(TrackInfoFiles, NoChannelOrAFreedOne) {
    // Handle 0 gives empty answers and a null block.
    EXPECT_EQ(GetTag(0, "TITLE"), "");
    EXPECT_EQ(GetStreamTitle(0), "");
    EXPECT_EQ(GetStationName(0), "");
    EXPECT_EQ(GetIcyBitrate(0), 0);
    EXPECT_EQ(GetTagBlock(0, TagBlockKind::Id3v2).data, nullptr);

    HSTREAM stream = OpenFile(FixturePath(L"tags.ogg"));
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    TagBlockView block = GetTagBlock(stream, TagBlockKind::VorbisComments);
    ASSERT_NE(block.data, nullptr);
    EXPECT_GT(block.size, 0u);
    BASS_StreamFree(stream);
    // Once the stream is freed, its handle gives empty answers and no block.
    EXPECT_EQ(GetTag(stream, "TITLE"), "");
    EXPECT_EQ(GetTagBlock(stream, TagBlockKind::VorbisComments).data, nullptr);
}
