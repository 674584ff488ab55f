// The output device switch in process: a made-up list of three devices
// (the third will not start), files through the real open path, and what
// the output mixes for the device the library runs on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "effects/effects.h"
#include "platform/audio/audio_test.h"
#include "playback/audio_startup.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/recording.h"
#include "playback/resume_positions.h"
#include "playback/transport.h"
#include "platform/system/system.h"
#include "settings/settings.h"
#include "tempo/tempo.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/e2e.h"
#include "tests/support/heard.h"

namespace {

// Devices 1 to 3 in the library's numbering: Speakers is the default, and Broken (marked true)
// will not start.
const AudioTestDevice kDevices[] = {
    {"Speakers", BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT, false},
    {"Headphones", BASS_DEVICE_ENABLED, false},
    {"Broken", BASS_DEVICE_ENABLED, true},
};

// The made-up devices, set before the library starts on the default one.
struct TestDevices {
    // Declared before the PlaybackFixture in each test, so the list is set before the library
    // starts and restored only after the fixture is destroyed.
    TestDevices() { AudioTestSetDeviceList(kDevices, 3); }
    ~TestDevices() { AudioTestUseRealDevices(); }
};

// Fills only the tone fields; the silence after the tone keeps its default.
SineWav Sine(double hz, double seconds, DWORD rate, DWORD channels) {
    SineWav wav;
    wav.hz = hz;
    wav.seconds = seconds;
    wav.rate = rate;
    wav.channels = channels;
    return wav;
}

// The first take clears what was gathered so far, so the second returns only the peaks mixed
// during the sleep.
MixedPeaks MixedOver(DWORD ms) {
    MixedPeaks p;
    AudioTestTakeMixedPeaks(&p.left, &p.right);
    Sleep(ms);
    AudioTestTakeMixedPeaks(&p.left, &p.right);
    return p;
}

// Only the left channel is compared with the threshold.
bool Loud(const MixedPeaks& p) { return p.left > 0.05f; }

// Passes HearsWithin 100 ms measurements of the mix, with Loud deciding whether the tone was
// heard.
testing::AssertionResult HearsTone() { return HearsWithin([] { return MixedOver(100); }, "the tone", Loud); }

DWORD StateOfWhatPlays() {
    // With no playback stream this returns stopped, so nothing open reads the same as a stopped
    // stream in the case table.
    return g_Playback.PlaybackStream ? BASS_ChannelIsActive(g_Playback.PlaybackStream) : DWORD(BASS_ACTIVE_STOPPED);
}

// From the call to the first block mixed on the new device (the library
// counts blocks from its start, so a block mixed during the call counts
// as mixed when the call returns).
double SwitchAndMeasureSilenceMs(int device, bool* result) {
    // The performance counter times the switch in milliseconds: ticks elapsed times 1000 over
    // ticks per second.
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    *result = SelectOutputDevice(device);
    for (;;) {
        QueryPerformanceCounter(&now);
        const double ms = 1000.0 * double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        // Gives up after 3000 ms, so a switch that never mixes a block returns a time above 3000
        // instead of looping forever.
        if (AudioTestBlocksMixed() > 0 || ms > 3000) return ms;
        // Yields the rest of the time slice so the mixing threads can run while this loop polls.
        Sleep(0);
    }
}

enum class Before { Playing, Paused, Stopped, NothingOpen };

// The title and status bar of a real window take their time to refresh
// (the screen reader hears of the change); an entry started before them
// would be heard meanwhile.
int s_Refreshes = 0;
// Counts the calls and takes 60 ms, like a real window's title and status bar refresh.
void SlowRefresh() {
    ++s_Refreshes;
    Sleep(60);
}

TEST(DeviceSwitch, KeepsPositionAndStateOrFallsBackToTheDefault) {
    struct Case {
        const char* what;
        Before before;
        bool loudStartOnly;  // a tone for 2 s, then silence
        int device;
        bool result;
        DWORD libraryDevice;
        const wchar_t* deviceName;
        // The state the open stream should have after the switch.
        DWORD state;  // BASS_ACTIVE_STOPPED: nothing open afterwards
        double position;
    } cases[] = {
        {"playing at 12 s", Before::Playing, false, 2, true, 2, L"Headphones", BASS_ACTIVE_PLAYING, 12.0},
        {"paused at 12 s", Before::Paused, true, 2, true, 2, L"Headphones", BASS_ACTIVE_PAUSED, 12.0},
        {"stopped at 0", Before::Stopped, false, 2, true, 2, L"Headphones", BASS_ACTIVE_PAUSED, 0.0},
        {"nothing open", Before::NothingOpen, false, 2, true, 2, L"Headphones", BASS_ACTIVE_STOPPED, 0.0},
        {"a device that will not start", Before::Playing, false, 3, false, 1, L"", BASS_ACTIVE_STOPPED, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh devices and a fresh fixture for each case, so each case starts with the library on
        // device 1.
        TestDevices devices;
        PlaybackFixture playback;
        ASSERT_TRUE(playback.ok());
        ASSERT_EQ(BASS_GetDevice(), 1u);
        // The slow refresh shows whether the refresh runs while the reopened entry could already
        // be heard.
        SetTrackDisplayHooks({SlowRefresh, nullptr});
        // Set to another name, so the check below shows that the switch wrote the new device's
        // name, or cleared it on failure.
        g_Settings.DeviceName = L"Speakers";
        SineWav tone = Sine(440.0, 30.0, 22050, 2);
        if (c.loudStartOnly) {
            // 2 s of tone, then 28 s of silence, so at 12 s only a stale block from the start
            // could sound.
            tone.seconds = 2.0;
            tone.silenceSeconds = 28.0;
        }
        const std::wstring file = WriteSineWav(L"switch.wav", tone);
        g_Playlist.entries = {file};
        g_Playlist.currentIndex = 0;
        if (c.before != Before::NothingOpen) {
            PlayTrack(0);
            ASSERT_TRUE(g_Playback.OpenedForCurrentEntry);
            // The tone must be heard before the seek, so the later checks compare with a stream
            // that did play.
            ASSERT_TRUE(HearsTone());
            SeekTo(12.0);
            if (c.before == Before::Paused) PausePlayback();
            if (c.before == Before::Stopped) StopPlayback();
        }

        MixedPeaks p;
        // Clears the peaks gathered so far; the paused case reads them after its wait.
        AudioTestTakeMixedPeaks(&p.left, &p.right);  // what follows is measured from here
        s_Refreshes = 0;
        const bool result = SelectOutputDevice(c.device);
        EXPECT_GT(s_Refreshes, 0) << "the title and status bar follow, a failed switch's too";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(BASS_GetDevice(), c.libraryDevice);
        // The index follows the requested device only when the switch succeeded; a failed switch
        // leaves -1.
        EXPECT_EQ(g_Playback.OutputDeviceIndex, c.result ? c.device : -1);
        EXPECT_EQ(g_Settings.DeviceName, c.deviceName);
        EXPECT_EQ(StateOfWhatPlays(), c.state);
        // Unhooked before the continue below, so no later case or test runs with the slow refresh.
        SetTrackDisplayHooks({});
        if (c.state == BASS_ACTIVE_STOPPED) {
            EXPECT_EQ(g_Playback.PlaybackStream, 0u) << "nothing is opened again";
            continue;
        }
        EXPECT_TRUE(g_Playback.OpenedForCurrentEntry);
        EXPECT_NEAR(GetPositionSeconds(), c.position, 0.3);
        if (c.state == BASS_ACTIVE_PLAYING) {
            EXPECT_TRUE(HearsTone());
        } else {
            if (c.loudStartOnly) {
                // Not a block of the track's loud start reaches the device.
                Sleep(300);
                AudioTestTakeMixedPeaks(&p.left, &p.right);
                // Any block of the 2 s loud start mixed since the peaks were cleared would raise
                // this peak.
                EXPECT_LT(p.left, kSilentPeak);
            }
            EXPECT_NEAR(GetPositionSeconds(), c.position, 0.3) << "a paused entry stays where it was";
        }
    }
}

// operator[] gives 0.0 for a path never stored.
std::map<std::wstring, double> s_StoredPositions;

TEST(DeviceSwitch, AStreamBesideThePlaylistGivesWayToTheCurrentEntryAtItsRememberedPosition) {
    TestDevices devices;
    PlaybackFixture playback;
    ASSERT_TRUE(playback.ok());
    s_StoredPositions.clear();
    SetPositionStore({[](const std::wstring& path) { return s_StoredPositions[path]; },
                      [](const std::wstring& path, double seconds) { s_StoredPositions[path] = seconds; }});
    g_Settings.RememberPosMinutes = 1;
    const std::wstring entry = WriteSineWav(L"beside-entry.wav", Sine(330.0, 70.0, 8000, 1));
    g_Playlist.entries = {entry};
    // No entry is current yet; PlayTrack(0) makes entry 0 current.
    g_Playlist.currentIndex = -1;
    PlayTrack(0);
    ASSERT_EQ(g_Playlist.currentIndex, 0);

    // The YouTube dialog's way: a URL opened beside the playlist.
    const std::string wav = ReadFileBytes(WriteSineWav(L"beside-served.wav", Sine(550.0, 90.0, 8000, 1)));
    // Answers every request with the whole WAV and a Content-Length header.
    LocalServer server([&](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + std::to_string(wav.size()) +
                            "\r\n\r\n" + wav);
    });
    ASSERT_TRUE(OpenAndPlayUrl(L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/video"));
    // The URL stream does not count as the current entry.
    ASSERT_FALSE(g_Playback.OpenedForCurrentEntry);
    ASSERT_TRUE(E2eWaitFor([] { return GetPositionSeconds() > 2.0; }, 10000));
    // Stored while the URL stream plays, so the reopened entry must take 30 s from the store, not
    // the stream's own position.
    s_StoredPositions[entry] = 30.0;

    EXPECT_TRUE(SelectOutputDevice(2));
    EXPECT_TRUE(g_Playback.OpenedForCurrentEntry);
    EXPECT_EQ(StateOfWhatPlays(), DWORD(BASS_ACTIVE_PLAYING));
    EXPECT_NEAR(GetPositionSeconds(), 30.0, 0.3) << "the entry's own position, not the stream's";
    // Still 30 s after the switch, so the URL stream stored no position under the entry.
    EXPECT_NEAR(s_StoredPositions[entry], 30.0, 0.001) << "the stream stored nothing under the entry";
    SetPositionStore({});
}

// A station that waits for data is playing to the user: on the new device
// it connects again and plays live, not paused.
TEST(DeviceSwitch, AStationWaitingForDataReconnectsAndPlays) {
    TestDevices devices;
    PlaybackFixture playback;
    ASSERT_TRUE(playback.ok());
    // Four seconds of a 128 kbps MP3, then nothing until the test ends.
    const std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));
    // The fixture's bytes are repeated until exactly 16 × 4096 = 65,536 bytes; at 128 kbps (16,000
    // bytes a second) that is about 4.1 s of sound.
    std::string sent;
    while (sent.size() < 16 * 4096) sent += mp3.substr(0, 16 * 4096 - sent.size());
    // The ICY header and the bytes go out, then the connection stays open without data until the
    // server stops. The station stalls instead of ending.
    LocalServer server([&](LocalServer& s, SOCKET client, const std::string&) {
        if (!SendAll(client, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + sent)) return;
        while (!s.Stopping()) Sleep(20);
    });
    g_Playlist.entries = {L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/live"};
    PlayTrack(0);
    ASSERT_NE(g_Playback.PlaybackStream, 0u);
    // Waits up to 15 s for the stream to run out of data while still connected.
    ASSERT_TRUE(E2eWaitFor([] { return StateOfWhatPlays() == DWORD(BASS_ACTIVE_STALLED); }, 15000))
        << "the station never ran dry: state " << StateOfWhatPlays() << ", at " << GetPositionSeconds() << " s";

    EXPECT_TRUE(SelectOutputDevice(2));
    EXPECT_TRUE(g_Playback.OpenedForCurrentEntry);
    // One request from the first open and one from reopening on device 2.
    EXPECT_EQ(server.Requests().size(), 2u) << "connected again";
    ASSERT_NE(g_Playback.PlaybackStream, 0u);
    EXPECT_TRUE(IsPlaying(g_Playback.PlaybackStream)) << "state " << StateOfWhatPlays();
}

TEST(DeviceSwitch, ARecordingGoesOnInANewFile) {
    TestDevices devices;
    PlaybackFixture playback;
    ASSERT_TRUE(playback.ok());
    const std::filesystem::path folder = ScratchPath(L"switch-recordings");
    std::filesystem::create_directories(folder);
    g_Settings.RecordingPath = folder.wstring();
    g_Settings.RecordingFormat = 0;
    // With the template take, the first file is take.wav and the file started after the switch is
    // take (2).wav.
    g_Settings.RecordingTemplate = L"take";
    g_Playlist.entries = {WriteSineWav(L"recorded.wav", Sine(440.0, 30.0, 22050, 2))};
    PlayTrack(0);
    ToggleRecording();
    ASSERT_TRUE(g_Playback.RecordingActive);
    Sleep(300);

    EXPECT_TRUE(SelectOutputDevice(2));
    EXPECT_TRUE(g_Playback.RecordingActive);
    Sleep(300);
    StopRecording();

    const std::filesystem::path first = folder / L"take.wav", second = folder / L"take (2).wav";
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(std::filesystem::exists(second));
    for (const std::filesystem::path& file : {first, second}) {
        // Finished: the RIFF size counts the whole file, and sound was written.
        const std::string bytes = ReadFileBytes(file.wstring());
        // More than the 44-byte WAV header plus 4410 bytes of data.
        ASSERT_GT(bytes.size(), 44u + 4410u) << file.string();
        // Reads the little-endian size at bytes 4 to 7. The top byte is widened to 32 bits before
        // its 24-bit shift, so the shift does not overflow an int.
        const uint32_t riffSize = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 |
                                  uint32_t(uint8_t(bytes[7])) << 24;
        // A finished RIFF file stores its length minus the 8 bytes of the tag and of this field.
        EXPECT_EQ(riffSize, bytes.size() - 8) << file.string();
    }
}

TEST(DeviceSwitch, EveryEngineSurvivesTwentySwitchesAndPlaysAFlacWithItsEffectsAfterwards) {
    const std::wstring flac = E2eBuildDir() + L"\\tests\\fixtures\\e2e\\tagged.flac";
    for (int algorithm : {TempoAlgorithmSoundTouch, TempoAlgorithmRubberBandFaster, TempoAlgorithmRubberBandFiner,
                          TempoAlgorithmSpeedy}) {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm));
        TestDevices devices;
        PlaybackFixture playback;
        ASSERT_TRUE(playback.ok());
        // Needed to open tagged.flac, the second entry.
        ASSERT_NE(LoadTestPlugin(L"bassflac.dll"), 0u);
        // Hooks that put the effect chain on each new stream, so the echo must follow every
        // reopen.
        SetStreamEffectHooks({ApplyEffectChain, RemoveAllEffects});
        SetEffectEnabled(EffectEcho, true);
        g_Settings.TempoAlgorithm = algorithm;
        g_Playlist.entries = {WriteSineWav(L"engine.wav", Sine(440.0, 60.0, 44100, 2)), flac};
        PlayTrack(0);
        ASSERT_EQ(StateOfWhatPlays(), DWORD(BASS_ACTIVE_PLAYING));
        for (int i = 0; i < 20; ++i) {
            // The first switch goes from device 1 to 2, and the switches then alternate 2, 1, 2
            // for twenty in all.
            ASSERT_TRUE(SelectOutputDevice(i % 2 == 0 ? 2 : 1)) << "switch " << i;
            ASSERT_EQ(StateOfWhatPlays(), DWORD(BASS_ACTIVE_PLAYING)) << "switch " << i;
            Sleep(10);
        }
        // The tempo processor still uses the chosen algorithm after twenty reopens.
        EXPECT_EQ(GetTempoProcessor()->GetAlgorithm(), algorithm);

        PlayTrack(1);
        EXPECT_EQ(g_Playlist.currentIndex, 1);
        EXPECT_EQ(StateOfWhatPlays(), DWORD(BASS_ACTIVE_PLAYING));
        EXPECT_TRUE(HearsTone());
        BASS_BFX_ECHO4 echo{};
        // Getting the echo's parameters succeeds only if the stored handle is an effect on a live
        // stream.
        EXPECT_TRUE(BASS_FXGetParameters(g_EffectState.EffectFxHandles[FxEcho], &echo))
            << "the echo sits on the stream that plays";

        SetEffectEnabled(EffectEcho, false);
        RemoveAllEffects();
        // Hooks and effects are removed, so the next algorithm starts with none.
        SetStreamEffectHooks({});
    }
}

