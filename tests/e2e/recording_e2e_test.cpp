// Recording in the real program: R while playing and R again leave a file
// in the recording folder that decodes, in each format; the fallback to WAV
// when an encoder DLL is missing; a recording that ended with its track;
// the status bar's "REC" mark while one runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/commands.h"
#include "platform/audio/audio_library.h"
#include "tests/deps/decode.h"
#include "tests/e2e/player.h"

namespace {

// Recordings go to the sandbox's rec folder (made by the first start).
std::string Ini(const Player& player, int format) {
    return "[Recording]\r\nPath=" + E2eToUtf8(player.Path(L"rec")) + "\r\nFormat=" + std::to_string(format) + "\r\n";
}

// The one file of the recording folder, once it holds a little sound.
std::wstring WaitForRecording(Player& player, uint64_t bytes = 16000) {
    std::wstring path;
    E2eWaitFor([&] {
        std::vector<std::wstring> files = E2eFilesIn(player.Path(L"rec"));
        if (files.size() != 1) return false;
        path = player.Path(L"rec\\" + files[0]);
        return E2eFileSize(path) > bytes;
    });
    return path;
}

TEST(RecordingE2e, EachFormatRecordsWhatPlaysToAFileThatDecodes) {
    const struct {
        int format;
        const wchar_t* extension;
        const char* decoder;
        uint64_t bytes;  // about half a second or more
    } formats[] = {{0, L".wav", "pcm_s16le", 100000},
                   {1, L".mp3", "mp3float", 16000},
                   {2, L".ogg", "vorbis", 16000},
                   {3, L".flac", "flac", 40000}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.decoder);
        Player player;
        ASSERT_TRUE(player.Prepare({L"untagged.wav"}, Ini(player, f.format)));
        ASSERT_TRUE(player.Start({L"untagged.wav"}));
        EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
        const std::wstring path = WaitForRecording(player, f.bytes);
        ASSERT_FALSE(path.empty()) << "no recording grew in rec";
        EXPECT_EQ(path.substr(path.size() - wcslen(f.extension)), f.extension);
        EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
        deps_test::Decoded d = deps_test::DecodeFile(E2eToUtf8(path));
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.decoder, f.decoder);
        EXPECT_EQ(d.rate, 44100);
        EXPECT_GT(d.mono.size(), 44100u / 4);
        EXPECT_EQ(player.Close(), 0);
    }
}

// The bitrates of an MP3 file's Layer III frames (MPEG-1, 2 or 2.5: the
// encoder may lower the sample rate for a low bitrate), walked from the
// first frame to the file's end; empty when the walk stops short of it.
std::set<int> Mp3FrameBitrates(const std::string& bytes) {
    static const int kMpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kMpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kMpeg1Rates[3] = {44100, 48000, 32000};
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    size_t at = 0;
    if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0)
        at = 10 + ((byte(6) & 0x7F) << 21 | (byte(7) & 0x7F) << 14 | (byte(8) & 0x7F) << 7 | (byte(9) & 0x7F));
    std::set<int> rates;
    while (at + 4 <= bytes.size()) {
        const int version = (byte(at + 1) >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int layer = (byte(at + 1) >> 1) & 3;    // 1 Layer III
        const int rateIndex = (byte(at + 2) >> 2) & 3;
        if (byte(at) != 0xFF || (byte(at + 1) & 0xE0) != 0xE0 || version == 1 || layer != 1 || rateIndex == 3)
            return {};
        const bool mpeg1 = version == 3;
        const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[byte(at + 2) >> 4];
        const int rate = kMpeg1Rates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
        if (kbps == 0) return {};
        rates.insert(kbps);
        at += static_cast<size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + ((byte(at + 2) >> 1) & 1));
    }
    if (at != bytes.size()) return {};
    return rates;
}

// The nominal bitrate of an OGG Vorbis file's identification header, in
// bits per second; -1 when the file has none.
long VorbisNominalBitrate(const std::string& bytes) {
    const size_t at = bytes.find(std::string("\x01vorbis", 7));
    if (at == std::string::npos || at + 28 > bytes.size()) return -1;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + 20 + i]);
    return static_cast<long>(static_cast<int32_t>(value));
}

