// A voice's envelopes, advanced a block at a time: delay, attack, hold,
// decay, sustain and release. The volume envelope's attack rises linearly
// in amplitude and its decay and release fall linearly in decibels (100 dB
// in the generator's time); the modulation envelope's attack rises on the
// convex curve and its decay and release are linear.
#pragma once

#include <cstdint>

class Sf2Envelope {
  public:
    enum class Stage { Delay, Attack, Hold, Decay, Sustain, Release, Done };
    // Times in timecents (already with their key scaling), sustain 0..1 of
    // full; rate in Hz; decibels true for the volume envelope's shape.
    void Start(uint32_t rate, bool decibels, int delay, int attack, int hold, int decay, double sustain, int release);
    // Level after frames more frames.
    double Advance(uint32_t frames);
    // Into the release from wherever the level is; releaseTimecents as Start's.
    void Release(int releaseTimecents);
    double Level() const { return level_; }
    Stage CurrentStage() const { return stage_; }
    bool Finished() const { return stage_ == Stage::Done; }

  private:
    double Fall(double rate, uint32_t frames) const;
    uint32_t rate_ = 44100;
    bool decibels_ = true;
    Stage stage_ = Stage::Done;
    double left_ = 0;  // frames left in delay and hold
    double level_ = 0, attack_ = 0, attackRate_ = 0, holdFrames_ = 0, decayRate_ = 0, sustain_ = 1, releaseRate_ = 0;
};

// Frames of a time in timecents at rate, held to the generators' range.
double TimecentsToFrames(double timecents, uint32_t rate);
