/*
 * The instance is made once and reached through an atomic pointer. Each processing call either
 * copies, narrows the stereo image sample by sample, or feeds a block-based spectral canceller. In
 * that canceller, frames fill an N-frame input block; each full block is transformed, filtered per
 * bin and overlap-added into a 2N ring, and the block then slides on by N/4. Finished frames are
 * read from the ring one per input frame, and zeros are output until the first block is done.
 */
#include "effects/center_canceller.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "effects/stereo_volume.h"

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// Made once on the GUI thread and kept to the end of the process; the audio
// thread only ever reads the pointer.
std::atomic<CenterCanceller*> g_CenterCancellerInstance{nullptr};

// Frames converted per piece on the 16-bit path.
const int kScratchFrames = 512;

}  // namespace

bool CenterCanceller::Init(int size) {
    fftSize = size;
    // A quarter hop gives four overlapping blocks: 4096 gives a hop of 1024.
    hopSize = size / 4;
    inputLeft.assign(size, 0.0f);
    inputRight.assign(size, 0.0f);
    outputLeft.assign(2 * size, 0.0f);
    outputRight.assign(2 * size, 0.0f);
    spectrumLeft.assign(size, Complex{0.0f, 0.0f});
    spectrumRight.assign(size, Complex{0.0f, 0.0f});
    window.resize(size);
    for (int i = 0; i < size; ++i)
        window[i] = (1.0f - std::cos(static_cast<float>(i) * kTwoPi / static_cast<float>(size - 1))) * 0.5f;
    inputCount = 0;
    readPosition = 0;
    outputAvailable = 0;
    // Any allocation failure throws from assign or resize before this point, so ready is set only
    // when every buffer is sized.
    ready = true;
    return true;
}

void CenterCanceller::ProcessFloat(const float* input, int frames, float* output, int& producedFrames) {
    producedFrames = frames;
    const float a = amount;
    // Amount is read once, so one call uses one value throughout.
    if (!ready || a == 0.0f) {
        if (output != input) std::copy(input, input + 2 * frames, output);
        return;
    }
    if (a < 0.0f) {
        // keep scales each channel's distance from the mid. With amount -0.5, left 1.0 and right
        // 0: keep 0.5, mid 0.5, output 0.75 and 0.25. At -1 both channels become the mid.
        const float keep = 1.0f + a;
        for (int i = 0; i < frames; ++i) {
            const float left = input[2 * i];
            const float right = input[2 * i + 1];
            const float mid = (left + right) * 0.5f;
            output[2 * i] = (left - mid) * keep + mid;
            output[2 * i + 1] = (right - mid) * keep + mid;
        }
        return;
    }
    const int n = fftSize;
    const int ring = 2 * n;
    for (int i = 0; i < frames; ++i) {
        inputLeft[inputCount] = input[2 * i];
        inputRight[inputCount] = input[2 * i + 1];
        if (++inputCount == n) {
            ProcessBlock();
            // Slides the block by one hop, so the next block shares three quarters of its frames
            // with this one.
            std::copy(inputLeft.begin() + hopSize, inputLeft.end(), inputLeft.begin());
            std::copy(inputRight.begin() + hopSize, inputRight.end(), inputRight.begin());
            inputCount = n - hopSize;
        }
        // Latency trace: the first block completes on frame N-1, and that same frame reads ring
        // slot 0, which holds input frame 0. This gives the N-1 frame lag; before that, silence is
        // output.
        if (outputAvailable > 0) {
            output[2 * i] = outputLeft[readPosition];
            output[2 * i + 1] = outputRight[readPosition];
            // Each slot is zeroed as it is read, so the ring is ready for the next overlap-add.
            outputLeft[readPosition] = 0.0f;
            outputRight[readPosition] = 0.0f;
            if (++readPosition == ring) readPosition = 0;
            --outputAvailable;
        } else {
            output[2 * i] = 0.0f;
            output[2 * i + 1] = 0.0f;
        }
    }
}