// The Bitrate setting is what the encoder is given: every MP3 frame has it,
// and the Vorbis stream states it. Both differ from the default 192.
TEST(RecordingE2e, TheChosenBitrateReachesTheFile) {
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        Player player;
        ASSERT_TRUE(player.Prepare({L"untagged.wav"}, Ini(player, format) + (format == 1 ? "Bitrate=128\r\n"
                                                                                          : "Bitrate=96\r\n")));
        ASSERT_TRUE(player.Start({L"untagged.wav"}));
        EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
        const std::wstring path = WaitForRecording(player, 8000);
        ASSERT_FALSE(path.empty()) << "no recording grew in rec";
        EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
        EXPECT_EQ(player.Close(), 0);
        const std::optional<std::string> bytes = E2eReadFile(path);
        ASSERT_TRUE(bytes.has_value());
        if (format == 1) {
            EXPECT_EQ(Mp3FrameBitrates(*bytes), std::set<int>{128});
        } else {
            EXPECT_EQ(VorbisNominalBitrate(*bytes), 96000);
        }
    }
}

// The folder's parent is missing, so the folder cannot be made and no file
// can be created: the error box with the audio library's code, nothing is
// said to have started, and the next press tries again rather than stop.
// With MP3 chosen the fallback warning comes first.
TEST(RecordingE2e, AFolderUnderAMissingParentShowsTheErrorBox) {
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        Player player;
        const std::wstring folder = player.Path(L"missing\\rec");
        ASSERT_TRUE(player.Prepare({L"untagged.wav"}, "[Recording]\r\nPath=" + E2eToUtf8(folder) +
                                                          "\r\nFormat=" + std::to_string(format) + "\r\n"));
        ASSERT_TRUE(player.Start({L"untagged.wav"}));
        ASSERT_TRUE(player.WaitUntilRunning());
        const size_t mark = player.Mark();
        for (int press = 0; press < 2; ++press) {
            SCOPED_TRACE(press);
            ASSERT_TRUE(E2ePostCommand(player.window, CMD_TOGGLE_RECORDING));
            E2eMessageBox box;
            if (format == 1) {
                ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"MP3 encoding failed."));
                ASSERT_TRUE(E2ePressButton(box.window, IDOK));
                ASSERT_TRUE(E2eWaitForWindowGone(box.window));
            }
            ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Failed to start recording"));
            EXPECT_EQ(box.text, L"Failed to start recording (error " + std::to_wstring(BASS_ERROR_CREATE) + L")");
            EXPECT_EQ(box.caption, L"Corvanta");
            ASSERT_TRUE(E2ePressButton(box.window, IDOK));
            ASSERT_TRUE(E2eWaitForWindowGone(box.window));
        }
        ASSERT_TRUE(player.WaitForQueue());
        EXPECT_EQ(player.SpokenSince(mark), std::vector<std::string>{});
        EXPECT_EQ(GetFileAttributesW(player.Path(L"missing").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(player.Close(), 0);
    }
}

TEST(RecordingE2e, AMutedRecordingIsNotSilent) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"untagged.wav"}, Ini(player, 0)));
    ASSERT_TRUE(player.Start({L"untagged.wav"}));
    EXPECT_EQ(player.Ask(CMD_MUTE), "Muted");
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
    const std::wstring path = WaitForRecording(player, 100000);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
    deps_test::Decoded d = deps_test::DecodeFile(E2eToUtf8(path));
    ASSERT_EQ(d.error, "");
    double peak = 0;
    for (float v : d.mono) peak = std::max(peak, double(std::fabs(v)));
    EXPECT_GT(peak, 0.3) << "the recording took the muted signal";
    EXPECT_EQ(player.Close(), 0);
}

