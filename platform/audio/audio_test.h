// Test hooks of the audio library: a made-up device list, so device choice
// and start-up failures can be tested without the machine's devices, and
// what the output has done.
#pragma once

#include "platform/audio/audio_library.h"

#include <cstdint>

struct AudioTestDevice {
    const char* name;   // ANSI code page
    DWORD flags;        // BASS_DEVICE_ENABLED, BASS_DEVICE_DEFAULT
    bool failsToStart;  // BASS_Init on it fails with BASS_ERROR_DRIVER
};

// Devices 1..count become these (device 0 stays "No sound"); they play to a
// clock at the real rate, without sound. The default device (-1) is the
// one flagged BASS_DEVICE_DEFAULT, else the first enabled one; with none
// (count 0 included) BASS_Init(-1, ...) fails with BASS_ERROR_DEVICE.
void AudioTestSetDeviceList(const AudioTestDevice* devices, int count);
// Back to the machine's own devices.
void AudioTestUseRealDevices();

// Blocks the output thread has mixed for the device since BASS_Init.
uint64_t AudioTestBlocksMixed();
// The largest magnitude of each side's samples that the output thread has
// mixed since the last call (what the device is given to play); each call
// starts a new measure.
void AudioTestTakeMixedPeaks(float* left, float* right);
// Whether the output holds its waveOut device open now: it closes it after
// a few seconds of rest and opens it again when a channel plays.
bool AudioTestDeviceOpen();

// Encoder DLLs load from this folder instead of lib/ beside the program
// (null: back to lib/); DLLs loaded before are let go.
void AudioTestSetEncoderFolder(const wchar_t* folder);
// Ends an encoder the way a crash or a kill would: the writer stops at
// once and the file is closed as it stands, nothing finished.
BOOL AudioTestAbandonEncoder(HENCODE handle);
// The next WAV file starts its data count at dataBytes over a sparse hole
// (to reach the 4 GiB limit without writing it).
void AudioTestStartNextWavNear(uint64_t dataBytes);

// The overall time a URL stream's open may take (connecting, redirects,
// the head and the first audio frame), 30 s of the library's own; 0
// restores that.
void AudioTestSetOpenDeadline(DWORD ms);
