#include "effects/convolution_reverb.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Built in static storage at start and never destroyed, so no exit-time
// destructor can free a response under an audio thread still running.
alignas(ConvolutionReverb) unsigned char g_ConvolutionReverbStorage[sizeof(ConvolutionReverb)];
ConvolutionReverb* const g_ConvolutionReverbInstance = new (g_ConvolutionReverbStorage) ConvolutionReverb;

constexpr int kFft = ConvolutionReverb::fftSize;
constexpr int kBlock = ConvolutionReverb::blockSize;
constexpr int kBins = ConvolutionReverb::binCount;

// The bins 0..N/2 of the transform of one block of real samples followed
// by zeros.
void TransformBlock(const float* samples, Complex* work, Complex* bins) {
    for (int i = 0; i < kBlock; ++i) work[i] = {samples[i], 0.0f};
    for (int i = kBlock; i < kFft; ++i) work[i] = {0.0f, 0.0f};
    ComputeFft(work, kFft, false);
    std::copy(work, work + kBins, bins);
}

// The complete response for these samples; throws std::bad_alloc.
std::unique_ptr<ConvolutionResponse> BuildResponse(const float* left, const float* right, size_t frames) {
    auto response = std::make_unique<ConvolutionResponse>();
    const int partitions = static_cast<int>((frames + kBlock - 1) / kBlock);
    const size_t bins = static_cast<size_t>(partitions) * kBins;
    response->partitionCount = partitions;
    response->spectraLeft.resize(bins);
    response->spectraRight.resize(bins);
    response->delayLineLeft.assign(bins, Complex{0.0f, 0.0f});
    response->delayLineRight.assign(bins, Complex{0.0f, 0.0f});
    response->inputLeft.assign(kBlock, 0.0f);
    response->inputRight.assign(kBlock, 0.0f);
    response->overlapLeft.assign(kFft, 0.0f);
    response->overlapRight.assign(kFft, 0.0f);
    response->fftBuffer.resize(kFft);
    std::vector<float> block(kBlock);
    for (int p = 0; p < partitions; ++p) {
        const size_t start = static_cast<size_t>(p) * kBlock;
        const size_t count = std::min<size_t>(kBlock, frames - start);
        const float* sides[2] = {left, right};
        Complex* spectra[2] = {&response->spectraLeft[p * size_t(kBins)], &response->spectraRight[p * size_t(kBins)]};
        for (int side = 0; side < 2; ++side) {
            std::fill(block.begin(), block.end(), 0.0f);
            std::copy(sides[side] + start, sides[side] + start + count, block.begin());
            TransformBlock(block.data(), response->fftBuffer.data(), spectra[side]);
        }
    }
    return response;
}

// One finished input block through the delay line into the overlap buffer
// of one side.
void ConvolveBlock(ConvolutionResponse& r, const float* input, const Complex* spectra, Complex* delayLine,
                   float* overlap) {
    const int partitions = r.partitionCount;
    Complex* work = r.fftBuffer.data();
    TransformBlock(input, work, delayLine + r.delayLinePosition * size_t(kBins));
    // Accumulate slot (position - j) times response spectrum j into work.
    for (int i = 0; i < kBins; ++i) work[i] = {0.0f, 0.0f};
    for (int j = 0; j < partitions; ++j) {
        const int slot = (partitions + r.delayLinePosition - j) % partitions;
        const Complex* x = delayLine + slot * size_t(kBins);
        const Complex* h = spectra + j * size_t(kBins);
        for (int i = 0; i < kBins; ++i) {
            work[i].re += x[i].re * h[i].re - x[i].im * h[i].im;
            work[i].im += x[i].re * h[i].im + x[i].im * h[i].re;
        }
    }
    for (int i = 1; i < kFft / 2; ++i) work[kFft - i] = Conjugate(work[i]);
    ComputeFft(work, kFft, true);
    for (int k = 0; k < kBlock; ++k) overlap[k] = overlap[kBlock + k] + work[k].re;
    for (int k = 0; k < kBlock; ++k) overlap[kBlock + k] = work[kBlock + k].re;
}

