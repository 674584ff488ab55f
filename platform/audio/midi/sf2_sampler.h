// Reads a voice's sample at a fractional step per output frame: linear
// interpolation, or a windowed sinc whose cutoff follows the step, so a
// sample played far above its root does not fold its top octave back down.
// Loops (continuously, or until release) wrap without a seam.
#pragma once

#include <cstdint>

struct Sf2SampleCursor {
    const int16_t* frames = nullptr;
    int64_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    bool looping = false;  // the loop is being played
    bool ended = false;    // past the end of an unlooped sample
    bool wrapped = false;  // been round the loop: what precedes its start is its end
    double pos = 0;
};

// For a loop that reads the frames itself: how many frames from here (at
// most frames) read only c.frames[int(pos)] and the one after, and then
// the cursor settled after a last frame read at lastPos.
uint32_t SampleLinearRun(const Sf2SampleCursor& c, uint32_t frames, double step);
// The sinc's kernel for a step: taps a row, left of them before the
// position, a row for each of phases + 1 fractional positions.
struct Sf2SincKernel {
    int taps, left, phases;
    const float* table;
};
Sf2SincKernel SampleSincKernel(double step);
// As SampleLinearRun, for the kernel's reach.
uint32_t SampleSincRun(const Sf2SampleCursor& c, uint32_t frames, double step, const Sf2SincKernel& k);
void SampleSettle(Sf2SampleCursor& c, double lastPos, double step);

// Up to frames frames at step into out; fewer when the sample ends.
uint32_t SampleLinear(Sf2SampleCursor& c, float* out, uint32_t frames, double step);
uint32_t SampleSinc(Sf2SampleCursor& c, float* out, uint32_t frames, double step);
