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
constexpr int kStride = ConvolutionReverb::rowStride;
constexpr size_t kRow = 2 * size_t(kStride);  // floats in one spectrum row

// The bins 0..N/2 of the transform of one block of real samples followed
// by zeros, into one row (real parts, then imaginary parts), each times
// `scale`. The row's padding is left as it is: zero.
void TransformBlock(ConvolutionResponse& r, const float* samples, float* row, float scale) {
    float* time = r.timeBuffer.data();
    std::copy(samples, samples + kBlock, time);
    std::fill(time + kBlock, time + kFft, 0.0f);
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(r.binBuffer.data());
    kiss_fftr(r.forward, time, bins);
    for (int i = 0; i < kBins; ++i) {
        row[i] = bins[i].r * scale;
        row[kStride + i] = bins[i].i * scale;
    }
}

// sum += x * h as complex products over whole rows, for Count partitions
// at once: the accumulator is read and written once per group rather than
// once per partition, which halves the loads and stores of the loop.
template <int Count>
__attribute__((always_inline)) inline void MultiplyAccumulateRows(const float* const* x, const float* const* h,
                                                                  float* __restrict sum) {
    const float* __restrict xs[Count];
    const float* __restrict hs[Count];
    for (int k = 0; k < Count; ++k) {
        xs[k] = static_cast<const float*>(__builtin_assume_aligned(x[k], 32));
        hs[k] = static_cast<const float*>(__builtin_assume_aligned(h[k], 32));
    }
    sum = static_cast<float*>(__builtin_assume_aligned(sum, 32));
    for (int i = 0; i < kStride; ++i) {
        float re = sum[i], im = sum[kStride + i];
        for (int k = 0; k < Count; ++k) {
            const float xr = xs[k][i], xi = xs[k][kStride + i];
            const float hr = hs[k][i], hi = hs[k][kStride + i];
            re += xr * hr - xi * hi;
            im += xr * hi + xi * hr;
        }
        sum[i] = re;
        sum[kStride + i] = im;
    }
}

// The whole delay line against the response: slot (position - j) times
// response row j, walking the slots backwards from the newest, four
// partitions a group.
__attribute__((always_inline)) inline void AccumulateDelayLine(const float* delay, int position, int partitions,
                                                               const float* spectra, float* sum) {
    const float* x[4];
    const float* h[4];
    int slot = position;
    int j = 0;
    for (; j + 4 <= partitions; j += 4) {
        for (int k = 0; k < 4; ++k) {
            x[k] = delay + slot * kRow;
            h[k] = spectra + (j + k) * kRow;
            slot = slot == 0 ? partitions - 1 : slot - 1;
        }
        MultiplyAccumulateRows<4>(x, h, sum);
    }
    for (; j < partitions; ++j) {
        x[0] = delay + slot * kRow;
        h[0] = spectra + j * kRow;
        slot = slot == 0 ? partitions - 1 : slot - 1;
        MultiplyAccumulateRows<1>(x, h, sum);
    }
}

// The same loop twice, once for the SSE2 baseline and once for AVX2 with
// FMA, chosen once at start by what the processor has.
void AccumulateBaseline(const float* delay, int position, int partitions, const float* spectra, float* sum) {
    AccumulateDelayLine(delay, position, partitions, spectra, sum);
}

__attribute__((target("avx2,fma"))) void AccumulateAvx2(const float* delay, int position, int partitions,
                                                        const float* spectra, float* sum) {
    AccumulateDelayLine(delay, position, partitions, spectra, sum);
}

using AccumulateFunction = decltype(&AccumulateBaseline);

AccumulateFunction ChooseAccumulate() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? AccumulateAvx2 : AccumulateBaseline;
}

AccumulateFunction Accumulate = ChooseAccumulate();

// The complete response for these samples; throws std::bad_alloc.
std::unique_ptr<ConvolutionResponse> BuildResponse(const float* left, const float* right, size_t frames) {
    auto response = std::make_unique<ConvolutionResponse>();
    ConvolutionResponse& r = *response;
    r.forward = kiss_fftr_alloc(kFft, 0, nullptr, nullptr);
    r.inverse = kiss_fftr_alloc(kFft, 1, nullptr, nullptr);
    if (!r.forward || !r.inverse) throw std::bad_alloc();
    const int partitions = static_cast<int>((frames + kBlock - 1) / kBlock);
    const size_t floats = static_cast<size_t>(partitions) * kRow;
    r.partitionCount = partitions;
    for (int side = 0; side < 2; ++side) {
        r.spectra[side].assign(floats, 0.0f);
        r.delayLine[side].assign(floats, 0.0f);
        r.input[side].assign(kBlock, 0.0f);
        r.overlap[side].assign(kFft, 0.0f);
    }
    r.sum.assign(kRow, 0.0f);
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
            TransformBlock(r, block.data(), &r.spectra[side][p * kRow], scale);
        }
    }
    return response;
}

// One finished input block of one side through the delay line into its
// overlap buffer.
void ConvolveBlock(ConvolutionResponse& r, int side) {
    const int position = r.delayLinePosition;
    float* delay = r.delayLine[side].data();
    TransformBlock(r, r.input[side].data(), delay + position * kRow, 1.0f);
    float* sum = r.sum.data();
    std::fill(sum, sum + kRow, 0.0f);
    Accumulate(delay, position, r.partitionCount, r.spectra[side].data(), sum);
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(r.binBuffer.data());
    for (int i = 0; i < kBins; ++i) bins[i] = {sum[i], sum[kStride + i]};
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

void ConvolutionTestUseBaselineLoop(bool baseline) { Accumulate = baseline ? AccumulateBaseline : ChooseAccumulate(); }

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
