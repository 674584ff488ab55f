// The device list and BASS_Init's choice of device, over the machine's
// devices and over a made-up list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/audio/audio_test.h"
#include "tests/platform/audio/core_support.h"

namespace {

class AudioDevices : public ::testing::Test {
  protected:
    // Puts the machine's devices back after each test, so a list set by AudioTestSetDeviceList
    // does not carry over into the next test.
    void TearDown() override { AudioTestUseRealDevices(); }
};

TEST_F(AudioDevices, MachineListHasTheNullOutputAndEndsWithFalse) {
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    bool sawDefault = false;
    DWORD count = 0;
    // Listed devices are numbered from 1, after the No sound entry at 0. The loop stops at the
    // first index GetDeviceInfo rejects, and that rejection sets the error code checked below.
    for (DWORD i = 1; BASS_GetDeviceInfo(i, &info); ++i, ++count) {
        ASSERT_NE(info.name, nullptr);
        sawDefault = sawDefault || (info.flags & BASS_DEVICE_DEFAULT);
    }
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    ASSERT_GT(count, 0u) << "no output device under this Wine session";
    EXPECT_TRUE(sawDefault);
    // The value must be above 0, meaning a listed device rather than the No sound entry.
    EXPECT_GT(NullOutputDevice(), 0) << "the null sink should be listed";

    // The started device carries BASS_DEVICE_INIT.
    int device = NullOutputDevice();
    ASSERT_TRUE(BASS_Init(device, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_GetDeviceInfo(static_cast<DWORD>(device), &info));
    EXPECT_NE(info.flags & BASS_DEVICE_INIT, 0u);
    EXPECT_EQ(BASS_GetDevice(), static_cast<DWORD>(device));
    BASS_Free();
}

TEST_F(AudioDevices, MadeUpListDrivesTheChoiceOfDevice) {
    // List entry i becomes device i + 1. So Headphones is device 2, the repeated Speakers is 3,
    // Unplugged (flags 0) is 4 and Broken is 5; the duplicate name shows that entries are told
    // apart by number, not by name.
    const AudioTestDevice list[] = {
        {"Speakers", BASS_DEVICE_ENABLED, false}, {"Headphones", BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT, false},
        {"Speakers", BASS_DEVICE_ENABLED, false}, {"Unplugged", 0, false},
        {"Broken", BASS_DEVICE_ENABLED, true},
    };
    AudioTestSetDeviceList(list, 5);
    BASS_DEVICEINFO info;
    for (DWORD i = 0; i < 5; ++i) {
        ASSERT_TRUE(BASS_GetDeviceInfo(i + 1, &info));
        EXPECT_STREQ(info.name, list[i].name);
        // Flags come back exactly as given, with nothing added by the lookup.
        EXPECT_EQ(info.flags, list[i].flags);
    }
    EXPECT_FALSE(BASS_GetDeviceInfo(6, &info));

    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_GetDevice(), 2u);  // the default one
    BASS_Free();
    // Device 3 starts as asked even though its name matches device 1.
    ASSERT_TRUE(BASS_Init(3, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_GetDevice(), 3u);
    // A test device plays to a clock: streams move on and end.
    std::wstring path = WriteTempFile(L"clock.wav", IndexWav(4410));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    // WaitUntil's result is checked, so the stream must reach BASS_ACTIVE_STOPPED within the wait
    // rather than stay playing.
    EXPECT_TRUE(WaitUntil([&] { return BASS_ChannelIsActive(s) == BASS_ACTIVE_STOPPED; }));
    BASS_Free();

    EXPECT_FALSE(BASS_Init(4, 44100, 0, nullptr, nullptr));  // disabled
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_Init(5, 44100, 0, nullptr, nullptr));  // exists but cannot start
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    EXPECT_FALSE(BASS_Init(6, 44100, 0, nullptr, nullptr));  // past the end
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
}

TEST_F(AudioDevices, NoDeviceMakesTheDefaultStartFail) {
    // With an empty list, device 1 no longer exists and -1 has no default device to pick.
    AudioTestSetDeviceList(nullptr, 0);
    BASS_DEVICEINFO info;
    EXPECT_FALSE(BASS_GetDeviceInfo(1, &info));
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    // No sound (device 0) still starts.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    BASS_Free();
}

}  // namespace
