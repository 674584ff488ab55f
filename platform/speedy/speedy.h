// Speedy: speech sped up or slowed down through a Sonic stream, with our
// nonlinear speedup on top. The functions keep the Sonic stream's names and
// arguments (Sonic itself is linked under other names, see sonic_core.h).
//
// With the nonlinear speedup on, the stream measures how fast the sound
// changes in each short frame and gives steady stretches (vowels, held
// tones, pauses) a larger change of speed than changing ones (consonants,
// transitions, noise bursts), holding the mean over about a second at the
// requested speed. Off, every sample is played at the requested speed.
//
// Samples are interleaved floats; counts are frames (one sample per
// channel). Not thread-safe: one caller at a time per stream.
#pragma once

typedef struct SpeedyStream* sonicStream;

// A new stream, null when it cannot be made (a rate or channel count out of
// range, no memory). Speed, pitch, rate and volume start at 1.
sonicStream sonicCreateStream(int sampleRate, int numChannels);
void sonicDestroyStream(sonicStream stream);

// Turns the nonlinear speedup on for what is written from now on. strength
// says how far the local speed may stray from the requested one: 0 turns
// it off (uniform speed), 1.0 is the standard amount (the local change of
// speed ranges from about half to about one and a half times the requested
// change, counted in octaves of speed), and values are held within [0, 2].
// At a requested speed of 1 every stretch stays at speed 1.
void sonicEnableNonlinearSpeedup(sonicStream stream, float strength);

// The requested speed (1 = unchanged; 2 = twice as fast) and pitch factor
// (2 = an octave up); both apply to what is processed from now on.
void sonicSetSpeed(sonicStream stream, float speed);
void sonicSetPitch(sonicStream stream, float pitch);

// Adds frames of interleaved samples; false when memory ran out.
int sonicWriteFloatToStream(sonicStream stream, const float* samples, int numSamples);
// Takes up to maxSamples frames of output; the frames given, 0 when none
// are ready.
int sonicReadFloatFromStream(sonicStream stream, float* samples, int maxSamples);
// Processes everything written so far, as at the end of the input, so that
// reading gives the whole tail; false when memory ran out.
int sonicFlushStream(sonicStream stream);
