// Opening local files: the tempo processor builds the playback stream, the
// rate plays as the stream's frequency, a failing engine falls back to
// SoundTouch once, the end of a stream posts the next-track command, and
// the error box names the file and the reason.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/shell.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/playlist.h"
#include "tempo/tempo.h"
#include "tests/tempo/null_processor.h"
#include "tempo/tempo_testing.h"
#include "playback/transport.h"
#include "tests/playback/open_test_support.h"

namespace {

// Writes a sine WAV of the given length and sample rate through WriteSineWav and returns its path.
// The defaults, 3 s at 22050 Hz, are the numbers the tests below compare against SourceSampleRate
// and the processor's length.
std::wstring ShortWav(const std::wstring& name, double seconds = 3.0, DWORD rate = 22050) {
    SineWav wav;
    wav.seconds = seconds;
    wav.rate = rate;
    return WriteSineWav(name, wav);
}

// Each test starts from the clean state of PlaybackFixture. SetUp zeroes NullTempoProcessor::made
// so a test counts only the processors it made itself. TearDown sets both engine factories back to
// nullptr, so a null processor one test installs does not reach the next.
class OpenFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test at once when the null-output audio session could not
        // start.
        ASSERT_TRUE(playback.ok());
        NullTempoProcessor::made = 0;
    }
    void TearDown() override {
        SetTempoEngineForTesting(TempoAlgorithmSoundTouch, nullptr);
        SetTempoEngineForTesting(TempoAlgorithmRubberBandFiner, nullptr);
    }
    PlaybackFixture playback;
};

// Tempo 20 and pitch -2 set before the open must show up as attributes of the stream that plays.
// The handles and the sync show the state one successful open leaves behind.
TEST_F(OpenFileTest, AFilePlaysThroughATempoStreamThatOwnsItsSource) {
    g_Settings.Tempo = 20.0f;
    g_Settings.Pitch = -2.0f;
    ASSERT_TRUE(OpenAndPlay(ShortWav(L"plays.wav")));
    EXPECT_NE(g_Playback.PlaybackStream, 0u);
    // Zero once the open is done: the tempo stream owns the source, so it is not kept as a second
    // handle to free.
    EXPECT_EQ(g_Playback.SourceStream, 0u);
    EXPECT_FALSE(g_Playback.StreamLoading);
    EXPECT_EQ(g_Playback.SourceSampleRate, 22050.0f);
    EXPECT_NE(g_Playback.EndSync, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(g_Playback.PlaybackStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    TempoProcessor* processor = GetTempoProcessor();
    ASSERT_TRUE(processor && processor->IsReady());
    EXPECT_EQ(processor->GetAlgorithm(), TempoAlgorithmSoundTouch);
    float tempo = 0, pitch = 0;
    BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_TEMPO, &tempo);
    BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_TEMPO_PITCH, &pitch);
    EXPECT_EQ(tempo, 20.0f);
    EXPECT_EQ(pitch, -2.0f);
    // The 3-second file's duration, read through the processor, within 1 ms.
    EXPECT_NEAR(processor->GetLength(), 3.0, 0.001);

    // The next open frees both streams of this one.
    HSTREAM first = g_Playback.PlaybackStream;
    ASSERT_TRUE(OpenAndPlay(ShortWav(L"plays2.wav")));
    BASS_CHANNELINFO info;
    // BASS_ChannelGetInfo fails on a freed handle, so false here proves the first open's stream
    // was released.
    EXPECT_FALSE(BASS_ChannelGetInfo(first, &info));
    EXPECT_NE(g_Playback.PlaybackStream, first);
}

// A rate of 1.5 is played by raising the stream's frequency: 1.5 × 22050 = 33075 Hz. The processor
// and BASS_ATTRIB_TEMPO_FREQ stay at the file's own 22050 Hz.
TEST_F(OpenFileTest, TheRatePlaysAsTheStreamFrequency) {
    g_Settings.Rate = 1.5f;
    ASSERT_TRUE(OpenAndPlay(ShortWav(L"rate.wav")));
    float freq = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_FREQ, &freq));
    EXPECT_EQ(freq, 1.5f * 22050.0f);
    // The processor keeps its own rate at 1.
    EXPECT_EQ(GetTempoProcessor()->GetRate(), 1.0f);
    float tempoFreq = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_TEMPO_FREQ, &tempoFreq));
    EXPECT_EQ(tempoFreq, 22050.0f);
}