TEST(RecordingE2e, AKilledProgramLeavesAWavThatPlaysUpToAFewSecondsBeforeTheKill) {
    constexpr long long kSecondBytes = 44100 * 4;  // 16-bit stereo
    Player player;
    ASSERT_TRUE(player.Prepare({L"untagged.wav"}, Ini(player, 0)));
    ASSERT_TRUE(player.Start({L"untagged.wav"}));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
    // Past three seconds of sound the header has been brought up to date at
    // least once (every two seconds of time or of sound).
    const std::wstring path = WaitForRecording(player, 3 * kSecondBytes);
    ASSERT_FALSE(path.empty());
    player.app.Kill();
    const std::optional<std::string> bytes = E2eReadFile(path);
    ASSERT_TRUE(bytes.has_value());
    const long long stated = deps_test::WavStatedDataBytes(bytes->data(), bytes->size());
    const long long written = static_cast<long long>(bytes->size()) - 80;  // the header of a 16-bit file
    EXPECT_GT(stated, kSecondBytes);
    EXPECT_LE(stated, written);
    EXPECT_GE(stated, written - 25 * kSecondBytes / 10) << "the header lags more than the refresh period";
    deps_test::Decoded d = deps_test::DecodeFile(E2eToUtf8(path));
    ASSERT_EQ(d.error, "");
    EXPECT_NEAR(double(d.mono.size()) / d.rate, double(stated) / kSecondBytes, 0.05);
}

TEST(RecordingE2e, NothingLoadedHasNothingToRecord) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, Ini(player, 0)));
    ASSERT_TRUE(player.Start());
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Nothing to record");
    EXPECT_TRUE(E2eFilesIn(player.Path(L"rec")).empty());
    EXPECT_EQ(player.Close(), 0);
}

TEST(RecordingE2e, WithoutTheMp3EncoderTheWarningShowsAndAWavRecords) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"untagged.wav"}, Ini(player, 1)));
    ASSERT_TRUE(DeleteFileW(player.Path(L"lib\\bassenc_mp3.dll").c_str()));
    ASSERT_TRUE(player.Start({L"untagged.wav"}));
    const size_t mark = player.Mark();
    ASSERT_TRUE(PostMessageW(player.window, WM_COMMAND, CMD_TOGGLE_RECORDING, 0));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"MP3 encoding failed."));
    EXPECT_EQ(box.text, L"MP3 encoding failed.\nFalling back to WAV format.");
    EXPECT_EQ(box.caption, L"Corvanta");
    // The WAV recording runs while the box waits for its click.
    const std::wstring path = WaitForRecording(player);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(path.size() - 4), L".wav");
    ASSERT_TRUE(E2ePressButton(box.window, IDOK));
    EXPECT_TRUE(player.WaitSpoken(mark, "Recording started"));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
    EXPECT_EQ(deps_test::DecodeFile(E2eToUtf8(path)).error, "");
    EXPECT_EQ(player.Close(), 0);
}

TEST(RecordingE2e, ARecordingEndsWithItsTrackAndTheNextPressStartsAnother) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav", L"t2.wav"}, Ini(player, 0) + "Template=take\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav", L"t2.wav"}));
    const HWND bar = player.StatusBar();
    ASSERT_NE(bar, nullptr);
    constexpr int kStatePart = 2;
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing | REC"))
        << E2eToUtf8(E2eStatusBarText(bar, kStatePart));
    ASSERT_TRUE(E2eWaitFor([&] { return E2eFileSize(player.Path(L"rec\\take.wav")) > 16000; }));
    ASSERT_TRUE(player.Do(CMD_NEXT));
    // The first file was finished when its stream was freed, and the mark
    // went with it.
    EXPECT_EQ(deps_test::DecodeFile(E2eToUtf8(player.Path(L"rec\\take.wav"))).error, "");
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing")) << E2eToUtf8(E2eStatusBarText(bar, kStatePart));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
    // Same name again: numbered, never overwritten.
    EXPECT_TRUE(E2eWaitFor([&] { return E2eFileSize(player.Path(L"rec\\take (2).wav")) > 0; }));
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing | REC"));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing")) << E2eToUtf8(E2eStatusBarText(bar, kStatePart));
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
