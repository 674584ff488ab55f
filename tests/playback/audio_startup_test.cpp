// Audio start-up over a made-up device list: the saved device by its name,
// the fallbacks to the default device, the configuration it sets, and the
// plug-ins loaded from the program's folder with their report. CTest runs
// every test in a process of its own, so each starts with nothing loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_test.h"
#include "playback/audio_startup.h"
#include "playback/playback_state.h"
#include "settings/settings.h"
#include "tests/support/e2e.h"

namespace {

// Stream callback that fills each requested buffer with zeros and returns the whole requested
// length, so the stream keeps producing data. It gives the shutdown test two streams whose sound
// does not matter.
DWORD CALLBACK Silence(HSTREAM, void* buffer, DWORD length, void*) {
    ZeroMemory(buffer, length);
    return length;
}

// "Café" in the ANSI code page, as a device driver would name it.
std::string AnsiName(const std::wstring& wide) {
    // The zeroed buffer has room for 64 bytes, and passing -1 as the length converts the
    // terminating null as well, so the returned string ends where the converted name ends.
    char buffer[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

class AudioStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        // The device list keeps only cafe_.c_str(), so cafe_ is a fixture member set before
        // devices_ and lives as long as the list does.
        cafe_ = AnsiName(L"Caf\u00e9");
        // Device numbers are list positions plus one: Speakers 1 (the default), Headphones 2, a
        // second Speakers 3, Unplugged 4 (not enabled), Broken 5 (marked true, the device that
        // will not start) and Café 6.
        devices_ = {
            {"Speakers", BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT, false},
            {"Headphones", BASS_DEVICE_ENABLED, false},
            {"Speakers", BASS_DEVICE_ENABLED, false},
            {"Unplugged", 0, false},
            {"Broken", BASS_DEVICE_ENABLED, true},
            {cafe_.c_str(), BASS_DEVICE_ENABLED, false},
        };
        // Installed before any test calls InitAudio, so start-up sees only these six devices.
        AudioTestSetDeviceList(devices_.data(), int(devices_.size()));
        // Both globals go back to their defaults, so a device name or stream left by an earlier
        // fixture cannot change the result.
        g_Settings = AppSettings();
        g_Playback = PlaybackState();
    }
    void TearDown() override {
        // Frees the library and the test's streams first, then puts the real device list back for
        // later code in the same process.
        ShutdownAudio();
        AudioTestUseRealDevices();
    }

    std::string cafe_;
    std::vector<AudioTestDevice> devices_;
};

TEST_F(AudioStartup, DeviceFoundByItsWholeNameAmongEnabledDevices) {
    struct Case {
        std::wstring name;
        int device;
    } cases[] = {
        {L"", -1},          {L"Speakers", 1},                      // two of that name: the lower index
        {L"Headphones", 2}, {L"Caf\u00e9", 6}, {L"speakers", -1},  // case matters
        {L"Speaker", -1},                                          // the whole name
        {L"Unplugged", -1},                                        // not enabled
        {L"Nowhere", -1},
    };
    // The wide name is converted for the failure message, so a failing case such as Café shows
    // which name it was.
    for (const Case& c : cases) EXPECT_EQ(FindOutputDeviceByName(c.name), c.device) << E2eToUtf8(c.name);
}

TEST_F(AudioStartup, StartsOnTheSavedDeviceWithTheSettingsConfiguration) {
    g_Settings.DeviceName = L"Headphones";
    g_Settings.BufferSize = 350;
    g_Settings.UpdatePeriod = 20;
    g_Settings.MaxVoices = 64;
    // With Headphones saved, start-up picks device 2 from the list, runs the library there and
    // keeps the saved name unchanged.
    ASSERT_TRUE(InitAudio(nullptr));
    EXPECT_EQ(g_Playback.OutputDeviceIndex, 2);
    EXPECT_EQ(BASS_GetDevice(), 2u);
    EXPECT_EQ(g_Settings.DeviceName, L"Headphones");

    struct Config {
        DWORD option, value;
    } configs[] = {
        {BASS_CONFIG_BUFFER, 350},     {BASS_CONFIG_UPDATEPERIOD, 20},   {BASS_CONFIG_CURVE_VOL, 1},
        {BASS_CONFIG_MIDI_VOICES, 64}, {BASS_CONFIG_NET_TIMEOUT, 30000}, {BASS_CONFIG_NET_BUFFER, 10000},
        {BASS_CONFIG_NET_PREBUF, 50},
    };
    // The buffer, update period and voice values mirror the three settings set above; the other
    // options are checked against fixed values. The option number in the message shows which one
    // differed.
    for (const Config& c : configs) EXPECT_EQ(BASS_GetConfig(c.option), c.value) << "option " << c.option;
}

TEST_F(AudioStartup, EveryUpdatePeriodTheSettingsAcceptReachesTheLibraryUncut) {
    for (int period : {5, 100, 200, 500}) {
        g_Settings.UpdatePeriod = period;
        // Each period needs a fresh start, so the loop shuts the library down before the next
        // InitAudio.
        ASSERT_TRUE(InitAudio(nullptr));
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), DWORD(period));
        ShutdownAudio();
    }
}

TEST_F(AudioStartup, MissingDeviceStartsTheDefaultAndKeepsTheSavedName) {
    g_Settings.DeviceName = L"Unplugged";
    ASSERT_TRUE(InitAudio(nullptr));
    // Unplugged lacks the enabled flag, so the search gives -1 and start-up runs on device 1, the
    // default. The saved name is kept, so the choice can apply again on a later start.
    EXPECT_EQ(g_Playback.OutputDeviceIndex, -1);
    EXPECT_EQ(BASS_GetDevice(), 1u);  // the list's default device
    EXPECT_EQ(g_Settings.DeviceName, L"Unplugged");
}

