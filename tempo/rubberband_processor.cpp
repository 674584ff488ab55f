#include "tempo/rubberband_processor.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "tempo/engine_support.h"

using RubberBand::RubberBandStretcher;

namespace {

// Option groups chosen by a setting's value: the row of the value gives the
// option; any other value leaves the library's default of that group.
struct SettingOption {
    int AppSettings::*setting;
    int value;
    int option;
    bool fasterEngineOnly;
};
const SettingOption kSettingOptions[] = {
    {&AppSettings::PitchMode, 1, RubberBandStretcher::OptionPitchHighQuality, false},
    {&AppSettings::PitchMode, 2, RubberBandStretcher::OptionPitchHighConsistency, false},
    {&AppSettings::WindowSize, 1, RubberBandStretcher::OptionWindowShort, false},
    {&AppSettings::WindowSize, 2, RubberBandStretcher::OptionWindowLong, false},
    {&AppSettings::Channels, 1, RubberBandStretcher::OptionChannelsTogether, false},
    {&AppSettings::Transients, 1, RubberBandStretcher::OptionTransientsMixed, true},
    {&AppSettings::Transients, 2, RubberBandStretcher::OptionTransientsSmooth, true},
    {&AppSettings::Detector, 1, RubberBandStretcher::OptionDetectorPercussive, true},
    {&AppSettings::Detector, 2, RubberBandStretcher::OptionDetectorSoft, true},
    {&AppSettings::Phase, 1, RubberBandStretcher::OptionPhaseIndependent, true},
};

// A stretcher that has been told the input is over hands out the rest of its
// output over as many calls as it likes; this bounds the loop should one
// never say it has finished.
constexpr int kMaxFinalRounds = 4096;
// Blocks of silence that bring out the first output of either engine at
// any time ratio, several times over.
constexpr int kMaxPreparingBlocks = 64;

}  // namespace

int RubberBandOptions(int engine, const AppSettings& s) {
    const bool finer = engine == TempoAlgorithmRubberBandFiner;
    int options = RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever;
    if (finer) options |= RubberBandStretcher::OptionEngineFiner;
    if (s.FormantPreserved) options |= RubberBandStretcher::OptionFormantPreserved;
    for (const SettingOption& row : kSettingOptions)
        if (s.*row.setting == row.value && !(finer && row.fasterEngineOnly)) options |= row.option;
    if (s.Smoothing && !finer) options |= RubberBandStretcher::OptionSmoothingOn;
    return options;
}

RubberBandProcessor::RubberBandProcessor(int engineNumber) : engine(engineNumber) {}

RubberBandProcessor::~RubberBandProcessor() { Release(); }

HSTREAM RubberBandProcessor::Create(DWORD source, float sourceRate) {
    std::unique_lock<std::mutex> lock(mutex);
    try {
        return BuildEngine(source, sourceRate);
    } catch (const std::exception&) {
        // The stretcher allocates its buffers in its constructor and throws
        // when memory runs out: the engine is not made, and the caller falls
        // back to another one.
        FreeEngine();
        return 0;
    }
}

HSTREAM RubberBandProcessor::BuildEngine(DWORD source, float sourceRate) {
    sourceChannel = source;
    sampleRate = sourceRate;
    ended = false;
    outputQueue.clear();

    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(source, &info)) return 0;
    channels = static_cast<int>(info.chans);
    inputBuffers.assign(channels, {});
    outputBuffers.assign(channels, {});
    inputPointers.assign(channels, nullptr);
    outputPointers.assign(channels, nullptr);

    stretcher.reset(new (std::nothrow) RubberBandStretcher(static_cast<size_t>(sampleRate), channels,
                                                           RubberBandOptions(engine, g_Settings), 1.0, 1.0));
    if (!stretcher) return 0;
    ApplyParameters();
    stretcher->setMaxProcessSize(kEngineBlockFrames);
    PreparePlans();

    // The start pad primes the stretcher so the first output is not faded
    // in. Nothing of the output is dropped for the start delay.
    const size_t pad = stretcher->getPreferredStartPad();
    if (pad > 0) {
        for (int c = 0; c < channels; ++c) {
            inputBuffers[c].assign(pad, 0.0f);
            inputPointers[c] = inputBuffers[c].data();
        }
        stretcher->process(inputPointers.data(), pad, false);
    }

    outputStream = BASS_StreamCreate(static_cast<DWORD>(sampleRate), static_cast<DWORD>(channels), BASS_SAMPLE_FLOAT,
                                     StreamProc, this);
    if (outputStream == 0) stretcher.reset();
    return outputStream;
}

// The finer engine makes each transform's FFT plan the first time it uses
// it. Silence run through here, until output comes, has every plan made on
// the caller's thread rather than in the first fill; the reset then forgets
// the silence and keeps the plans.
void RubberBandProcessor::PreparePlans() {
    for (int c = 0; c < channels; ++c) {
        inputBuffers[c].assign(kEngineBlockFrames, 0.0f);
        inputPointers[c] = inputBuffers[c].data();
    }
    for (int block = 0; block < kMaxPreparingBlocks && stretcher->available() <= 0; ++block)
        stretcher->process(inputPointers.data(), kEngineBlockFrames, false);
    stretcher->reset();
    ApplyParameters();
}