void ProcessResponse(ConvolutionResponse& r, float* buffer, size_t frames, float mix, float gainDb) {
    const float wet = mix / 100.0f;
    const float dry = 1.0f - wet;
    const float gain = std::pow(10.0f, gainDb / 20.0f);
    for (size_t i = 0; i < frames; ++i) {
        float* frame = buffer + 2 * i;
        const float left = frame[0];
        const float right = frame[1];
        r.inputLeft[r.inputCount] = left;
        r.inputRight[r.inputCount] = right;
        frame[0] = gain * r.overlapLeft[r.inputCount] * wet + left * dry;
        frame[1] = gain * r.overlapRight[r.inputCount] * wet + right * dry;
        if (++r.inputCount == kBlock) {
            ConvolveBlock(r, r.inputLeft.data(), r.spectraLeft.data(), r.delayLineLeft.data(), r.overlapLeft.data());
            ConvolveBlock(r, r.inputRight.data(), r.spectraRight.data(), r.delayLineRight.data(),
                          r.overlapRight.data());
            r.delayLinePosition = (r.delayLinePosition + 1) % r.partitionCount;
            r.inputCount = 0;
        }
    }
}

}  // namespace

ConvolutionReverb* GetConvolutionReverb() { return g_ConvolutionReverbInstance; }

ConvolutionReverb::~ConvolutionReverb() { delete response_.exchange(nullptr); }

ConvolutionResponse* ConvolutionReverb::Acquire() {
    if (busy_.exchange(true, std::memory_order_acquire)) return nullptr;
    // Announce the response before trusting it: the loader frees a replaced
    // response only after it has seen that no call holds it.
    ConvolutionResponse* response = response_.load();
    for (;;) {
        inUse_.store(response);
        ConvolutionResponse* again = response_.load();
        if (again == response) break;
        response = again;
    }
    if (!response) Release();
    return response;
}

void ConvolutionReverb::Release() {
    inUse_.store(nullptr);
    busy_.store(false, std::memory_order_release);
}

void ConvolutionReverb::Publish(ConvolutionResponse* response) {
    ConvolutionResponse* old = response_.exchange(response);
    if (!old) return;
    while (inUse_.load() == old) Sleep(0);
    delete old;
}

bool ConvolutionReverb::SetImpulseResponse(const float* left, const float* right, size_t frames) {
    if (frames > kMaxImpulseResponseFrames) return false;
    for (size_t i = 0; i < frames; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    std::unique_ptr<ConvolutionResponse> built;
    try {
        built = BuildResponse(left, right, frames);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Publish(built.release());
    return true;
}

bool ConvolutionReverb::Prepare(uint32_t) {
    ConvolutionResponse* r = Acquire();
    if (!r) return true;
    r->inputCount = 0;
    r->delayLinePosition = 0;
    r->prepared = true;
    Release();
    return true;
}

void ConvolutionReverb::Process(float* buffer, size_t frames) {
    ConvolutionResponse* r = Acquire();
    if (!r) return;
    if (r->prepared && r->partitionCount > 0) ProcessResponse(*r, buffer, frames, mix, gainDb);
    Release();
}

void ConvolutionReverb::PrepareAndProcess(float* buffer, size_t frames) {
    ConvolutionResponse* r = Acquire();
    if (!r) return;
    if (!r->prepared) {
        r->inputCount = 0;
        r->delayLinePosition = 0;
        r->prepared = true;
    }
    if (r->partitionCount > 0) ProcessResponse(*r, buffer, frames, mix, gainDb);
    Release();
}

bool ConvolutionReverb::IsLoaded() const { return response_.load() != nullptr; }

int ConvolutionReverb::PartitionCount() const {
    ConvolutionResponse* r = response_.load();
    return r ? r->partitionCount : 0;
}