TEST_F(AudioStartup, DeviceThatWillNotStartGivesWayToTheDefaultAndIsForgotten) {
    g_Settings.DeviceName = L"Broken";
    ASSERT_TRUE(InitAudio(nullptr));
    // Broken is found as device 5 but fails to start. Start-up falls back to device 1, and the
    // saved name is cleared.
    EXPECT_EQ(g_Playback.OutputDeviceIndex, -1);
    EXPECT_EQ(BASS_GetDevice(), 1u);
    EXPECT_EQ(g_Settings.DeviceName, L"");
}

TEST_F(AudioStartup, ShutdownFreesBothStreamsAndTheLibrary) {
    ASSERT_TRUE(InitAudio(nullptr));
    // One decode-only stream and one played stream, standing in for the source and the playback
    // streams that ShutdownAudio must free.
    g_Playback.SourceStream = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, Silence, nullptr);
    g_Playback.PlaybackStream = BASS_StreamCreate(44100, 2, 0, Silence, nullptr);
    ASSERT_NE(g_Playback.SourceStream, 0u);
    ASSERT_NE(g_Playback.PlaybackStream, 0u);
    // Handles are copied first because ShutdownAudio zeroes the fields; the copies then show the
    // channels no longer exist.
    DWORD source = g_Playback.SourceStream, playback = g_Playback.PlaybackStream;
    ShutdownAudio();
    EXPECT_EQ(g_Playback.SourceStream, 0u);
    EXPECT_EQ(g_Playback.PlaybackStream, 0u);
    BASS_CHANNELINFO info;
    EXPECT_FALSE(BASS_ChannelGetInfo(source, &info));
    EXPECT_FALSE(BASS_ChannelGetInfo(playback, &info));
    // With no device running, the library reports its current device as -1.
    EXPECT_EQ(BASS_GetDevice(), DWORD(-1));
}

// ---- Plug-ins from the program's folder --------------------------------------

const wchar_t* const kBuiltPlugins[] = {L"bassflac.dll", L"bassopus.dll", L"basswma.dll",
                                        L"basswv.dll",   L"bassape.dll",  L"bassalac.dll",
                                        L"bassdsd.dll",  L"basshls.dll",  L"bass_aac.dll"};

TEST(PluginLoading, FromLibOrBesideTheProgramWithTheReport) {
    // Not a fixture test, so it resets the playback state itself.
    g_Playback = PlaybackState();
    E2eSandbox box;
    ASSERT_TRUE(box.Ok());
    // Every built plug-in in lib\ but the FLAC one, which lies only beside
    // the program.
    ASSERT_TRUE(box.MakeFolder(L"lib"));
    for (const wchar_t* name : kBuiltPlugins) {
        // bassflac.dll goes to the sandbox root and every other plug-in goes under lib\, so one
        // load must search both places.
        std::wstring target = std::wstring(name) == L"bassflac.dll" ? name : std::wstring(L"lib\\") + name;
        ASSERT_TRUE(box.CopyIn(E2eJoinPath(E2eProgramLibDir(), name), target)) << E2eToUtf8(name);
    }
    // The folder is passed with a trailing separator.
    LoadPluginsFromFolder(box.Dir() + L"\\");
    // Names keep the order of the program's plug-in list. bassmidi, basscd and bassmix were never
    // copied, so they fail and are listed after the loaded ones.
    EXPECT_EQ(BuildPluginReport(),
              L"Loaded: bassflac.dll, bassopus.dll, basswma.dll, basswv.dll, bassape.dll, bassalac.dll, "
              L"bassdsd.dll, basshls.dll, bass_aac.dll\n"
              L"Failed: bassmidi.dll, basscd.dll, bassmix.dll");
    // Handle 0 frees every loaded plug-in, leaving nothing loaded.
    BASS_PluginFree(0);
}

TEST(PluginLoading, NothingThereFailsEveryPluginSilently) {
    g_Playback = PlaybackState();
    E2eSandbox box;
    ASSERT_TRUE(box.Ok());
    LoadPluginsFromFolder(box.Dir() + L"\\");
    EXPECT_TRUE(g_Playback.LoadedPlugins.empty());
    ASSERT_EQ(g_Playback.FailedPlugins.size(), size_t(PluginFileCount));
    for (int i = 0; i < PluginFileCount; ++i) EXPECT_EQ(g_Playback.FailedPlugins[i], PluginFileNames[i]);
    // rfind at position 0 tests only that the report starts with this text.
    EXPECT_EQ(BuildPluginReport().rfind(L"Loaded: (none)\nFailed: bassflac.dll, bassopus.dll, ", 0), 0u);
}

TEST(PluginReport, EveryPluginLoadedOrNoneTried) {
    g_Playback = PlaybackState();
    // Empty loaded and failed lists each print as (none).
    EXPECT_EQ(BuildPluginReport(), L"Loaded: (none)\nFailed: (none)");
    g_Playback.LoadedPlugins.assign(PluginFileNames, PluginFileNames + PluginFileCount);
    EXPECT_EQ(BuildPluginReport(),
              L"Loaded: bassflac.dll, bassopus.dll, basswma.dll, basswv.dll, bassape.dll, bassalac.dll, "
              L"bassmidi.dll, basscd.dll, bassdsd.dll, basshls.dll, bassmix.dll, bass_aac.dll\n"
              L"Failed: (none)");
}

}  // namespace