void RubberBandProcessor::Release() {
    ReleaseOutsideMutex(mutex, outputStream, [this] { FreeEngine(); });
}

void RubberBandProcessor::FreeEngine() {
    stretcher.reset();
    sourceChannel = 0;
    outputQueue.clear();
}

void RubberBandProcessor::SetPosition(double seconds) {
    std::lock_guard<std::mutex> lock(mutex);
    if (sourceChannel == 0 || !stretcher) return;
    BASS_ChannelSetPosition(sourceChannel, BASS_ChannelSeconds2Bytes(sourceChannel, seconds),
                            BASS_POS_BYTE | BASS_POS_FLUSH);
    stretcher->reset();
    outputQueue.clear();
    ended = false;
    ApplyParameters();
}

void RubberBandProcessor::ApplyParameters() {
    if (!stretcher) return;
    double speed = (tempo + 100.0) / 100.0 * rate;
    speed = std::min(std::max(speed, 0.1), 10.0);
    stretcher->setTimeRatio(1.0 / speed);
    stretcher->setPitchScale(std::pow(2.0, pitch / 12.0));
}

// Appends what the stretcher has ready to the queue, interleaved.
void RubberBandProcessor::QueueAvailable() {
    int n = stretcher->available();
    if (n <= 0) return;
    for (int c = 0; c < channels; ++c) {
        outputBuffers[c].resize(static_cast<size_t>(n));
        outputPointers[c] = outputBuffers[c].data();
    }
    size_t m = stretcher->retrieve(outputPointers.data(), static_cast<size_t>(n));
    for (size_t i = 0; i < m; ++i)
        for (int c = 0; c < channels; ++c) outputQueue.push_back(outputBuffers[c][i]);
}

// After the final block: takes output while the stretcher has some and asks
// it to go on while it has none, until it says it has finished (-1), so the
// tail arrives whole however many calls the stretcher spreads it over.
void RubberBandProcessor::DrainFinalOutput() {
    for (int round = 0; round < kMaxFinalRounds; ++round) {
        int n = stretcher->available();
        if (n < 0) return;
        if (n > 0) QueueAvailable();
        else stretcher->process(inputPointers.data(), 0, true);
    }
}

bool RubberBandProcessor::ProcessBlock() {
    if (ended || !stretcher) return false;
    readBuffer.resize(static_cast<size_t>(channels) * kEngineBlockFrames);
    DWORD bytes = BASS_ChannelGetData(sourceChannel, readBuffer.data(),
                                      (static_cast<DWORD>(channels) * kEngineBlockFrames * 4) | BASS_DATA_FLOAT);
    if (bytes == 0 || bytes == static_cast<DWORD>(-1)) {
        ended = true;
        // The output trails the input by the start delay, and the faster
        // engine stops at the end of its input without handing that much
        // out: silence as long as the delay pushes the last of the source
        // out before the end is declared.
        size_t endPad = static_cast<size_t>(std::ceil(stretcher->getStartDelay() / stretcher->getTimeRatio()));
        for (int c = 0; c < channels; ++c) {
            inputBuffers[c].assign(std::max<size_t>(1, std::min<size_t>(endPad, kEngineBlockFrames)), 0.0f);
            inputPointers[c] = inputBuffers[c].data();
        }
        while (endPad > 0) {
            const size_t n = std::min<size_t>(endPad, kEngineBlockFrames);
            stretcher->process(inputPointers.data(), n, false);
            QueueAvailable();
            endPad -= n;
        }
        stretcher->process(inputPointers.data(), 0, true);
        DrainFinalOutput();
        return false;
    }
    const size_t frames = bytes / 4 / static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        inputBuffers[c].resize(frames);
        for (size_t i = 0; i < frames; ++i) inputBuffers[c][i] = readBuffer[i * channels + c];
        inputPointers[c] = inputBuffers[c].data();
    }
    stretcher->process(inputPointers.data(), frames, false);
    QueueAvailable();
    return true;
}

DWORD CALLBACK RubberBandProcessor::StreamProc(HSTREAM, void* buffer, DWORD length, void* user) {
    if (!user) return BASS_STREAMPROC_END;
    RubberBandProcessor& self = *static_cast<RubberBandProcessor*>(user);
    std::lock_guard<std::mutex> lock(self.mutex);
    DWORD result = FillFromQueue(self.outputQueue, buffer, length,
                                 [&self] { return !self.ended && self.stretcher && self.ProcessBlock(); });
    // Without a stretcher nothing more can come: the stream ends rather
    // than serving silence for ever.
    if ((self.ended || !self.stretcher) && self.outputQueue.empty()) result |= BASS_STREAMPROC_END;
    return result;
}
