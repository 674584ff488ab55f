// Tag blocks of real files made by Debian's encoders (make_tag_fixtures.sh):
// read straight from the files, and through the library's file streams,
// and looked up by the track information's own tag lookup.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/tag_blocks.h"
#include "tests/support/e2e.h"
#include "tests/support/scratch_folder.h"
#include "trackinfo/id3_tags.h"
#include "trackinfo/tag_lookup.h"
#include "trackinfo/tag_text.h"

namespace {

std::wstring FixturePath(const wchar_t* name) {
    return E2eJoinPath(E2eJoinPath(E2eBuildDir(), L"tests\\fixtures\\tags"), name);
}

// Splits a block of NUL-terminated "KEY=value" strings into a vector, stopping at the size limit,
// at an empty string (the double NUL that ends a list) or at a last piece that has no NUL before
// the end. For example, "A=1\0B=2\0\0" with size 9 gives {"A=1", "B=2"}. A null block gives an
// empty vector, so a missing list fails the caller's expectations instead of crashing.
std::vector<std::string> ListEntries(const char* block, size_t size) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (block && pos < size && block[pos] != '\0') {
        const void* zero = std::memchr(block + pos, 0, size - pos);
        // A last entry that runs to the end of the buffer without its NUL is dropped, not returned
        // half-read.
        if (!zero) break;
        size_t len = size_t(static_cast<const char*>(zero) - (block + pos));
        out.emplace_back(block + pos, len);
        pos += len + 1;
    }
    return out;
}

TagBlockKind const kListKinds[] = {TagBlockKind::VorbisComments, TagBlockKind::Ape, TagBlockKind::Mp4,
                                   TagBlockKind::Wma, TagBlockKind::RiffInfo};

// Maps the tag lookup's block kinds to the library's tag constants, so the same LookupTag can run
// over blocks read from bytes and over a live channel. A value outside the listed cases gives
// 0xFFFF.
DWORD LibraryKind(TagBlockKind kind) {
    switch (kind) {
        case TagBlockKind::VorbisComments: return BASS_TAG_OGG;
        case TagBlockKind::Ape: return BASS_TAG_APE;
        case TagBlockKind::Mp4: return BASS_TAG_MP4;
        case TagBlockKind::Wma: return BASS_TAG_WMA;
        case TagBlockKind::RiffInfo: return BASS_TAG_RIFF_INFO;
        case TagBlockKind::MediaFoundation: return BASS_TAG_MF;
        case TagBlockKind::Id3v2: return BASS_TAG_ID3V2;
        case TagBlockKind::Id3v1: return BASS_TAG_ID3;
        case TagBlockKind::IcyHeaders: return BASS_TAG_ICY;
        case TagBlockKind::Meta: return BASS_TAG_META;
        case TagBlockKind::HttpHeaders: return BASS_TAG_HTTP;
    }
    return 0xFFFF;
}

// The lambda holds a reference to blocks, so the AudioTagBlocks must outlive the returned source;
// every caller keeps both in the same scope.
TagBlockSource SourceOf(const AudioTagBlocks& blocks) {
    return [&blocks](TagBlockKind kind) {
        DWORD k = LibraryKind(kind);
        return TagBlockView{AudioTagBlockData(blocks, k), AudioTagBlockLength(blocks, k)};
    };
}

// The handle is captured by value, and the source answers only while the stream exists; after
// BASS_StreamFree its views are empty.
TagBlockSource SourceOf(HSTREAM channel) {
    return [channel](TagBlockKind kind) {
        DWORD k = LibraryKind(kind);
        return TagBlockView{BASS_ChannelGetTags(channel, k), AudioChannelGetTagsLength(channel, k)};
    };
}

struct Expected {
    const wchar_t* file;
    const char* title;
    const char* artist;
    // The block that must answer, and must be the only one there.
    DWORD kind;
};

