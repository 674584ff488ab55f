// The device end: a thread that keeps a few short blocks queued on the
// waveOut device and asks the mixer for each one. Device 0 and test
// devices run the same loop against a clock instead of a device.
#include "platform/audio/audio_test.h"
#include "platform/audio/channel.h"

#include <mmsystem.h>
#include <mmreg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBlocks = 8;            // queued blocks
constexpr DWORD kBlockMs = 10;        // per block: about 80 ms of latency in all
constexpr DWORD kStallMs = 2000;      // no block done for this long: the device is reset
constexpr DWORD kIdleCheckMs = 1000;  // while idle: a look now and then, should a wake be missed
// A device that has rested this long is closed, and opened again when a
// channel plays: some drivers keep their stream running (and the process
// busy) once a block was written, even with nothing queued. A resume
// within this time starts at once; after it, opening adds a few ms.
constexpr DWORD kCloseRestingMs = 5000;

struct Output {
    std::thread thread;
    std::atomic<bool> running{false};
    HWAVEOUT wave = nullptr;
    int waveId = -1;                    // the device to open again after a rest
    std::atomic<bool> waveOpen{false};  // for the tests: the device is open now
    HANDLE event = nullptr;             // a block is done, or a channel started (AudioOutputWake)
    DWORD freq = 44100;
    DWORD blockFrames = 441;
    bool floatFormat = true;
    std::atomic<uint64_t> played{0};
    std::atomic<uint64_t> mixedBlocks{0};
    std::atomic<float> mixedPeak[2] = {{0.0f}, {0.0f}};  // since the last AudioTestTakeMixedPeaks
    std::mutex wakeLock;                                 // AudioOutputWake against closing the event
    std::vector<WAVEHDR> headers;
    std::vector<std::vector<char>> blocks;
};
// Never destroyed: the thread may still run while the process exits
// without BASS_Free.
Output& g_output = *new Output;

void ConvertBlock(const float* mix, char* out, DWORD frames, bool toFloat) {
    if (toFloat) {
        std::memcpy(out, mix, frames * 2 * sizeof(float));
        return;
    }
    int16_t* s = reinterpret_cast<int16_t*>(out);
    for (DWORD i = 0; i < frames * 2; ++i) {
        float v = mix[i] * 32768.0f;
        s[i] = static_cast<int16_t>(v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v));
    }
}

// Keeps the largest magnitude of each side, for AudioTestTakeMixedPeaks.
void NoteMixedPeaks(const float* mix, DWORD frames) {
    for (int side = 0; side < 2; ++side) {
        float peak = 0.0f;
        for (DWORD i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(mix[2 * i + side]));
        float held = g_output.mixedPeak[side].load(std::memory_order_relaxed);
        while (peak > held && !g_output.mixedPeak[side].compare_exchange_weak(held, peak)) {
        }
    }
}

// Counts the blocks the device has finished but the loop has not yet
// reused, oldest first, so the heard position is right while it rests.
// True when no block is still queued.
bool CountFinishedBlocks(int oldest, DWORD* lastDone) {
    for (int i = 0; i < kBlocks; ++i) {
        WAVEHDR& h = g_output.headers[(oldest + i) % kBlocks];
        if (!(h.dwFlags & WHDR_PREPARED)) continue;  // never written yet
        if (!(h.dwFlags & WHDR_DONE)) return false;
        if (h.dwUser == 0) {
            g_output.played += g_output.blockFrames;
            h.dwUser = 1;  // counted
            *lastDone = GetTickCount();
        }
    }
    return true;
}

void CloseWave() {
    waveOutReset(g_output.wave);
    for (WAVEHDR& h : g_output.headers) {
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(g_output.wave, &h, sizeof h);
        h.dwFlags = 0;
    }
    waveOutClose(g_output.wave);
    g_output.wave = nullptr;
    g_output.waveOpen = false;
}

bool OpenWave(int id, DWORD freq, bool asFloat) {
    WAVEFORMATEX format = {};
    format.wFormatTag = asFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = freq;
    format.wBitsPerSample = asFloat ? 32 : 16;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = freq * format.nBlockAlign;
    UINT device = id < 0 ? WAVE_MAPPER : static_cast<UINT>(id);
    MMRESULT r =
        waveOutOpen(&g_output.wave, device, &format, reinterpret_cast<DWORD_PTR>(g_output.event), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
        g_output.wave = nullptr;
        return false;
    }
    g_output.floatFormat = asFloat;
    g_output.waveId = id;
    g_output.waveOpen = true;
    return true;
}

