/*
 * Turns blocks of the decoding source into sped-up or slowed speech. Create reads the channel
 * count, builds a Sonic stream and a float user stream whose procedure, StreamProc, serves
 * outputQueue with ProcessBlock as its refill step. ProcessBlock reads one source block into
 * Sonic, and Drain moves all ready output to the queue. At the source's end, Sonic is flushed and
 * ended is set, so the stream ends once the queue is empty. SetPosition seeks the source and swaps
 * in a fresh Sonic stream, with the mutex keeping it apart from fills.
 */
#include "tempo/speedy_processor.h"

#include <algorithm>
#include <cmath>

#include "settings/settings.h"
#include "tempo/engine_support.h"

namespace {

// Frames per read from Sonic; for example, 2 channels give a drain buffer of 8192 floats.
constexpr int kDrainFrames = 4096;
// The standard amount of the nonlinear speedup.
constexpr float kNonlinearStrength = 1.0f;

}  // namespace

SpeedyProcessor::~SpeedyProcessor() { Release(); }

// Relies on sampleRate and channels already being stored, so Create and SetPosition set them
// first; the result is null when Sonic cannot make a stream.
sonicStream SpeedyProcessor::NewSonicStream() {
    sonicStream s = sonicCreateStream(static_cast<int>(sampleRate), channels);
    if (s && nonlinear) sonicEnableNonlinearSpeedup(s, kNonlinearStrength);
    return s;
}

HSTREAM SpeedyProcessor::Create(DWORD source, float sourceRate) {
    std::lock_guard<std::mutex> lock(mutex);
    sampleRate = sourceRate;
    sourceChannel = source;
    ended = false;
    outputQueue.clear();
    nonlinear = g_Settings.NonlinearSpeedup;

    BASS_CHANNELINFO info;
    // The channel count comes from the source, so Sonic and the output stream share its
    // interleaved layout.
    if (!BASS_ChannelGetInfo(source, &info)) return 0;
    channels = static_cast<int>(info.chans);
    sonic = NewSonicStream();
    if (!sonic) return 0;
    ApplyParameters();
    outputStream = BASS_StreamCreate(static_cast<DWORD>(sampleRate), static_cast<DWORD>(channels), BASS_SAMPLE_FLOAT,
                                     StreamProc, this);
    // Freeing Sonic here leaves the processor Idle, because EngineExists tests sonic.
    if (outputStream == 0) {
        sonicDestroyStream(sonic);
        sonic = nullptr;
    }
    return outputStream;
}

void SpeedyProcessor::Release() {
    ReleaseOutsideMutex(mutex, outputStream, [this] {
        sonicDestroyStream(sonic);
        sonic = nullptr;
        sourceChannel = 0;
        outputQueue.clear();
    });
}

void SpeedyProcessor::SetPosition(double seconds) {
    std::lock_guard<std::mutex> lock(mutex);
    if (sourceChannel == 0 || !sonic) return;
    BASS_ChannelSetPosition(sourceChannel, BASS_ChannelSeconds2Bytes(sourceChannel, seconds),
                            BASS_POS_BYTE | BASS_POS_FLUSH);
    // A new Sonic stream rather than a reset: nothing of the old place is
    // left inside. When it cannot be made the processor is Idle and its
    // stream ends.
    sonicDestroyStream(sonic);
    sonic = NewSonicStream();
    ApplyParameters();
    outputQueue.clear();
    ended = false;
}

void SpeedyProcessor::ApplyParameters() {
    if (!sonic) return;
    // For example, tempo +50 and rate 1.2 give 1.5 × 1.2 = 1.8, which is then kept within 0.1 to
    // 6.
    float speed = (tempo + 100.0f) / 100.0f * rate;
    speed = std::min(std::max(speed, 0.1f), 6.0f);
    sonicSetSpeed(sonic, speed);
    // Semitones become a frequency factor: +12 gives 2.0, and −12 gives 0.5.
    sonicSetPitch(sonic, std::pow(2.0f, pitch / 12.0f));
}

// Everything Sonic has ready goes to the queue.
void SpeedyProcessor::Drain() {
    drainBuffer.resize(static_cast<size_t>(channels) * kDrainFrames);
    for (;;) {
        int frames = sonicReadFloatFromStream(sonic, drainBuffer.data(), kDrainFrames);
        // Zero or negative frames means Sonic has nothing more ready.
        if (frames <= 0) return;
        outputQueue.insert(outputQueue.end(), drainBuffer.begin(),
                           drainBuffer.begin() + static_cast<std::ptrdiff_t>(frames) * channels);
    }
}

bool SpeedyProcessor::ProcessBlock() {
    if (ended || !sonic) return false;
    readBuffer.resize(static_cast<size_t>(channels) * kEngineBlockFrames);
    // Asks for kEngineBlockFrames frames of 4-byte floats across all channels; BASS_DATA_FLOAT has
    // the source deliver floats.
    DWORD bytes = BASS_ChannelGetData(sourceChannel, readBuffer.data(),
                                      (static_cast<DWORD>(channels) * kEngineBlockFrames * 4) | BASS_DATA_FLOAT);
    // No data, or −1 for an error, counts as the source's end: the flush pushes out Sonic's last
    // samples so they still reach the queue.
    if (bytes == 0 || bytes == static_cast<DWORD>(-1)) {
        ended = true;
        sonicFlushStream(sonic);
        Drain();
        return false;
    }
    // Bytes back to frames: 8192 bytes of stereo floats are 1024 frames.
    sonicWriteFloatToStream(sonic, readBuffer.data(), static_cast<int>(bytes / 4 / channels));
    Drain();
    return true;
}

DWORD CALLBACK SpeedyProcessor::StreamProc(HSTREAM, void* buffer, DWORD length, void* user) {
    // Without a processor the stream ends at once.
    if (!user) return BASS_STREAMPROC_END;
    SpeedyProcessor& self = *static_cast<SpeedyProcessor*>(user);
    std::lock_guard<std::mutex> lock(self.mutex);
    DWORD result =
        FillFromQueue(self.outputQueue, buffer, length, [&self] { return !self.ended && self.ProcessBlock(); });
    // Without a Sonic stream (a seek whose new one could not be made, a fill
    // that raced Release) nothing more can come: the stream ends.
    if ((self.ended || !self.sonic) && self.outputQueue.empty()) result |= BASS_STREAMPROC_END;
    return result;
}