// What every fixture's tags hold, by the block each format carries.
const Expected kFiles[] = {
    {L"id3v23.mp3", "Song Title", "The Artist", BASS_TAG_ID3V2},
    {L"id3v24.mp3", "Titel vier", "K\xC3\xBCnstlerin", BASS_TAG_ID3V2},
    {L"chapters.ogg", "Ogg Song", "Ogg Artist", BASS_TAG_OGG},
    {L"chapters.flac", "Flac Song", "Flac Artist", BASS_TAG_OGG},
    {L"tags.opus", "Opus Song", "Opus Artist", BASS_TAG_OGG},
    {L"tags.wv", "WavPack Song", "WavPack Artist", BASS_TAG_APE},
    {L"info.wav", "Wave Song", "Wave Artist", BASS_TAG_RIFF_INFO},
    {L"tags.m4a", "MP4 Song", "MP4 Artist", BASS_TAG_MP4},
    {L"tags.wma", "WMA Song", "WMA Artist", BASS_TAG_WMA},
};

// The seven kinds each test probes for presence; the stream-only kinds in LibraryKind (ICY, META,
// HTTP, MF) are never checked here.
const DWORD kAllKinds[] = {BASS_TAG_ID3, BASS_TAG_ID3V2, BASS_TAG_OGG,      BASS_TAG_APE,
                           BASS_TAG_MP4, BASS_TAG_WMA,   BASS_TAG_RIFF_INFO};

// ---- Straight from the files (no demuxer: the MP4 and WMA lists need one).

TEST(TagFiles, BlocksReadFromTheFileBytes) {
    for (const Expected& e : kFiles) {
        // Only the ID3v2, Vorbis comment, APE and RIFF INFO fixtures are read here.
        if (e.kind == BASS_TAG_MP4 || e.kind == BASS_TAG_WMA) continue;
        SCOPED_TRACE(E2eToUtf8(e.file));
        AudioTagBlocks blocks = ReadAudioTagBlocks(FixturePath(e.file).c_str(), nullptr);
        // Each kind must be present exactly when it is the fixture's own kind, so a file must not
        // also yield a stray ID3v1 or APE block.
        for (DWORD kind : kAllKinds)
            EXPECT_EQ(AudioTagBlockData(blocks, kind) != nullptr, kind == e.kind) << "kind " << kind;
        // chapters.ogg stores its artist under lower-case "artist=", so these upper-case lookups
        // pass only because the lookup matches keys regardless of case.
        TagBlockSource source = SourceOf(blocks);
        EXPECT_EQ(LookupTag(source, "TITLE"), e.title);
        EXPECT_EQ(LookupTag(source, "ARTIST"), e.artist);
    }
}

// Files from Debian's encoders, damaged the way files met in use are: a
// FLAC metadata block with a wrong length, an Ogg file cut inside its
// comment packet. The comments that are there are still read.
TEST(TagFiles, CommentsSurviveAWrongFlacBlockLengthAndACutOggPacket) {
    std::optional<std::string> flac = E2eReadFile(FixturePath(L"chapters.flac"));
    ASSERT_TRUE(flac.has_value());
    ASSERT_EQ(flac->substr(0, 4), "fLaC");
    ASSERT_EQ(uint8_t((*flac)[4]) & 0x7F, 0);  // the stream info block comes first, 34 bytes long
    // Byte 7 is the low byte of the first block's 24-bit length. 43 states nine bytes more than
    // the 34 the stream info holds, and 20 states fewer. Either way the reader must still reach
    // the comment block.
    for (uint8_t stated : {uint8_t(34 + 9), uint8_t(20)}) {
        SCOPED_TRACE(int(stated));
        std::string patched = *flac;
        patched[7] = char(stated);
        AudioTagBlocks blocks = ReadAudioTagBlocksFromMemory(patched.data(), patched.size(), nullptr);
        TagBlockSource source = SourceOf(blocks);
        EXPECT_EQ(LookupTag(source, "TITLE"), "Flac Song");
        EXPECT_EQ(LookupTag(source, "ARTIST"), "Flac Artist");
    }

    std::optional<std::string> ogg = E2eReadFile(FixturePath(L"chapters.ogg"));
    ASSERT_TRUE(ogg.has_value());
    size_t cut = ogg->find("CHAPTER002NAME=");
    ASSERT_NE(cut, std::string::npos);
    // Keeping six characters past the entry's start leaves "CHAPTE" of the second chapter name, so
    // the packet ends in the middle of an entry.
    std::string head = ogg->substr(0, cut + 6);
    AudioTagBlocks blocks = ReadAudioTagBlocksFromMemory(head.data(), head.size(), nullptr);
    TagBlockSource source = SourceOf(blocks);
    EXPECT_EQ(LookupTag(source, "TITLE"), "Ogg Song");
    EXPECT_EQ(LookupTag(source, "ARTIST"), "Ogg Artist");
    std::vector<std::string> entries =
        ListEntries(AudioTagBlockData(blocks, BASS_TAG_OGG), AudioTagBlockLength(blocks, BASS_TAG_OGG));
    // The half-read entry must not appear, while the complete one before it must appear exactly
    // once.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "CHAPTER002NAME=Part two"), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "CHAPTER001NAME=Intro"), 1);
}

