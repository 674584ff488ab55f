// Recording in the real program: R while playing and R again leave a file
// in the recording folder that decodes, in each format; the fallback to WAV
// when an encoder DLL is missing; a recording that ended with its track;
// the status bar's "REC" mark while one runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/commands.h"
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