// While no channel plays the device is fed nothing, so neither this
// thread nor the driver wakes for blocks of silence; BASS_ChannelPlay
// wakes it, and the first block of the new stream is heard at once
// because nothing is queued ahead of it. After a longer rest the device
// itself is closed until a channel plays again.
void WaveLoop() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    std::vector<float> mix(g_output.blockFrames * 2);
    uint64_t written = 0;
    int next = 0;
    DWORD lastDone = GetTickCount();
    bool feeding = true;
    while (g_output.running) {
        if (!feeding) {
            bool allDone = CountFinishedBlocks(next, &lastDone);
            if (!AudioAnyChannelPlaying()) {
                if (allDone && g_output.wave && GetTickCount() - lastDone > kCloseRestingMs) CloseWave();
                // Blocks still queued are counted as soon as they are done
                // (a paused position settles at once), then it rests.
                WaitForSingleObject(g_output.event, allDone ? kIdleCheckMs : kBlockMs);
                continue;
            }
            // A device that cannot be opened again (unplugged) is tried
            // again now and then; the streams wait where they are.
            if (!g_output.wave && !OpenWave(g_output.waveId, g_output.freq, g_output.floatFormat)) {
                WaitForSingleObject(g_output.event, kIdleCheckMs);
                continue;
            }
            feeding = true;
            lastDone = GetTickCount();
        }
        WAVEHDR& h = g_output.headers[next];
        if (h.dwFlags & WHDR_PREPARED) {
            if (!(h.dwFlags & WHDR_DONE)) {
                // A device that stops taking blocks (a driver hiccup, a
                // device gone) is reset, so streams go on to their end.
                if (GetTickCount() - lastDone > kStallMs) {
                    waveOutReset(g_output.wave);
                    lastDone = GetTickCount();
                }
                WaitForSingleObject(g_output.event, 20);
                continue;
            }
            lastDone = GetTickCount();
            if (h.dwUser == 0) g_output.played += g_output.blockFrames;
            h.dwFlags &= ~WHDR_DONE;
        } else {
            waveOutPrepareHeader(g_output.wave, &h, sizeof h);
        }
        feeding = AudioMixBlock(mix.data(), g_output.blockFrames, written, g_output.played);
        ++g_output.mixedBlocks;
        NoteMixedPeaks(mix.data(), g_output.blockFrames);
        ConvertBlock(mix.data(), h.lpData, g_output.blockFrames, g_output.floatFormat);
        h.dwUser = 0;
        waveOutWrite(g_output.wave, &h, sizeof h);
        written += g_output.blockFrames;
        next = (next + 1) % kBlocks;
    }
}

// The same against the clock: frames count as heard at the device rate
// from when they were mixed, and while nothing plays the clock rests.
void ClockLoop() {
    std::vector<float> mix(g_output.blockFrames * 2);
    uint64_t written = 0;
    uint64_t baseFrame = 0;  // heard at baseTime
    auto baseTime = std::chrono::steady_clock::now();
    const uint64_t latency = static_cast<uint64_t>(kBlocks) * g_output.blockFrames;
    bool feeding = true;
    while (g_output.running) {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - baseTime).count();
        uint64_t heard = baseFrame + static_cast<uint64_t>(elapsed * g_output.freq);
        if (heard > written) heard = written;
        g_output.played = heard;
        if (!feeding) {
            if (heard < written) {
                Sleep(kBlockMs / 2);  // what was mixed is still being heard
                continue;
            }
            if (!AudioAnyChannelPlaying()) {
                WaitForSingleObject(g_output.event, kIdleCheckMs);
                continue;
            }
            feeding = true;
            baseFrame = written;
            baseTime = std::chrono::steady_clock::now();
            heard = written;
        }
        if (written - heard < latency) {
            feeding = AudioMixBlock(mix.data(), g_output.blockFrames, written, heard);
            ++g_output.mixedBlocks;
            NoteMixedPeaks(mix.data(), g_output.blockFrames);
            written += g_output.blockFrames;
        } else {
            Sleep(kBlockMs / 2);
        }
    }
}

}  // namespace

bool AudioOutputStart(const AudioDevice& device, DWORD freq) {
    g_output.freq = freq;
    g_output.blockFrames = freq * kBlockMs / 1000;
    g_output.played = 0;
    g_output.mixedBlocks = 0;
    g_output.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!g_output.event) return AudioFail(BASS_ERROR_MEM, false);
    if (device.waveOutId == -2) {
        g_output.running = true;
        g_output.thread = std::thread(ClockLoop);
        return true;
    }
    if (!OpenWave(device.waveOutId, freq, true) && !OpenWave(device.waveOutId, freq, false)) {
        std::lock_guard<std::mutex> guard(g_output.wakeLock);
        CloseHandle(g_output.event);
        g_output.event = nullptr;
        return AudioFail(BASS_ERROR_DRIVER, false);
    }
    DWORD bytes = g_output.blockFrames * 2 * (g_output.floatFormat ? 4 : 2);
    g_output.blocks.assign(kBlocks, std::vector<char>(bytes, 0));
    g_output.headers.assign(kBlocks, WAVEHDR{});
    for (int i = 0; i < kBlocks; ++i) {
        g_output.headers[i].lpData = g_output.blocks[i].data();
        g_output.headers[i].dwBufferLength = bytes;
    }
    g_output.running = true;
    g_output.thread = std::thread(WaveLoop);
    return true;
}

void AudioOutputStop() {
    if (!g_output.running) return;
    g_output.running = false;
    if (g_output.event) SetEvent(g_output.event);
    if (g_output.thread.joinable()) g_output.thread.join();
    if (g_output.wave) {
        waveOutReset(g_output.wave);
        for (WAVEHDR& h : g_output.headers)
            if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(g_output.wave, &h, sizeof h);
        waveOutClose(g_output.wave);
        g_output.wave = nullptr;
        g_output.waveOpen = false;
    }
    {
        std::lock_guard<std::mutex> guard(g_output.wakeLock);
        if (g_output.event) CloseHandle(g_output.event);
        g_output.event = nullptr;
    }
    g_output.headers.clear();
    g_output.blocks.clear();
}

void AudioOutputWake() {
    // Only between start and stop: the event is closed once the thread has gone.
    std::lock_guard<std::mutex> guard(g_output.wakeLock);
    if (g_output.running && g_output.event) SetEvent(g_output.event);
}

uint64_t AudioTestBlocksMixed() { return g_output.mixedBlocks; }
bool AudioTestDeviceOpen() { return g_output.waveOpen; }

void AudioTestTakeMixedPeaks(float* left, float* right) {
    *left = g_output.mixedPeak[0].exchange(0.0f);
    *right = g_output.mixedPeak[1].exchange(0.0f);
}

bool AudioOutputRunning() { return g_output.running; }
DWORD AudioOutputFreq() { return g_output.freq; }
uint64_t AudioOutputPlayedFrames() { return g_output.played; }