TEST(TagFiles, Id3v2BlockIsTheRawTagOfTheFile) {
    struct Case {
        const wchar_t* file;
        char version;
    } cases[] = {{L"id3v23.mp3", 3}, {L"id3v24.mp3", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(E2eToUtf8(c.file));
        std::optional<std::string> bytes = E2eReadFile(FixturePath(c.file));
        ASSERT_TRUE(bytes.has_value());
        AudioTagBlocks blocks = ReadAudioTagBlocks(FixturePath(c.file).c_str(), nullptr);
        const char* block = AudioTagBlockData(blocks, BASS_TAG_ID3V2);
        size_t size = AudioTagBlockLength(blocks, BASS_TAG_ID3V2);
        ASSERT_NE(block, nullptr);
        ASSERT_GT(size, 10u);
        // Byte 3 of an ID3v2 header is its major version, 3 or 4 for these two fixtures.
        EXPECT_EQ(block[3], c.version);
        // The block must be the file's own leading bytes, byte for byte, not a rebuilt tag.
        EXPECT_EQ(std::string(block, size), bytes->substr(0, size));
        // The size is exactly the header's: frames end there, audio follows.
        EXPECT_EQ(uint8_t((*bytes)[size]), 0xFF);
    }
    AudioTagBlocks v3 = ReadAudioTagBlocks(FixturePath(L"id3v23.mp3").c_str(), nullptr);
    const char* block = AudioTagBlockData(v3, BASS_TAG_ID3V2);
    size_t size = AudioTagBlockLength(v3, BASS_TAG_ID3V2);
    // Frames are read straight from the raw block; for COMM the answer is the comment text alone.
    EXPECT_EQ(ReadId3v2TextFrame(block, size, "TALB"), "The Album");
    EXPECT_EQ(ReadId3v2TextFrame(block, size, "TRCK"), "7");
    EXPECT_EQ(ReadId3v2TextFrame(block, size, "COMM"), "Nice comment");
}

TEST(TagFiles, Id3v1RecordIsTheLast128Bytes) {
    std::optional<std::string> bytes = E2eReadFile(FixturePath(L"id3v1.mp3"));
    ASSERT_TRUE(bytes.has_value());
    AudioTagBlocks blocks = ReadAudioTagBlocks(FixturePath(L"id3v1.mp3").c_str(), nullptr);
    const char* record = AudioTagBlockData(blocks, BASS_TAG_ID3);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(AudioTagBlockLength(blocks, BASS_TAG_ID3), 128u);
    EXPECT_EQ(std::string(record, 128), bytes->substr(bytes->size() - 128));
    // The ID3v1 record holds fixed 30-byte fields: the title at offset 3, just after "TAG", and
    // the artist at offset 33.
    EXPECT_EQ(ReadId3v1Field(record, 128, 3, 30), "Old Title");
    EXPECT_EQ(ReadId3v1Field(record, 128, 33, 30), "Old Artist");
    EXPECT_EQ(Id3v1TrackNumber(record, 128), 3);
}

TEST(TagFiles, VorbisCommentsKeepEveryChapterInFileOrder) {
    struct Case {
        const wchar_t* file;
        std::vector<std::string> entries;
    } cases[] = {
        {L"chapters.ogg",
         {"TITLE=Ogg Song", "artist=Ogg Artist", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro",
          "CHAPTER002=00:00:00.500", "CHAPTER002NAME=Part two"}},
        {L"chapters.flac",
         {"TITLE=Flac Song", "ARTIST=Flac Artist", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=Start",
          "CHAPTER002=00:00:00.250", "CHAPTER002NAME=Later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(E2eToUtf8(c.file));
        AudioTagBlocks blocks = ReadAudioTagBlocks(FixturePath(c.file).c_str(), nullptr);
        const char* block = AudioTagBlockData(blocks, BASS_TAG_OGG);
        size_t size = AudioTagBlockLength(blocks, BASS_TAG_OGG);
        std::vector<std::string> entries = ListEntries(block, size);
        // The encoder may add its own comment; ours come in the order given.
        std::vector<std::string> ours;
        // rfind with a start of 0 is a prefix test, so only entries beginning "ENCODER=" are
        // skipped.
        for (const std::string& e : entries)
            if (e.rfind("ENCODER=", 0) != 0) ours.push_back(e);
        EXPECT_EQ(ours, c.entries);
        // The last two bytes must both be NUL: the last entry's terminator plus the empty string
        // that ends the list, which is what ListEntries stops on.
        ASSERT_GE(size, 2u);
        EXPECT_EQ(block[size - 1], '\0');
        EXPECT_EQ(block[size - 2], '\0');
    }
}

TEST(TagFiles, MissingFileGivesNoBlocks) {
    AudioTagBlocks blocks = ReadAudioTagBlocks(FixturePath(L"no such file.mp3").c_str(), nullptr);
    // A path that cannot be opened must give null data for every kind, not an error or a partial
    // block.
    for (DWORD kind : kAllKinds) EXPECT_EQ(AudioTagBlockData(blocks, kind), nullptr);
}

// ---- Through the library's file streams, with every plug-in loaded.

void LoadAllPlugins() {
    // An ASSERT inside this void helper ends only the helper, so a test whose plug-in failed to
    // load goes on running and reports its own failures too.
    for (const wchar_t* name : {L"bassflac.dll", L"bassopus.dll", L"basswma.dll", L"basswv.dll", L"bassape.dll",
                                L"bassalac.dll", L"bassdsd.dll", L"basshls.dll", L"bass_aac.dll"}) {
        std::wstring path = E2eJoinPath(E2eProgramLibDir(), name);
        ASSERT_NE(BASS_PluginLoad(path.c_str(), BASS_UNICODE), 0u) << E2eToUtf8(path);
    }
}

TEST(TagFiles, FileStreamsHandOutTheBlocksForGetTag) {
    LoadAllPlugins();
    for (const Expected& e : kFiles) {
        SCOPED_TRACE(E2eToUtf8(e.file));
        std::wstring path = FixturePath(e.file);
        // Decode-only streams need no output device; their data is pulled with BASS_ChannelGetData
        // where a test needs it.
        HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        ASSERT_NE(stream, 0u) << "error " << BASS_ErrorGetCode();
        for (DWORD kind : kAllKinds) {
            const char* block = BASS_ChannelGetTags(stream, kind);
            EXPECT_EQ(block != nullptr, kind == e.kind) << "kind " << kind;
            // The reported length must be nonzero exactly when the block pointer is non-null, so
            // the two calls agree for every kind.
            EXPECT_EQ(AudioChannelGetTagsLength(stream, kind) != 0, kind == e.kind) << "kind " << kind;
        }
        TagBlockSource source = SourceOf(stream);
        EXPECT_EQ(LookupTag(source, "TITLE"), e.title);
        EXPECT_EQ(LookupTag(source, "ARTIST"), e.artist);
        EXPECT_TRUE(BASS_StreamFree(stream));
        // A freed channel has no blocks any more.
        EXPECT_EQ(BASS_ChannelGetTags(stream, e.kind), nullptr);
    }
}

// A FLAC file whose stream info block states a length shorter than its 34
// bytes of fields plays as other players play it, with its comments, from
// a file and from memory, with an ID3v2 tag before it too.
TEST(TagFiles, AFlacWithItsStreamInfoStatedShortPlaysWithItsTags) {
    LoadAllPlugins();
    std::optional<std::string> flac = E2eReadFile(FixturePath(L"chapters.flac"));
    ASSERT_TRUE(flac.has_value());
    // The test relies on the unmodified stream info header stating its real length of 34 bytes.
    ASSERT_EQ(flac->substr(0, 8), std::string("fLaC\0\0\0\x22", 8));
    // Ten header bytes followed by ten zero bytes, put in front of the FLAC data to check that the
    // stream is still found after a leading tag.
    const std::string id3 = std::string("ID3\3\0\0\0\0\0\x0a", 10) + std::string(10, '\0');
    // Every stated length here is shorter than the 34 bytes the stream info really holds, from
    // none at all up to one byte short.
    for (uint8_t stated : {uint8_t(0), uint8_t(10), uint8_t(20), uint8_t(33)}) {
        for (bool tagged : {false, true}) {
            SCOPED_TRACE(std::to_string(stated) + (tagged ? " after an ID3v2 tag" : ""));
            std::string patched = *flac;
            patched[7] = char(stated);
            if (tagged) patched = id3 + patched;
            // Each case writes its own file name, so no case reads a file that another one wrote.
            const std::wstring path =
                E2eJoinPath(TestScratchFolder().wstring(),
                            L"short_info_" + std::to_wstring(stated) + (tagged ? L"_id3" : L"") + L".flac");
            ASSERT_TRUE(E2eWriteFile(path, patched));
            for (bool memory : {false, true}) {
                // The memory form reads from patched directly, which stays alive until the stream
                // is freed. It takes no BASS_UNICODE flag because it is given bytes, not a path.
                HSTREAM stream =
                    memory ? BASS_StreamCreateFile(TRUE, patched.data(), 0, patched.size(), BASS_STREAM_DECODE)
                           : BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
                ASSERT_NE(stream, 0u) << (memory ? "memory " : "file ") << BASS_ErrorGetCode();
                EXPECT_EQ(LookupTag(SourceOf(stream), "TITLE"), "Flac Song");
                // The stated length must come to about one second, the length this fixture is
                // expected to have.
                EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE)), 1.0, 0.01);
                std::vector<char> block(1 << 16);
                QWORD decoded = 0;
                // Data is pulled until GetData returns -1. The decoded byte count must also come
                // to about one second, so the whole audio decodes and not just the header.
                for (DWORD got; (got = BASS_ChannelGetData(stream, block.data(), DWORD(block.size()))) != DWORD(-1);)
                    decoded += got;
                EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, decoded), 1.0, 0.01);
                BASS_StreamFree(stream);
            }
        }
    }
}

