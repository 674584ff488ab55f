#include "platform/audio/midi/sf2_sampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/kaiser_window.h"

namespace {

constexpr double kPi = kAudioPi;
constexpr float kScale = 1.0f / 32768.0f;

// Sinc kernels: for a step up to 1 eight taps cut at the sample's own
// Nyquist; above, the cutoff falls with the step (kClassesPerOctave
// classes an octave, up to kMaxClass) a little below the output's Nyquist,
// so the kernel's transition band ends before what would fold back, and
// the kernel widens with it.
constexpr int kZeroCrossings = 4;  // each side, at the kernel's cutoff
constexpr double kKaiserBeta = 7.0;
constexpr double kStepCutoff = 0.85;  // of the output's Nyquist, for steps above 1
constexpr int kPhases = 256;
constexpr int kClassesPerOctave = 8;
constexpr int kMaxClass = 3 * kClassesPerOctave;  // steps up to 8

struct Kernel {
    int taps = 0, left = 0;    // taps, and how many of them are before the position
    std::vector<float> table;  // (kPhases + 1) rows of taps
};

struct Kernels {
    Kernel byClass[kMaxClass + 1];
    Kernels() {
        for (int c = 0; c <= kMaxClass; ++c) {
            // Of the sample's Nyquist.
            double cutoff = c == 0 ? 1.0 : kStepCutoff * std::pow(2.0, -double(c) / kClassesPerOctave);
            double halfWidth = kZeroCrossings / cutoff;
            Kernel& k = byClass[c];
            k.left = int(std::ceil(halfWidth)) - 1;
            // Whole groups of four taps (the last ones zero past the
            // window), so the taps' loop runs in vector steps.
            k.taps = (2 * (k.left + 1) + 3) / 4 * 4;
            k.table.resize(size_t(kPhases + 1) * k.taps);
            for (int p = 0; p <= kPhases; ++p) {
                double frac = double(p) / kPhases, sum = 0;
                float* row = &k.table[size_t(p) * k.taps];
                for (int t = 0; t < k.taps; ++t) {
                    double x = t - k.left - frac;
                    double u = cutoff * x;
                    double sinc = u == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
                    row[t] = float(sinc * KaiserWindow(x / halfWidth, kKaiserBeta));
                    sum += row[t];
                }
                for (int t = 0; t < k.taps; ++t) row[t] = float(row[t] / sum);
            }
        }
    }
};

const Kernel& KernelFor(double step) {
    static const Kernels kernels;
    int c = step <= 1 ? 0 : int(std::ceil(std::log2(step) * kClassesPerOctave - 1e-9));
    return kernels.byClass[std::min(kMaxClass, std::max(0, c))];
}

// One frame of the sample with its loop and ends applied.
float Fetch(const Sf2SampleCursor& c, int64_t i) {
    if (c.looping && (i >= c.loopEnd || (c.wrapped && i < c.loopStart)))
        i = c.loopStart + ((i - c.loopStart) % (c.loopEnd - c.loopStart) + (c.loopEnd - c.loopStart)) %
                              (c.loopEnd - c.loopStart);
    return i < c.start || i >= c.end ? 0.0f : c.frames[i] * kScale;
}

// After each frame: wrap into the loop or stop at the end. False once ended.
bool Step(Sf2SampleCursor& c, double step) {
    c.pos += step;
    if (c.looping) {
        double length = double(c.loopEnd - c.loopStart);
        if (c.pos >= double(c.loopEnd)) {
            c.pos = double(c.loopStart) + std::fmod(c.pos - double(c.loopStart), length);
            c.wrapped = true;
        }
    } else if (c.pos >= double(c.end)) {
        c.ended = true;
    }
    return !c.ended;
}

// How many frames from here read only frames in [first, limit) with
// reach taps before and after the position (a fast run needs no checks).
uint32_t SafeRun(const Sf2SampleCursor& c, uint32_t frames, double step, int before, int after) {
    int64_t limit = c.looping ? c.loopEnd : c.end;
    int64_t first = c.looping && c.wrapped ? c.loopStart : c.start;
    double last = double(limit - 1 - after);  // the highest position whose taps stay inside
    if (c.pos - before < double(first) || c.pos > last) return 0;
    double n = std::floor((last - c.pos) / step) + 1;
    return uint32_t(std::min<double>(frames, n));
}

}  // namespace

uint32_t SampleLinearRun(const Sf2SampleCursor& c, uint32_t frames, double step) {
    return SafeRun(c, frames, step, 0, 1);
}

Sf2SincKernel SampleSincKernel(double step) {
    const Kernel& k = KernelFor(step);
    return {k.taps, k.left, kPhases, k.table.data()};
}

uint32_t SampleSincRun(const Sf2SampleCursor& c, uint32_t frames, double step, const Sf2SincKernel& k) {
    return SafeRun(c, frames, step, k.left, k.taps - k.left - 1);
}

void SampleSettle(Sf2SampleCursor& c, double lastPos, double step) {
    c.pos = lastPos;
    Step(c, step);
}

uint32_t SampleLinear(Sf2SampleCursor& c, float* out, uint32_t frames, double step) {
    uint32_t done = 0;
    while (done < frames && !c.ended) {
        uint32_t run = SafeRun(c, frames - done, step, 0, 1);
        if (run == 0) {
            int64_t i = int64_t(c.pos);
            float frac = float(c.pos - double(i));
            float a = Fetch(c, i), b = Fetch(c, i + 1);
            out[done++] = a + (b - a) * frac;
            Step(c, step);
            continue;
        }
        const int16_t* f = c.frames;
        double pos = c.pos;
        for (uint32_t k = 0; k < run; ++k) {
            int64_t i = int64_t(pos);
            float frac = float(pos - double(i));
            float a = f[i] * kScale, b = f[i + 1] * kScale;
            out[done + k] = a + (b - a) * frac;
            pos += step;
        }
        done += run;
        c.pos = pos - step;
        Step(c, step);
    }
    return done;
}

uint32_t SampleSinc(Sf2SampleCursor& c, float* out, uint32_t frames, double step) {
    const Kernel& k = KernelFor(step);
    const int taps = k.taps, left = k.left;
    uint32_t done = 0;
    while (done < frames && !c.ended) {
        uint32_t run = SafeRun(c, frames - done, step, left, taps - left - 1);
        if (run == 0) {
            int64_t i = int64_t(c.pos);
            const float* row = &k.table[size_t((c.pos - double(i)) * kPhases) * taps];
            float v = 0;
            for (int t = 0; t < taps; ++t) v += row[t] * Fetch(c, i + t - left);
            out[done++] = v;
            Step(c, step);
            continue;
        }
        double pos = c.pos;
        for (uint32_t n = 0; n < run; ++n) {
            int64_t i = int64_t(pos);
            const float* row = &k.table[size_t((pos - double(i)) * kPhases) * taps];
            const int16_t* f = c.frames + i - left;
            float v = 0;
            for (int t = 0; t < taps; ++t) v += row[t] * float(f[t]);
            out[done + n] = v * kScale;
            pos += step;
        }
        done += run;
        c.pos = pos - step;
        Step(c, step);
    }
    return done;
}
