// The readouts and the announcements of an internet stream: a station on
// 127.0.0.1 (station.h) sends an MP3 stream with ICY headers and changing
// titles; the stream plays in-process on the null output through the real
// transport, and what would be spoken is read from the speech mailbox.
#include <gtest/gtest.h>

#include <atomic>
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
#include "tests/trackinfo/station.h"
#include "trackinfo/readouts.h"

namespace {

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
    // The station's second title waits for the test that wants it.
    std::atomic<bool> nextTitle_{false};
    LocalServer server_{[this](LocalServer& server, SOCKET client, const std::string& request) {
        ServeCuedStation(server, client, request, nextTitle_);
    }};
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
    nextTitle_ = true;
    ASSERT_TRUE(WaitForTitle("Late Owl - Dusk"));
    // No memory of the last title: the same title is spoken again.
    EXPECT_EQ(Spoken(AnnounceStreamTitle), "Late Owl - Dusk");
    EXPECT_EQ(Spoken(SpeakTitle), "Late Owl - Dusk");
    // Without spoken track changes the stream's titles are not announced.
    g_Settings.SpeakTrackChange = false;
    EXPECT_EQ(Spoken(AnnounceStreamTitle), "");
}

}  // namespace
