// The centre canceller: takes out what both stereo channels share (a voice
// mixed to the centre) with a short-time Fourier transform, or, for a
// negative amount, narrows the image toward mono without delay.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/fft.h"

struct CenterCanceller {
    bool ready = false;
    int fftSize = 4096;                                // N
    int hopSize = 1024;                                // N / 4
    float amount = 0.0f;                               // -1..1, written before every processing call
    std::vector<float> inputLeft, inputRight;          // N: the block being filled
    std::vector<float> outputLeft, outputRight;        // 2N: overlap-add rings
    std::vector<float> window;                         // N: Hann, before and after
    std::vector<Complex> spectrumLeft, spectrumRight;  // N: one block's work
    int inputCount = 0;
    int readPosition = 0;     // ring index of the next output frame
    int outputAvailable = 0;  // finished frames not read yet

    // Sizes and zeroes every buffer for fftSize (a power of two) and computes
    // the window. All allocation happens here, never while processing.
    bool Init(int fftSize);

    // Interleaved stereo frames from input to output; input and output may
    // be the same buffer (each frame is read before it is written). While
    // cancelling the output lags the input by N - 1 frames.
    void ProcessFloat(const float* input, int frames, float* output, int& producedFrames);
    // The same for 16-bit samples, converted through a fixed scratch.
    void Process16(const int16_t* input, int frames, int16_t* output, int& producedFrames);

    // Transforms, filters and overlap-adds the N frames of the input block.
    void ProcessBlock();
};

// The one instance, or null before EnsureCenterCanceller has made it.
// Safe to call from the audio thread.
CenterCanceller* GetCenterCanceller();
// Makes and initialises the instance when there is none. Called on the GUI
// thread before the canceller's DSP procedure is set, so the audio thread
// never allocates it.
void EnsureCenterCanceller();
