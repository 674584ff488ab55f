// The texts of the spoken readouts, built from plain values: durations and
// bitrates from any double the library can give, and names and URLs of any
// length in any script, spoken whole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "trackinfo/readouts.h"

namespace {

TEST(ReadoutTexts, DurationInWordsStaysPluralAndDropsTheFraction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {59.9, "Duration: 59 seconds"},
        {61, "Duration: 1 minutes, 1 seconds"},
        {3600, "Duration: 1 hours, 0 minutes, 0 seconds"},
        {3605.5, "Duration: 1 hours, 0 minutes, 5 seconds"},
        {0.4, "Duration: 0 seconds"},
        // Nothing a broken length can be may wrap an integer.
        {-12, "Duration: 0 seconds"},
        {nan, "Duration: 0 seconds"},
        {1e12, "Duration: 596523 hours, 14 minutes, 7 seconds"},
        {inf, "Duration: 596523 hours, 14 minutes, 7 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(DurationReadoutText(c.seconds), c.text) << c.seconds;
}

TEST(ReadoutTexts, StreamInfoFromBitrateOrSampleWidth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double kbps;
        unsigned freq, chans, flags;
        const char* text;
    } cases[] = {
        {128.0, 44100, 2, 0, "128 kbps, 44100 Hz, stereo"},
        {191.7, 48000, 1, 0x100, "191 kbps, 48000 Hz, mono"},
        {0.0, 44100, 2, 0, "16-bit, 44100 Hz, stereo"},
        {0.0, 44100, 2, 0x100, "32-bit, 44100 Hz, stereo"},
        {0.0, 22050, 6, 1, "8-bit, 22050 Hz, multi-channel"},
        {0.0, 8000, 0, 0x101, "8-bit, 8000 Hz, multi-channel"},
        {-5.0, 44100, 2, 0, "16-bit, 44100 Hz, stereo"},
        {nan, 44100, 2, 0, "16-bit, 44100 Hz, stereo"},
        // A bitrate beyond any integer is held at the largest.
        {1e30, 44100, 2, 0, "2147483647 kbps, 44100 Hz, stereo"},
    };
    for (const auto& c : cases) EXPECT_EQ(StreamInfoText(c.kbps, c.freq, c.chans, c.flags), c.text) << c.text;
}

TEST(ReadoutTexts, LocationSpeaksTheNameOrTheWholeUrl) {
    const struct {
        std::wstring entry;
        std::string text;
    } cases[] = {
        {L"C:\\Music\\a.mp3", "Filename: a.mp3"},
        {L"/home/me/b.flac", "Filename: b.flac"},
        {L"song.wav", "Filename: song.wav"},
        {L"http://radio.example/live?x=1", "URL: http://radio.example/live?x=1"},
        {L"HTTPS://Radio.example/Live", "URL: HTTPS://Radio.example/Live"},
        {L"ftp://files.example/a.mp3", "URL: ftp://files.example/a.mp3"},
        {L"C:\\Musik\\Gr\u00fc\u00dfe.mp3",
         "Filename: Gr\xc3\xbc\xc3\x9f"
         "e.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocationText(c.entry), c.text);

    // Far longer than any fixed buffer once in UTF-8 (three bytes a
    // character): every character is spoken.
    std::wstring name(400, L'\u97f3');
    std::string utf8;
    for (int i = 0; i < 400; ++i) utf8 += "\xe9\x9f\xb3";
    EXPECT_EQ(LocationText(L"D:\\" + name + L".mp3"), "Filename: " + utf8 + ".mp3");
    std::wstring url = L"https://stream.example/" + name;
    EXPECT_EQ(LocationText(url), "URL: https://stream.example/" + utf8);
}

}  // namespace
