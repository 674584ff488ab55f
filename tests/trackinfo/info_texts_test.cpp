// The ten information texts of the tag viewer over real files and a real
// station: each entry is played in-process through the real transport on
// the null output, then every text is read. The files are the player's
// end-to-end fixtures and ID3v1-only copies the test makes from them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

#include "core/core.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/transport.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/e2e.h"
#include "tests/trackinfo/station.h"
#include "trackinfo/info_texts.h"
#include "trackinfo/readouts.h"

namespace {

std::wstring E2eFixture(const std::wstring& name) {
    return E2eJoinPath(E2eJoinPath(E2eBuildDir(), L"tests\\fixtures\\e2e"), name);
}

// An ID3v1.1 record: title, artist padded with blanks, album, year,
// comment, track 7 and the genre number.
std::string Id3v1Record(const std::string& title, const std::string& artist, int genre) {
    std::string record(128, '\0');
    auto put = [&](size_t offset, const std::string& text) { std::memcpy(&record[offset], text.data(), text.size()); };
    put(0, "TAG");
    put(3, title);
    put(33, artist + std::string(30 - artist.size(), ' '));
    put(63, "Attic");
    put(93, "1999");
    put(97, "Dusty");
    record[126] = 7;
    record[127] = static_cast<char>(genre);
    return record;
}

// The untagged MP3 with an ID3v1 record at its end, as a new file.
std::wstring Id3v1Copy(E2eSandbox& box, const std::string& record, const std::wstring& name) {
    std::optional<std::string> audio = E2eReadFile(E2eFixture(L"untagged.mp3"));
    if (!audio || !box.WriteFile(name, *audio + record)) return std::wstring();
    return box.Path(name);
}

using TextFunction = std::wstring (*)(const NowPlaying&);
const TextFunction kTexts[10] = {GetTitleText, GetArtistText,  GetAlbumText,   GetYearText,     GetTrackText,
                                 GetGenreText, GetCommentText, GetBitrateText, GetDurationText, GetFileNameText};

class InfoTexts : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fixture_.ok());
        ASSERT_TRUE(box_.Ok());
        ASSERT_NE(LoadTestPlugin(L"bassflac.dll"), 0u);
        g_Speech = SpeechMailbox();
        g_Speech.active = true;
    }
    void TearDown() override { g_Speech = SpeechMailbox(); }

    // Plays entry as the only playlist entry.
    bool Play(const std::wstring& entry) {
        g_Playlist.entries = {entry};
        g_Playlist.currentIndex = -1;
        PlayTrack(0);
        return g_Playback.PlaybackStream != 0;
    }

    std::string Spoken(void (*readout)(const NowPlaying&)) {
        g_Speech.text.clear();
        readout(CurrentNowPlaying());
        return g_Speech.text;
    }

    PlaybackFixture fixture_;
    E2eSandbox box_;
};

TEST_F(InfoTexts, EveryTextOfEachFile) {
    struct Case {
        std::wstring entry;
        const char* texts[10];  // title to file name; null: checked apart
    };
    const Case cases[] = {
        {E2eFixture(L"tagged.mp3"),  // ID3v2 frames written by the encoder
         {"Anna Berg - Morning Song", "Anna Berg", "First Light", "2021", "3", "Jazz", "Recorded live",
          "128 kbps, 44100 Hz, Stereo", "0:05", "tagged.mp3"}},
        {Id3v1Copy(box_, Id3v1Record("Old Tune", "Nobody", 17), L"id3v1.mp3"),
         {"Nobody - Old Tune", "Nobody", "Attic", "1999", "7", "Rock", "Dusty", "128 kbps, 44100 Hz, Stereo", "0:05",
          "id3v1.mp3"}},
        {E2eFixture(L"untagged.wav"),
         {"No title", "No artist", "No album", "No year", "No track", "No genre", "No comment",
          "1411 kbps, 44100 Hz, Stereo", "0:05", "untagged.wav"}},
        {E2eFixture(L"tagged.flac"),  // Vorbis comments
         {"Flac Artist - River Song", "Flac Artist", "Flac Album", "2019", "2", "Folk", "From the hills", nullptr,
          "0:05", "tagged.flac"}},
        // A title alone, and an artist alone (the ID3v1 title blank).
        {E2eFixture(L"title-only.mp3"),
         {"Lonely Title", "No artist", "No album", "No year", "No track", "No genre", "No comment",
          "128 kbps, 44100 Hz, Stereo", "0:05", "title-only.mp3"}},
        {Id3v1Copy(box_, Id3v1Record("", "Solo", 255), L"artist-only.mp3"),
         {"Solo", "Solo", "Attic", "1999", "7", "No genre", "Dusty", "128 kbps, 44100 Hz, Stereo", "0:05",
          "artist-only.mp3"}},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.entry.empty());
        ASSERT_TRUE(Play(c.entry)) << E2eToUtf8(c.entry);
        for (int i = 0; i < 10; ++i) {
            const std::string text = E2eToUtf8(kTexts[i](CurrentNowPlaying()));
            if (c.texts[i] != nullptr) {
                EXPECT_EQ(text, c.texts[i]) << E2eToUtf8(c.entry) << " text " << i;
            } else {
                // sox dithers the generated sine, so the FLAC's size, and its
                // average bitrate of about 265.5 kbps, differs a little
                // between builds: rounded, it is 265 or 266.
                EXPECT_TRUE(std::regex_match(text, std::regex("26[56] kbps, 44100 Hz, Stereo"))) << text;
            }
        }
    }
}

