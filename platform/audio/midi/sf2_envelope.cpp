/*
 * Runs an envelope through delay, attack, hold, decay, sustain and release, with times in
 * timecents. Start turns those times into per-frame rates; Advance spends a block of frames across
 * stage boundaries and returns the level, and Release moves to the release stage. A decibel
 * envelope falls by powers of ten and ends below kSilent; a linear one falls straight.
 */
#include "platform/audio/midi/sf2_envelope.h"

#include <algorithm>
#include <cmath>

namespace {
// Below -100 dB a volume envelope's voice is silent.
constexpr double kSilent = 1e-5;
constexpr double kDecibelSpan = 5.0;  // 100 dB, in powers of ten of amplitude
}  // namespace

double TimecentsToFrames(double timecents, uint32_t rate) {
    // Clamped to -12000..8000 and converted as 2^(tc/1200) seconds; e.g. -1200 at 44100 Hz gives
    // 22050 frames.
    timecents = std::max(-12000.0, std::min(8000.0, timecents));
    return rate * std::pow(2.0, timecents / 1200.0);
}

void Sf2Envelope::Start(uint32_t rate, bool decibels, int delay, int attack, int hold, int decay, double sustain,
                        int release) {
    rate_ = rate;
    decibels_ = decibels;
    level_ = attack_ = 0;
    // -12000 or less means no delay at all, rather than the roughly 43 frames at 44.1 kHz that the
    // clamp would give.
    left_ = delay <= -12000 ? 0 : TimecentsToFrames(delay, rate);
    attackRate_ = 1.0 / std::max(1.0, TimecentsToFrames(attack, rate));
    holdFrames_ = hold <= -12000 ? 0 : TimecentsToFrames(hold, rate);
    // Per frame: decibels fall 100 dB over the time, linear shapes full scale.
    double decayFrames = std::max(1.0, TimecentsToFrames(decay, rate));
    // E.g. a decibel decay over 44100 frames falls 5/44100 powers of ten per frame, which is 100
    // dB in one second.
    decayRate_ = decibels ? kDecibelSpan / decayFrames : 1.0 / decayFrames;
    sustain_ = std::max(0.0, std::min(1.0, sustain));
    stage_ = Stage::Done;
    // stage_ is Done here so Release only stores releaseRate_ and leaves the stage alone.
    Release(release);  // only sets the rate while done
    stage_ = left_ > 0 ? Stage::Delay : Stage::Attack;
}

void Sf2Envelope::Release(int releaseTimecents) {
    double frames = std::max(1.0, TimecentsToFrames(releaseTimecents, rate_));
    releaseRate_ = decibels_ ? kDecibelSpan / frames : 1.0 / frames;
    if (stage_ == Stage::Done) return;
    // A note released during its delay never sounded, so it ends at once at level 0.
    stage_ = stage_ == Stage::Delay ? Stage::Done : Stage::Release;
    if (stage_ == Stage::Done) level_ = 0;
}

// The level after falling at rate for frames frames.
double Sf2Envelope::Fall(double rate, uint32_t frames) const {
    // Decibel levels are multiplied by 10^(-rate·frames), linear ones reduced by rate·frames and
    // may go below zero.
    return decibels_ ? level_ * std::pow(10.0, -rate * frames) : level_ - rate * frames;
}

double Sf2Envelope::Advance(uint32_t frames) {
    double n = frames;
    while (n > 0) {
        switch (stage_) {
            case Stage::Delay:
            case Stage::Hold: {
                double take = std::min(n, left_);
                left_ -= take;
                n -= take;
                if (left_ <= 0) stage_ = stage_ == Stage::Delay ? Stage::Attack : Stage::Decay;
                break;
            }
            case Stage::Attack: {
                // Only the frames needed to reach full scale are taken, so the rest of the block
                // carries on into Hold; e.g. a rate of 0.01 from 0 takes 100 frames.
                double take = std::min(n, std::ceil((1 - attack_) / attackRate_));
                attack_ = std::min(1.0, attack_ + attackRate_ * take);
                // The modulation envelope rises on the convex curve (most of
                // the way early), the volume envelope straight in amplitude.
                level_ = decibels_ ? attack_ : attack_ <= 0 ? 0 : std::max(0.0, 1 + (40.0 / 96.0) * std::log10(attack_));
                n -= take;
                if (attack_ >= 1) {
                    stage_ = Stage::Hold;
                    left_ = holdFrames_;
                }
                break;
            }
            case Stage::Decay: {
                // Decay spends the rest of the block; a result at or below sustain is clamped to
                // it and moves to Sustain.
                double next = Fall(decayRate_, uint32_t(n));
                n = 0;
                if (next <= sustain_) next = sustain_, stage_ = Stage::Sustain;
                level_ = next;
                if (decibels_ && level_ < kSilent) stage_ = Stage::Done, level_ = 0;
                break;
            }
            case Stage::Sustain:
                n = 0;
                if (decibels_ && level_ < kSilent) stage_ = Stage::Done, level_ = 0;
                break;
            case Stage::Release:
                level_ = Fall(releaseRate_, uint32_t(n));
                n = 0;
                // The linear release ends once it drops under zero; from then on Advance returns
                // 0.
                if (level_ < (decibels_ ? kSilent : 0.0)) stage_ = Stage::Done, level_ = 0;
                break;
            case Stage::Done:
                return 0;
        }
    }
    return level_;
}