// The keys are the upper-case names the lookup uses (TITLE, DATE, TRACKNUMBER and so on), whatever
// atom or attribute names the containers use.
TEST(TagFiles, Mp4AndWmaListsCarryCanonicalKeys) {
    LoadAllPlugins();
    struct Case {
        const wchar_t* file;
        DWORD kind;
        std::vector<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {L"tags.m4a",
         BASS_TAG_MP4,
         {{"TITLE", "MP4 Song"},
          {"ARTIST", "MP4 Artist"},
          {"ALBUM", "MP4 Album"},
          {"DATE", "2020"},
          {"TRACKNUMBER", "5"},
          {"GENRE", "Pop"},
          {"COMMENT", "MP4 comment"}}},
        {L"tags.wma", BASS_TAG_WMA, {{"TITLE", "WMA Song"}, {"ARTIST", "WMA Artist"}, {"ALBUM", "WMA Album"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(E2eToUtf8(c.file));
        std::wstring path = FixturePath(c.file);
        HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        ASSERT_NE(stream, 0u) << "error " << BASS_ErrorGetCode();
        const char* block = BASS_ChannelGetTags(stream, c.kind);
        DWORD size = AudioChannelGetTagsLength(stream, c.kind);
        // Only presence is checked: extra entries and their order are allowed. A missing block
        // gives an empty list, so every field then fails separately.
        std::vector<std::string> entries = ListEntries(block, size);
        for (const auto& field : c.fields)
            EXPECT_NE(std::find(entries.begin(), entries.end(), std::string(field.first) + "=" + field.second),
                      entries.end())
                << field.first;
        BASS_StreamFree(stream);
    }
}

}  // namespace