// The chosen engine's factory makes a null processor. The open still succeeds on SoundTouch and no
// error box appears. The count of 1 shows the failing engine was tried only once before the
// fallback.
TEST_F(OpenFileTest, AFailingEngineFallsBackToSoundTouchOnce) {
    SetTempoEngineForTesting(TempoAlgorithmRubberBandFiner, MakeNullTempoProcessor);
    g_Settings.TempoAlgorithm = TempoAlgorithmRubberBandFiner;
    std::wstring text = RunAndReadErrorBox([&] { EXPECT_TRUE(OpenAndPlay(ShortWav(L"fallback.wav"))); });
    EXPECT_EQ(text, L"");  // nothing tells the user
    // One null processor: the chosen engine's attempt. The SoundTouch fallback used the real
    // engine.
    EXPECT_EQ(NullTempoProcessor::made, 1);
    EXPECT_EQ(GetTempoProcessor()->GetAlgorithm(), TempoAlgorithmSoundTouch);
    EXPECT_NE(g_Playback.PlaybackStream, 0u);
    EXPECT_EQ(g_Playback.SourceStream, 0u);
}

// With both factories making null processors, there is one attempt per engine and then the open
// fails. The box names the reason, and no handle or loading flag is left set.
TEST_F(OpenFileTest, WhenEveryEngineFailsTheBoxSaysSoAndNothingIsLeftOpen) {
    SetTempoEngineForTesting(TempoAlgorithmSoundTouch, MakeNullTempoProcessor);
    SetTempoEngineForTesting(TempoAlgorithmRubberBandFiner, MakeNullTempoProcessor);
    g_Settings.TempoAlgorithm = TempoAlgorithmRubberBandFiner;
    bool played = true;
    std::wstring text = RunAndReadErrorBox([&] { played = OpenAndPlay(ShortWav(L"noengine.wav")); });
    EXPECT_FALSE(played);
    EXPECT_EQ(text, L"Failed to create tempo stream.");
    // Two: the chosen engine and then the SoundTouch fallback, each once.
    EXPECT_EQ(NullTempoProcessor::made, 2);
    EXPECT_EQ(g_Playback.PlaybackStream, 0u);
    EXPECT_EQ(g_Playback.SourceStream, 0u);
    EXPECT_FALSE(g_Playback.StreamLoading);
}

// A 0.3 s file ends quickly and posts CMD_NEXT with the ended stream's handle in lParam. A later
// open makes that lParam stale, while lParam 0 (a key or menu) is never stale.
TEST_F(OpenFileTest, TheEndPostsNextWithTheStreamAndALaterOpenMakesItStale) {
    ASSERT_TRUE(OpenAndPlay(ShortWav(L"short.wav", 0.3)));
    HSTREAM ended = g_Playback.PlaybackStream;
    MSG next{};
    // WaitFor pumps this thread's messages for up to 10 s. The predicate copies each message it
    // sees into next, so the matching one is kept.
    ASSERT_TRUE(playback.window().WaitFor(
        [&](const MSG& m) {
            next = m;
            return m.message == WM_COMMAND && LOWORD(m.wParam) == CMD_NEXT;
        },
        10000));
    // lParam carries the handle of the stream that ended, compared as a DWORD.
    EXPECT_EQ(static_cast<DWORD>(next.lParam), ended);
    EXPECT_FALSE(IsStaleEndOfStream(next.lParam));

    // The user opens another entry before the message is handled.
    ASSERT_TRUE(OpenAndPlay(ShortWav(L"chosen.wav")));
    EXPECT_TRUE(IsStaleEndOfStream(next.lParam));
    // A key or menu command is never stale.
    EXPECT_FALSE(IsStaleEndOfStream(0));
}