// The machine's own null sink: from the default device to its number.
TEST(DeviceSwitch, OnTheNullSinkFromTheDefaultDeviceToItsNumber) {
    // Runs on the machine's real devices, with no made-up list.
    PlaybackFixture playback;
    ASSERT_TRUE(playback.ok());
    int nullDevice = -1;
    BASS_DEVICEINFO info;
    // Searches from device 1 for an enabled device whose name contains Null. When it is found the
    // loop stops before asking again, so info still describes that device.
    for (DWORD i = 1; nullDevice < 0 && BASS_GetDeviceInfo(i, &info); ++i)
        if (info.name && std::strstr(info.name, "Null") && (info.flags & BASS_DEVICE_ENABLED)) nullDevice = int(i);
    ASSERT_GT(nullDevice, 0) << "no null sink";
    const std::wstring nullName = AnsiToWide(info.name);
    // The library restarts on -1, the system default, and the index says no device was chosen. The
    // switch therefore starts from the default.
    BASS_Free();
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    g_Playback.OutputDeviceIndex = -1;
    g_Playlist.entries = {WriteSineWav(L"null-sink.wav", Sine(440.0, 30.0, 44100, 2))};
    PlayTrack(0);
    ASSERT_TRUE(HearsTone());
    SeekTo(8.0);

    bool result = false;
    const double silenceMs = SwitchAndMeasureSilenceMs(nullDevice, &result);
    // Printed so the gap shows in the test output whether or not the test passes.
    std::printf("[ silence ] a switch on the null sink left %.1f ms without sound\n", silenceMs);
    EXPECT_TRUE(result);
    EXPECT_EQ(BASS_GetDevice(), DWORD(nullDevice));
    // The saved name is the sink's ANSI name converted to wide characters.
    EXPECT_EQ(g_Settings.DeviceName, nullName);
    EXPECT_NEAR(GetPositionSeconds(), 8.0, 0.3);
    EXPECT_TRUE(HearsTone());
}

}  // namespace
