// The status bar's and the window title's texts from plain values: the
// cases the running program cannot easily be brought to (a recording while
// the stream stalls, volumes past 100%), beside the end-to-end tests that
// read the real bar.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/status_bar.h"
#include "platform/audio/audio_library.h"

namespace {

TEST(StatusBarTexts, VolumeInPercentRoundedHalfUp) {
    const struct {
        float volume;
        const wchar_t* text;
    } cases[] = {
        {1.0f, L"Vol: 100%"}, {0.555f, L"Vol: 56%"}, {0.0f, L"Vol: 0%"},   {4.0f, L"Vol: 400%"},
        {0.98f, L"Vol: 98%"}, {0.004f, L"Vol: 0%"},  {0.005f, L"Vol: 1%"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusVolumeText(c.volume), c.text) << c.volume;
}

TEST(StatusBarTexts, StateWithTheRecordingMark) {
    const struct {
        DWORD active;
        bool recording;
        const wchar_t* text;
    } cases[] = {
        {BASS_ACTIVE_PLAYING, false, L"Playing"},
        {BASS_ACTIVE_PAUSED, false, L"Paused"},
        {BASS_ACTIVE_STOPPED, false, L"Stopped"},
        {BASS_ACTIVE_STALLED, false, L""},
        {BASS_ACTIVE_PLAYING, true, L"Playing | REC"},
        {BASS_ACTIVE_PAUSED, true, L"Paused | REC"},
        // Stalled (or paused by the device) has no word of its own.
        {BASS_ACTIVE_STALLED, true, L"REC"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusStateText(c.active, c.recording), c.text) << c.active;
}

TEST(StatusBarTexts, PositionOnlyWithAKnownLength) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(StatusPositionText(true, 61.0, 4500.0), L"1:01 / 1:15:00");
    EXPECT_EQ(StatusPositionText(true, 0.0, 5.5), L"0:00 / 0:05");
    // A live stream (length 0), an engine that is not ready, a broken length.
    EXPECT_EQ(StatusPositionText(true, 12.0, 0.0), L"--:-- / --:--");
    EXPECT_EQ(StatusPositionText(false, 12.0, 300.0), L"--:-- / --:--");
    EXPECT_EQ(StatusPositionText(true, 12.0, nan), L"--:-- / --:--");
}

TEST(WindowTitleText, NamesTheTrackItsFileOrNothing) {
    const struct {
        bool show, hasEntry;
        const wchar_t* titleText;
        const wchar_t* entry;
        const wchar_t* title;
    } cases[] = {
        {true, true, L"Anna Berg - Morning Song", L"C:\\Music\\a.mp3", L"Corvanta - Anna Berg - Morning Song"},
        {true, true, L"No title", L"C:\\Music\\untagged.wav", L"Corvanta - untagged.wav"},
        {true, true, L"Nothing playing", L"C:\\Music\\gone.mp3", L"Corvanta - gone.mp3"},
        {true, true, L"", L"http://radio.example/live/stream.mp3", L"Corvanta - stream.mp3"},
        // Only the exact fixed texts count as no title.
        {true, true, L"no title", L"C:\\a.mp3", L"Corvanta - no title"},
        {false, true, L"Anna Berg - Morning Song", L"C:\\a.mp3", L"Corvanta"},
        {true, false, L"", L"", L"Corvanta"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowTitleText(c.show, c.hasEntry, c.titleText, c.entry), c.title) << static_cast<int>(c.show);
}

}  // namespace
