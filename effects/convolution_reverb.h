// The convolution reverb: uniformly partitioned overlap-add convolution of
// the running input with a recorded impulse response, blocks of 1024
// frames through 2048-point real transforms and a frequency-domain delay
// line.
//
// Threads: the GUI thread loads responses while the audio thread may be
// running Process. A response is built whole aside (spectra, its own zeroed
// delay lines, overlap and work buffers) and published with one pointer
// exchange; a processing call takes the pointer once and works only on that
// response, so it sees either the old response or the new one, never a mix.
// The replaced response is freed on the GUI thread once no processing call
// holds it; the audio thread never allocates or frees.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "effects/fft.h"

// Longest response accepted, in frames: 2^19, about 12 s at 44.1 kHz
// (512 partitions). Longer ones are refused before anything is allocated.
constexpr size_t kMaxImpulseResponseFrames = size_t(1) << 19;

struct kiss_fftr_state;

// Float storage on 64-byte boundaries, so the vector loads of a spectrum
// row never straddle a cache line.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const CacheLineAllocator&) const { return true; }
    bool operator!=(const CacheLineAllocator&) const { return false; }
};
using AlignedFloats = std::vector<float, CacheLineAllocator<float>>;

// One loaded response with the state that runs it. Spectra and delay-line
// slots keep the 1025 bins 0..N/2 of each 2048-point real transform as one
// row each: the real parts, then the imaginary parts, each padded with
// zeros to rowStride floats, so the multiply-accumulate runs over whole
// aligned vectors with no remainder. Index 0 is the left side, 1 the right.
struct ConvolutionResponse {
    int partitionCount = 0;       // P
    AlignedFloats spectra[2];     // P rows of 2 x rowStride, scaled by 1/2048
    AlignedFloats delayLine[2];   // P rows of 2 x rowStride
    std::vector<float> input[2];  // 1024: the block being filled
    std::vector<float> overlap[2];  // 2048: now playing, then the tail
    AlignedFloats sum;              // 2 x rowStride: one block's accumulated spectrum
    std::vector<float> timeBuffer;  // 2048
    std::vector<float> binBuffer;   // 2 x 1025, interleaved for the transforms
    kiss_fftr_state* forward = nullptr;
    kiss_fftr_state* inverse = nullptr;
    int inputCount = 0;
    int delayLinePosition = 0;
    bool prepared = false;

    ConvolutionResponse() = default;
    ~ConvolutionResponse();
    ConvolutionResponse(const ConvolutionResponse&) = delete;
    ConvolutionResponse& operator=(const ConvolutionResponse&) = delete;
};

struct ConvolutionReverb {
    static constexpr int fftSize = 2048;
    static constexpr int blockSize = 1024;
    static constexpr int binCount = fftSize / 2 + 1;
    // binCount rounded up to whole 8-float vectors.
    static constexpr int rowStride = (binCount + 7) / 8 * 8;

    // Percent and dB; copied from Conv Mix and Conv Gain by the DSP
    // procedure at the start of each call.
    float mix = 50.0f;
    float gainDb = 0.0f;

    ConvolutionReverb() = default;
    ~ConvolutionReverb();
    ConvolutionReverb(const ConvolutionReverb&) = delete;
    ConvolutionReverb& operator=(const ConvolutionReverb&) = delete;

    // Decodes the file (any format the audio library reads) and replaces the
    // response. False, with the previous response kept, when the file cannot
    // be opened, measured or read, is longer than the cap, holds a sample
    // that is not finite, or does not fit in memory.
    bool LoadImpulseResponse(const std::wstring& path);
    // The same from samples already decoded (left and right, frames each).
    bool SetImpulseResponse(const float* left, const float* right, size_t frames);

    // Resets the positions of the loaded response and marks it prepared;
    // its buffers were sized when it was built and keep what they hold.
    bool Prepare(uint32_t sampleRate);
    // Convolves interleaved stereo float frames in place; leaves them as
    // they are while the response is missing, empty or not prepared.
    void Process(float* buffer, size_t frames);
    // What the DSP procedure does: prepares a loaded response that is not
    // prepared yet, then processes.
    void PrepareAndProcess(float* buffer, size_t frames);

    bool IsLoaded() const;
    int PartitionCount() const;  // 0 without a response

  private:
    ConvolutionResponse* Acquire();
    void Release();
    void Publish(ConvolutionResponse* response);

    std::atomic<ConvolutionResponse*> response_{nullptr};
    // The response a processing call is working on (null between calls);
    // the loader frees a replaced response only once it is not here.
    std::atomic<ConvolutionResponse*> inUse_{nullptr};
    // One processing call at a time: a second stream's concurrent call
    // passes its buffer through rather than sharing the delay line.
    std::atomic<bool> busy_{false};
};

// Test hook: the multiply-accumulate runs on its SSE2 baseline copy even
// where the processor has AVX2 (true), or on the copy chosen for the
// processor (false). Called while no stream is processed.
void ConvolutionTestUseBaselineLoop(bool baseline);

// The one instance, which lives for the whole process (made in static
// storage at start, so fetching it never allocates, whichever thread asks).
ConvolutionReverb* GetConvolutionReverb();