// Three entries, the first only 0.3 s long. Its end posts CMD_NEXT. The user then plays entry 1
// before the window handles that message, so the late message must not move on to entry 2.
TEST_F(OpenFileTest, AStaleEndOfStreamDoesNotSkipTheEntryTheUserChose) {
    g_Playlist.entries = {ShortWav(L"first.wav", 0.3), ShortWav(L"second.wav"), ShortWav(L"third.wav")};
    PlayTrack(0);
    ASSERT_EQ(g_Playlist.currentIndex, 0);
    MSG ended{};
    ASSERT_TRUE(playback.window().WaitFor(
        [&](const MSG& m) {
            ended = m;
            return m.message == WM_COMMAND && LOWORD(m.wParam) == CMD_NEXT;
        },
        10000));

    // Before the window handles it, the user picks the second entry.
    PlayTrack(1);
    ASSERT_EQ(g_Playlist.currentIndex, 1);
    // Passing the queued message straight to MainWndProc stands for the window handling it late.
    MainWndProc(playback.window().handle(), WM_COMMAND, ended.wParam, ended.lParam);
    EXPECT_EQ(g_Playlist.currentIndex, 1);

    // The end of the entry that plays now still moves on, and so does the key.
    MainWndProc(playback.window().handle(), WM_COMMAND, CMD_NEXT, static_cast<LPARAM>(g_Playback.PlaybackStream));
    EXPECT_EQ(g_Playlist.currentIndex, 2);
    PlayTrack(0);
    // lParam 0 acts like a key press: from entry 0 it moves to 1.
    MainWndProc(playback.window().handle(), WM_COMMAND, CMD_NEXT, 0);
    EXPECT_EQ(g_Playlist.currentIndex, 1);
}

// With exists false, the path is only computed and never written, so the open meets a missing
// file. bytes is then ignored.
struct FileErrorCase {
    const wchar_t* name;
    std::string bytes;  // the file's content; none: the file does not exist
    bool exists;
    const wchar_t* text;
};

// For each case the open fails, and the box reads "Cannot play file:", the file name and then the
// reason, separated by blank lines. No stream or loading flag is left behind.
TEST_F(OpenFileTest, AnUnplayableFileShowsItsNameAndTheReason) {
    const FileErrorCase cases[] = {
        {L"missing.mp3", "", false, L"Cannot play file:\nmissing.mp3\n\nCould not open the file."},
        {L"notes.mp3", std::string(2000, 'x') + "\nplain text, not audio\n", true,
         L"Cannot play file:\nnotes.mp3\n\nUnsupported file format."},
        {L"clip.xyz", std::string("\x13\x37\xC0\xDE", 4) + std::string(4000, '\x5A'), true,
         L"Cannot play file:\nclip.xyz\n\nUnsupported file format."},
        // MIDI files wait for the MIDI renderer.
        {L"tune.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xFF\x2F\0", 26), true,
         L"Cannot play file:\ntune.mid\n\nUnsupported file format."},
    };
    for (const FileErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ScratchPath gives the location without creating the file; WriteScratchFile writes bytes
        // there first.
        std::wstring path = c.exists ? WriteScratchFile(c.name, c.bytes) : ScratchPath(c.name);
        bool played = true;
        // The box is read and dismissed on another thread while OpenAndPlay runs on this one.
        std::wstring text = RunAndReadErrorBox([&] { played = OpenAndPlay(path); });
        EXPECT_FALSE(played);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(g_Playback.SourceStream, 0u);
        EXPECT_EQ(g_Playback.PlaybackStream, 0u);
        EXPECT_FALSE(g_Playback.StreamLoading);
    }
}

// With sinc interpolation on, a MIDI file whose track length runs past its end still reports the
// format error, the same as a well-formed one.
TEST_F(OpenFileTest, ABrokenMidiFileWithSincInterpolationGivesTheFormatErrorToo) {
    g_Settings.SincInterp = true;
    // Its one track claims more bytes than the file holds.
    std::wstring path =
        WriteScratchFile(L"TUNE.MID", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x40\0\xFF\x2F\0", 26));
    std::wstring text = RunAndReadErrorBox([&] { EXPECT_FALSE(OpenAndPlay(path)); });
    EXPECT_EQ(text, L"Cannot play file:\nTUNE.MID\n\nUnsupported file format.");
}

// With two or more playlist entries, a failed open returns false but shows no box.
TEST_F(OpenFileTest, WithTwoOrMoreEntriesAFailureIsSilent) {
    g_Playlist.entries = {L"a", L"b"};
    bool played = true;
    std::wstring text = RunAndReadErrorBox([&] { played = OpenAndPlay(ScratchPath(L"absent.wav")); });
    EXPECT_FALSE(played);
    EXPECT_EQ(text, L"");
}

}  // namespace