TEST_F(InfoTexts, Id3v1GenreNamesTheFirstTwentyAndNumbersTheRest) {
    // The spoken genre names all 80 standard numbers; the shown text only
    // the first 20, with the number itself up to 191.
    const struct {
        int genre;
        const char* shown;
        const char* spoken;
    } cases[] = {
        {0, "Blues", "Genre: Blues"},     {17, "Rock", "Genre: Rock"},    {19, "Industrial", "Genre: Industrial"},
        {20, "20", "Genre: Alternative"}, {79, "79", "Genre: Hard Rock"}, {80, "80", "No genre"},
        {191, "191", "No genre"},         {192, "No genre", "No genre"},  {255, "No genre", "No genre"},
    };
    for (const auto& c : cases) {
        const std::wstring name = L"genre" + std::to_wstring(c.genre) + L".mp3";
        const std::wstring path = Id3v1Copy(box_, Id3v1Record("Old Tune", "Nobody", c.genre), name);
        ASSERT_TRUE(Play(path)) << c.genre;
        EXPECT_EQ(E2eToUtf8(GetGenreText(CurrentNowPlaying())), c.shown) << c.genre;
        EXPECT_EQ(Spoken(SpeakGenre), c.spoken) << c.genre;
    }
}

TEST_F(InfoTexts, AStationWithAndWithoutAStreamTitle) {
    // The second title never comes: the first stays the stream's title.
    const std::atomic<bool> neverNext{false};
    LocalServer station([&](LocalServer& server, SOCKET client, const std::string& request) {
        ServeCuedStation(server, client, request, neverNext);
    });
    struct Case {
        std::string url;
        const char* texts[9];  // title to duration; the file name is the URL
    } cases[] = {
        // The stream title before the station's name; the station as album;
        // a live stream's length is 0.
        {station.Url("/radio"),
         {"Early Bird - Dawn", "Early Bird", "Radio One", "No year", "No track", "Testing", "No comment",
          "128 kbps, 44100 Hz, Stereo", "0:00"}},
        // Without a stream title the title is the station's name.
        {station.Url("/quiet"),
         {"Radio One", "No artist", "Radio One", "No year", "No track", "Testing", "No comment",
          "128 kbps, 44100 Hz, Stereo", "0:00"}},
        // Without a bitrate of the stream's own the shown text does not
        // fall back to the icy-br header (the spoken readout does).
        {station.Url(kFlacStreamPath),
         {"Radio One", "No artist", "Radio One", "No year", "No track", "Testing", "No comment", "Unknown bitrate",
          "0:00"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Play(Utf8ToWide(c.url))) << c.url;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(E2eToUtf8(kTexts[i](CurrentNowPlaying())), c.texts[i]) << c.url << " text " << i;
        EXPECT_EQ(E2eToUtf8(GetFileNameText(CurrentNowPlaying())), c.url);
        EXPECT_EQ(Spoken(SpeakStreamInfo), "128 kbps, 44100 Hz, stereo") << c.url;
        EXPECT_EQ(Spoken(SpeakAlbum), "Station: Radio One") << c.url;
    }
}

TEST_F(InfoTexts, NothingPlaying) {
    // No stream and no current entry: all ten.
    g_Playlist.entries = {L"C:\\Music\\a.mp3"};
    g_Playlist.currentIndex = -1;
    for (TextFunction text : kTexts) EXPECT_EQ(text(CurrentNowPlaying()), L"Nothing playing");
    g_Playlist.currentIndex = 1;  // past the end
    EXPECT_EQ(GetFileNameText(CurrentNowPlaying()), L"Nothing playing");
    // No stream but a valid entry: its name is still shown.
    g_Playlist.currentIndex = 0;
    EXPECT_EQ(GetFileNameText(CurrentNowPlaying()), L"a.mp3");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(kTexts[i](CurrentNowPlaying()), L"Nothing playing") << i;
}

TEST(InfoTextValues, FileNameLooksForABackslashFirstAndShowsAUrlWhole) {
    const struct {
        const wchar_t* entry;
        const wchar_t* text;
    } cases[] = {
        {L"C:\\Music\\a.mp3", L"a.mp3"},
        {L"C:/Music/b.mp3", L"b.mp3"},
        {L"C:\\Music/Rock/c.mp3", L"Music/Rock/c.mp3"},
        {L"song.wav", L"song.wav"},
        {L"C:\\Music\\", L""},
        {L"HTTPS://Radio.example/Live", L"HTTPS://Radio.example/Live"},
        {L"ftp://files.example/a.mp3", L"ftp://files.example/a.mp3"},
        {L"httpfoo/bar.mp3", L"bar.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameInfoText(c.entry), c.text) << E2eToUtf8(c.entry);
    // The spoken location reads the same name.
    EXPECT_EQ(LocationText(L"C:\\Music/Rock/c.mp3"), "Filename: Music/Rock/c.mp3");
}

TEST(InfoTextValues, BitrateIsRoundedAndHeldWithinRange) {
    const struct {
        double kbps;
        unsigned long freq, chans;
        const wchar_t* text;
    } cases[] = {
        {128.0, 44100, 2, L"128 kbps, 44100 Hz, Stereo"},       {127.6, 44100, 2, L"128 kbps, 44100 Hz, Stereo"},
        {127.4, 48000, 1, L"127 kbps, 48000 Hz, Mono"},         {320.0, 96000, 6, L"320 kbps, 96000 Hz, Multi-channel"},
        {1e30, 44100, 2, L"2147483647 kbps, 44100 Hz, Stereo"},
    };
    for (const auto& c : cases) EXPECT_EQ(BitrateInfoText(c.kbps, c.freq, c.chans), c.text) << c.kbps;
}

}  // namespace
