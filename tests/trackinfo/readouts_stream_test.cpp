// The readouts and the announcements of an internet stream: a station on
// 127.0.0.1 sends an MP3 stream with ICY headers and changing titles; the
// stream plays in-process on the null output through the real transport,
// and what would be spoken is read from the speech mailbox.
#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "core/core.h"
#include "core/speech.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "playback/transport.h"
#include "settings/settings.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"
#include "trackinfo/readouts.h"

namespace {

constexpr size_t kMetaInterval = 1024;

// One ICY metadata block: its length in 16-byte units, then the text.
std::string MetaBlock(const std::string& text) {
    size_t units = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}

// "Radio One": the MP3 fixture over and over, a title in the first
// metadata block and another from the 40th on.
void ServeStation(LocalServer& server, SOCKET client) {
    static const std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));
    std::string head =
        "ICY 200 OK\r\nicy-name: Radio One\r\nicy-genre: Testing\r\nicy-br: 128\r\nicy-metaint: " +
        std::to_string(kMetaInterval) + "\r\nContent-Type: audio/mpeg\r\n\r\n";
    if (!SendAll(client, head)) return;
    size_t pos = 0;
    for (int block = 0; !server.Stopping(); ++block) {
        std::string audio;
        while (audio.size() < kMetaInterval) {
            size_t n = std::min(mp3.size() - pos, kMetaInterval - audio.size());
            audio.append(mp3, pos, n);
            pos = (pos + n) % mp3.size();
        }
        std::string meta = block == 0    ? MetaBlock("StreamTitle='Early Bird - Dawn';")
                           : block == 40 ? MetaBlock("StreamTitle='Late Owl - Dusk';")
                                         : std::string(1, '\0');
        if (!SendAll(client, audio + meta)) return;
        // About the stream's own pace, so the station stays live.
        if (block % 16 == 15) Sleep(50);
    }
}

class StreamReadouts : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fixture_.ok());
        g_Speech = SpeechMailbox();
        g_Speech.active = true;
        g_Settings.SpeakTrackChange = true;
        g_Playlist.entries = {Utf8ToWide(server_.Url("/radio"))};
        g_Playlist.currentIndex = -1;
    }
    void TearDown() override { g_Speech = SpeechMailbox(); }

    // What a readout leaves in the mailbox for the main window to speak,
    // given what plays now as the main window gives it.
    std::string Spoken(void (*readout)(const NowPlaying&)) {
        g_Speech.text.clear();
        readout(CurrentNowPlaying());
        return g_Speech.text;
    }

    // Waits for metadata messages until the stream's title is title.
    bool WaitForTitle(const std::string& title) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < kE2eTimeoutMs) {
            fixture_.window().WaitFor([](const MSG& m) { return m.message == WM_USER_STREAM_META; }, 1000);
            if (Spoken(AnnounceStreamTitle) == title) return true;
        }
        return false;
    }

    static constexpr DWORD kE2eTimeoutMs = 20000;
    PlaybackFixture fixture_;
    LocalServer server_{[](LocalServer& server, SOCKET client, const std::string&) { ServeStation(server, client); }};
};

TEST_F(StreamReadouts, EveryKeyOnAStation) {
    // Playing the entry announces the stream's title.
    g_Speech.text.clear();
    PlayTrack(0);
    ASSERT_NE(g_Playback.PlaybackStream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(g_Playlist.currentIndex, 0);
    EXPECT_EQ(g_Speech.text, "Early Bird - Dawn");

    const std::string url = server_.Url("/radio");
    EXPECT_EQ(Spoken(SpeakLocation), "URL: " + url);
    EXPECT_EQ(Spoken(SpeakTitle), "Early Bird - Dawn");
    EXPECT_EQ(Spoken(SpeakArtist), "Artist: Early Bird");
    // No album on a station: its name instead.
    EXPECT_EQ(Spoken(SpeakAlbum), "Station: Radio One");
    EXPECT_EQ(Spoken(SpeakYear), "No year");
    EXPECT_EQ(Spoken(SpeakTrackNumber), "No track number");
    EXPECT_EQ(Spoken(SpeakGenre), "Genre: Testing");
    EXPECT_EQ(Spoken(SpeakComment), "No comment");
    EXPECT_EQ(Spoken(SpeakStreamInfo), "128 kbps, 44100 Hz, stereo");
    EXPECT_EQ(Spoken(SpeakDuration), "Live stream");
    // A live stream has no length: nothing remains, and seeking in it
    // does nothing.
    EXPECT_EQ(Spoken(SpeakTotalTime), "0:00");
    EXPECT_EQ(Spoken(SpeakRemaining), "0:00");
    double before = GetPositionSeconds();
    SeekBy(30.0);
    EXPECT_LT(GetPositionSeconds(), before + 5.0);
}

TEST_F(StreamReadouts, EachNewTitleIsAnnouncedEveryTime) {
    PlayTrack(0);
    ASSERT_NE(g_Playback.PlaybackStream, 0u);
    ASSERT_TRUE(WaitForTitle("Late Owl - Dusk"));
    // No memory of the last title: the same title is spoken again.
    EXPECT_EQ(Spoken(AnnounceStreamTitle), "Late Owl - Dusk");
    EXPECT_EQ(Spoken(SpeakTitle), "Late Owl - Dusk");
    // Without spoken track changes the stream's titles are not announced.
    g_Settings.SpeakTrackChange = false;
    EXPECT_EQ(Spoken(AnnounceStreamTitle), "");
}

}  // namespace
