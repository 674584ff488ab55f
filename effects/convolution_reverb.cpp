#include "effects/convolution_reverb.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include <kissfft/kiss_fftr.h>

namespace {

// Built in static storage at start and never destroyed, so no exit-time
// destructor can free a response under an audio thread still running.
alignas(ConvolutionReverb) unsigned char g_ConvolutionReverbStorage[sizeof(ConvolutionReverb)];
ConvolutionReverb* const g_ConvolutionReverbInstance = new (g_ConvolutionReverbStorage) ConvolutionReverb;

constexpr int kFft = ConvolutionReverb::fftSize;
constexpr int kBlock = ConvolutionReverb::blockSize;
constexpr int kBins = ConvolutionReverb::binCount;

// The bins 0..N/2 of the transform of one block of real samples followed
// by zeros, split into real and imaginary rows, each times `scale`.
void TransformBlock(ConvolutionResponse& r, const float* samples, float* re, float* im, float scale) {
    float* time = r.timeBuffer.data();
    std::copy(samples, samples + kBlock, time);
    std::fill(time + kBlock, time + kFft, 0.0f);
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(r.binBuffer.data());
    kiss_fftr(r.forward, time, bins);
    for (int i = 0; i < kBins; ++i) {
        re[i] = bins[i].r * scale;
        im[i] = bins[i].i * scale;
    }
}

// sum += x * h over one row of bins, as complex products; the same loop
// twice, once for the SSE2 baseline and once for AVX2 with FMA, chosen once
// at start by what the processor has.
void MultiplyAccumulateBaseline(const float* __restrict xRe, const float* __restrict xIm,
                                const float* __restrict hRe, const float* __restrict hIm, float* __restrict sumRe,
                                float* __restrict sumIm) {
    for (int i = 0; i < kBins; ++i) {
        sumRe[i] += xRe[i] * hRe[i] - xIm[i] * hIm[i];
        sumIm[i] += xRe[i] * hIm[i] + xIm[i] * hRe[i];
    }
}

__attribute__((target("avx2,fma"))) void MultiplyAccumulateAvx2(const float* __restrict xRe,
                                                                const float* __restrict xIm,
                                                                const float* __restrict hRe,
                                                                const float* __restrict hIm,
                                                                float* __restrict sumRe, float* __restrict sumIm) {
    for (int i = 0; i < kBins; ++i) {
        sumRe[i] += xRe[i] * hRe[i] - xIm[i] * hIm[i];
        sumIm[i] += xRe[i] * hIm[i] + xIm[i] * hRe[i];
    }
}

using MultiplyAccumulateRow = decltype(&MultiplyAccumulateBaseline);

MultiplyAccumulateRow ChooseMultiplyAccumulate() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? MultiplyAccumulateAvx2
                                                                          : MultiplyAccumulateBaseline;
}

MultiplyAccumulateRow MultiplyAccumulate = ChooseMultiplyAccumulate();

// The complete response for these samples; throws std::bad_alloc.
std::unique_ptr<ConvolutionResponse> BuildResponse(const float* left, const float* right, size_t frames) {
    auto response = std::make_unique<ConvolutionResponse>();
    ConvolutionResponse& r = *response;
    r.forward = kiss_fftr_alloc(kFft, 0, nullptr, nullptr);
    r.inverse = kiss_fftr_alloc(kFft, 1, nullptr, nullptr);
    if (!r.forward || !r.inverse) throw std::bad_alloc();
    const int partitions = static_cast<int>((frames + kBlock - 1) / kBlock);
    const size_t bins = static_cast<size_t>(partitions) * kBins;
    r.partitionCount = partitions;
    for (int side = 0; side < 2; ++side) {
        r.spectraRe[side].resize(bins);
        r.spectraIm[side].resize(bins);
        r.delayRe[side].assign(bins, 0.0f);
        r.delayIm[side].assign(bins, 0.0f);
        r.input[side].assign(kBlock, 0.0f);
        r.overlap[side].assign(kFft, 0.0f);
    }
    r.sumRe.resize(kBins);
    r.sumIm.resize(kBins);
    r.timeBuffer.resize(kFft);
    r.binBuffer.resize(2 * kBins);
    // The inverse transform is unscaled; its 1/N is folded into the response.
    const float scale = 1.0f / kFft;
    std::vector<float> block(kBlock);
    const float* sides[2] = {left, right};
    for (int p = 0; p < partitions; ++p) {
        const size_t start = static_cast<size_t>(p) * kBlock;
        const size_t count = std::min<size_t>(kBlock, frames - start);
        for (int side = 0; side < 2; ++side) {
            std::fill(block.begin(), block.end(), 0.0f);
            std::copy(sides[side] + start, sides[side] + start + count, block.begin());
            const size_t row = p * size_t(kBins);
            TransformBlock(r, block.data(), &r.spectraRe[side][row], &r.spectraIm[side][row], scale);
        }
    }
    return response;
}