void CenterCanceller::Process16(const int16_t* input, int frames, int16_t* output, int& producedFrames) {
    producedFrames = frames;
    float scratch[2 * kScratchFrames];
    for (int done = 0; done < frames;) {
        // 1300 frames are done as pieces of 512, 512 and 276, each converted into the stack
        // scratch, processed in place and converted back.
        const int piece = std::min(kScratchFrames, frames - done);
        for (int i = 0; i < 2 * piece; ++i) scratch[i] = Sample16ToFloat(input[2 * done + i]);
        int produced = 0;
        ProcessFloat(scratch, piece, scratch, produced);
        for (int i = 0; i < 2 * piece; ++i) output[2 * done + i] = FloatToSample16(scratch[i]);
        done += piece;
    }
}

void CenterCanceller::ProcessBlock() {
    const int n = fftSize;
    for (int i = 0; i < n; ++i) {
        spectrumLeft[i] = {inputLeft[i] * window[i], 0.0f};
        spectrumRight[i] = {inputRight[i] * window[i], 0.0f};
    }
    ComputeFft(spectrumLeft.data(), n, false);
    ComputeFft(spectrumRight.data(), n, false);

    const float a = amount;
    for (int i = 0; i <= n / 2; ++i) {
        const Complex left = spectrumLeft[i];
        const Complex right = spectrumRight[i];
        const Complex mid = (left + right) * 0.5f;
        const Complex side = (left - right) * 0.5f;
        const float midMagnitude = std::sqrt(mid.re * mid.re + mid.im * mid.im);
        const float sideMagnitude = std::sqrt(side.re * side.re + side.im * side.im);
        // Bins that are close to silent keep their transformed values unchanged.
        if (midMagnitude + sideMagnitude < 1e-10f) continue;
        const float centre = midMagnitude / (midMagnitude + sideMagnitude + 1e-10f);
        float phase = std::atan2(left.im, left.re) - std::atan2(right.im, right.re);
        while (phase > kPi) phase -= kTwoPi;
        while (phase < -kPi) phase += kTwoPi;
        // For a bin with left equal to right: side 0, centre close to 1, phase 0, so gain is 1 -
        // amount. At amount 1 the mid is removed and the bin becomes zero.
        float gain = 1.0f - ((std::cos(phase) * 0.5f + 0.5f) * 0.3f + centre * 0.7f) * a;
        if (gain < 0.0f) gain = 0.0f;
        spectrumLeft[i] = mid * gain + side;
        spectrumRight[i] = mid * gain - side;
    }
    // Only bins 0 to N/2 were filtered. The upper half is rebuilt as their conjugates, so the
    // inverse transform is real; only .re is used below.
    for (int i = 1; i < n / 2; ++i) {
        spectrumLeft[n - i] = Conjugate(spectrumLeft[i]);
        spectrumRight[n - i] = Conjugate(spectrumRight[i]);
    }
    ComputeFft(spectrumLeft.data(), n, true);
    ComputeFft(spectrumRight.data(), n, true);

    // The window is applied before and after; four blocks overlap.
    const float scale = 1.0f / (static_cast<float>(n / hopSize) * 0.5f);
    const int ring = 2 * n;
    for (int j = 0; j < n; ++j) {
        // Block frame j lands j slots after the next frame to be read, so the block's first frame
        // is read at once.
        const int k = (readPosition + j) % ring;
        outputLeft[k] += spectrumLeft[j].re * window[j] * scale;
        outputRight[k] += spectrumRight[j].re * window[j] * scale;
    }
    // Only one hop becomes final per block; the rest of the block still waits for the later blocks
    // that overlap it.
    outputAvailable += hopSize;
}

// The acquire pairs with the release store below, so a thread that sees the pointer also sees the
// initialised buffers.
CenterCanceller* GetCenterCanceller() { return g_CenterCancellerInstance.load(std::memory_order_acquire); }

void EnsureCenterCanceller() {
    if (GetCenterCanceller()) return;
    // Allocation failure, either here or inside Init, leaves the instance null, so a later call
    // tries again.
    CenterCanceller* canceller = new (std::nothrow) CenterCanceller;
    if (!canceller) return;
    try {
        canceller->Init(4096);
    } catch (const std::bad_alloc&) {
        delete canceller;
        return;
    }
    g_CenterCancellerInstance.store(canceller, std::memory_order_release);
}