// One finished input block of one side through the delay line into its
// overlap buffer.
void ConvolveBlock(ConvolutionResponse& r, int side) {
    const int partitions = r.partitionCount;
    const int position = r.delayLinePosition;
    float* delayRe = r.delayRe[side].data();
    float* delayIm = r.delayIm[side].data();
    TransformBlock(r, r.input[side].data(), delayRe + position * size_t(kBins), delayIm + position * size_t(kBins),
                   1.0f);
    // Slot (position - j) of the delay line times response spectrum j,
    // walking the slots backwards from the newest.
    float* sumRe = r.sumRe.data();
    float* sumIm = r.sumIm.data();
    std::fill(sumRe, sumRe + kBins, 0.0f);
    std::fill(sumIm, sumIm + kBins, 0.0f);
    const float* hRe = r.spectraRe[side].data();
    const float* hIm = r.spectraIm[side].data();
    int slot = position;
    for (int j = 0; j < partitions; ++j) {
        const size_t x = slot * size_t(kBins), h = j * size_t(kBins);
        MultiplyAccumulate(delayRe + x, delayIm + x, hRe + h, hIm + h, sumRe, sumIm);
        slot = slot == 0 ? partitions - 1 : slot - 1;
    }
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(r.binBuffer.data());
    for (int i = 0; i < kBins; ++i) bins[i] = {sumRe[i], sumIm[i]};
    float* time = r.timeBuffer.data();
    kiss_fftri(r.inverse, bins, time);
    float* overlap = r.overlap[side].data();
    for (int k = 0; k < kBlock; ++k) overlap[k] = overlap[kBlock + k] + time[k];
    std::copy(time + kBlock, time + kFft, overlap + kBlock);
}

void ProcessResponse(ConvolutionResponse& r, float* buffer, size_t frames, float mix, float gainDb) {
    const float wet = mix / 100.0f;
    const float dry = 1.0f - wet;
    const float gain = std::pow(10.0f, gainDb / 20.0f);
    const float wetGain = gain * wet;
    float* inputLeft = r.input[0].data();
    float* inputRight = r.input[1].data();
    for (size_t i = 0; i < frames; ++i) {
        float* frame = buffer + 2 * i;
        const float left = frame[0];
        const float right = frame[1];
        inputLeft[r.inputCount] = left;
        inputRight[r.inputCount] = right;
        frame[0] = wetGain * r.overlap[0][r.inputCount] + left * dry;
        frame[1] = wetGain * r.overlap[1][r.inputCount] + right * dry;
        if (++r.inputCount == kBlock) {
            ConvolveBlock(r, 0);
            ConvolveBlock(r, 1);
            r.delayLinePosition = r.delayLinePosition + 1 == r.partitionCount ? 0 : r.delayLinePosition + 1;
            r.inputCount = 0;
        }
    }
}

}  // namespace

ConvolutionResponse::~ConvolutionResponse() {
    if (forward) kiss_fftr_free(forward);
    if (inverse) kiss_fftr_free(inverse);
}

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
