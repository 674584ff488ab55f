#include "platform/audio/midi/sf2_voice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Soft pedal: notes struck under it are quieter and darker.
constexpr double kSoftAttenuationCb = 50;
constexpr double kSoftCutoffCents = -1200;
// The most sample frames a voice moves on per output frame (ten octaves
// above its rate): tuning a note further only aliases.
constexpr double kMaxStep = 1024;
constexpr double kFontAttenuationScale = 0.4;
// An exclusive class cuts its partner this fast (timecents, about 8 ms to -100 dB).
constexpr int kCutTimecents = -8400;

double AbsoluteCentsToHz(double cents) { return 8.176 * std::exp2(cents / 1200.0); }

int64_t Clamp64(int64_t x, int64_t lo, int64_t hi) { return std::max(lo, std::min(hi, x)); }

// A block read from a cursor whose every frame (with the reader's reach)
// lies inside its sample, filtered, kept in buffer (for the sends) and mixed into out with
// gliding side gains. The position of the last frame read.
// The block's filter, a copy the loop keeps in registers.
struct Unfiltered {
    float operator()(float v) { return v; }
};
struct Steady {
    Sf2Filter::Run run;
    float operator()(float v) { return run.Fixed(v); }
};
struct Gliding {
    Sf2Filter::Run run;
    float operator()(float v) { return run.Next(v); }
};

// Reads a frame of the sample: linearly, or through the sinc's kernel.
struct LinearRead {
    float operator()(const int16_t* f, double pos) const {
        int64_t at = int64_t(pos);
        float frac = float(pos - double(at));
        float a = f[at], b = f[at + 1];
        return a + (b - a) * frac;
    }
};
struct SincRead {
    Sf2SincKernel k;
    float operator()(const int16_t* f, double pos) const {
        int64_t at = int64_t(pos);
        const float* row = k.table + size_t((pos - double(at)) * k.phases) * k.taps;
        const int16_t* x = f + at - k.left;
        // Four running sums, one a lane, so the adds need not wait on each other.
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int t = 0; t < k.taps; t += 4) {
            s0 += row[t] * float(x[t]);
            s1 += row[t + 1] * float(x[t + 1]);
            s2 += row[t + 2] * float(x[t + 2]);
            s3 += row[t + 3] * float(x[t + 3]);
        }
        return (s0 + s1) + (s2 + s3);
    }
};

template <typename Read, typename Filter>
double FusedBlock(const Read& read, const Sf2SampleCursor& c, double step, uint32_t frames, float* buffer, float* out, float gl,
                   float dgl, float gr, float dgr, Filter& filter) {
    const int16_t* f = c.frames;
    const float scale = 1.0f / 32768.0f;
    double pos = c.pos;
    Filter local = filter;  // nothing the stores below reach
    for (uint32_t i = 0; i < frames; ++i) {
        float v = local(read(f, pos) * scale);
        pos += step;
        buffer[i] = v;
        gl += dgl, gr += dgr;
        out[2 * i] += v * gl;
        out[2 * i + 1] += v * gr;
    }
    filter = local;
    return pos - step;
}

}  // namespace

// A generator's value with its modulators, held to its range. The fine
// tune carries the pitch wheel and is held only to a wide pitch range.
double Sf2Voice::Final(int g) const {
    if (g == kGenFineTune) return std::max(-24000.0, std::min(24000.0, gen_[g] + mod_[g]));
    double v = gen_[g] + mod_[g];
    v = std::max(-2147483647.0, std::min(2147483647.0, v));
    return ClampGenerator(g, int(std::lround(v)));
}

bool Sf2Voice::Start(const SoundFontVoiceZone& zone, std::shared_ptr<const SoundFont> font,
                     const Sf2NoteContext& note, const ModulatorInputs& inputs, double tuningCents) {
    *this = Sf2Voice();
    const int* gen = zone.gen;
    const SoundFontSample& s = *zone.sample;
    const std::vector<int16_t>& frames = font->Frames();
    int64_t total = int64_t(frames.size());
    auto address = [&](uint32_t base, int fine, int coarse, int64_t lo, int64_t hi) {
        return Clamp64(int64_t(base) + fine + int64_t(coarse) * 32768, lo, hi);
    };
    cursor_.frames = frames.data();
    cursor_.start = address(s.start, gen[kGenStartOffset], gen[kGenStartCoarseOffset], 0, total);
    cursor_.end = address(s.end, gen[kGenEndOffset], gen[kGenEndCoarseOffset], cursor_.start, total);
    cursor_.loopStart = address(s.loopStart, gen[kGenLoopStartOffset], gen[kGenLoopStartCoarseOffset], cursor_.start,
                                cursor_.end);
    cursor_.loopEnd =
        address(s.loopEnd, gen[kGenLoopEndOffset], gen[kGenLoopEndCoarseOffset], cursor_.loopStart, cursor_.end);
    if (cursor_.end - cursor_.start < 1) return false;
    loopMode_ = gen[kGenSampleModes] & 3;
    cursor_.looping = (loopMode_ == 1 || loopMode_ == 3) && cursor_.loopEnd - cursor_.loopStart >= 2;
    cursor_.pos = double(cursor_.start);

    note_ = note;
    font_ = std::move(font);
    std::copy(gen, gen + kGenCount, gen_);
    for (int g = 0; g < kGenCount; ++g)
        if (g != kGenKeyRange && g != kGenVelRange) gen_[g] = ClampGenerator(g, gen_[g]);
    mods_ = zone.mods;
    exclusiveClass_ = gen_[kGenExclusiveClass];
    // The key and velocity generators stand in for the note's own everywhere.
    modKey_ = gen_[kGenKeynum] >= 0 ? gen_[kGenKeynum] : note.key;
    modVelocity_ = gen_[kGenVelocity] > 0 ? gen_[kGenVelocity] : note.velocity;
    int root = gen_[kGenOverridingRootKey] >= 0 ? gen_[kGenOverridingRootKey] : s.rootKey;
    keyPitchCents_ = (modKey_ - root) * double(gen_[kGenScaleTuning]) + s.pitchCorrection;
    stepBase_ = double(s.rate) / note.rate;
    active_ = true;
    Update(inputs, tuningCents);

    // Envelopes and LFOs take their times at the start.
    int keyOffset = 60 - modKey_;
    auto env = [&](Sf2Envelope& e, bool decibels, int first, double sustain) {
        int keyHold = int(Final(first + 6)) * keyOffset, keyDecay = int(Final(first + 7)) * keyOffset;
        e.Start(note.rate, decibels, int(Final(first)), int(Final(first + 1)), int(Final(first + 2)) + keyHold,
                int(Final(first + 3)) + keyDecay, sustain, int(Final(first + 5)));
    };
    env(volEnv_, true, kGenDelayVolEnv, std::pow(10.0, -Final(kGenSustainVolEnv) / 200.0));
    env(modEnv_, false, kGenDelayModEnv, 1.0 - Final(kGenSustainModEnv) / 1000.0);
    releaseVol_ = int(Final(kGenReleaseVolEnv));
    releaseMod_ = int(Final(kGenReleaseModEnv));
    auto delayFrames = [&](int g) { return Final(g) <= -12000 ? 0.0 : TimecentsToFrames(Final(g), note.rate); };
    modLfo_.Start(note.rate, delayFrames(kGenDelayModLfo), int(Final(kGenFreqModLfo)));
    vibLfo_.Start(note.rate, delayFrames(kGenDelayVibLfo), int(Final(kGenFreqVibLfo)));
    filter_.Reset();
    return true;
}

void Sf2Voice::Update(const ModulatorInputs& inputs, double tuningCents) {
    ModulatorInputs in = inputs;
    in.key = modKey_;
    in.velocity = modVelocity_;
    std::fill(mod_, mod_ + kGenCount, 0.0);
    ApplyModulators(mods_, in, mod_);
    if (note_.soft) {
        mod_[kGenInitialAttenuation] += kSoftAttenuationCb;
        mod_[kGenInitialFilterFc] += kSoftCutoffCents;
    }
    pitchCents_ = keyPitchCents_ + Final(kGenCoarseTune) * 100 + Final(kGenFineTune) + tuningCents;
    cutoffCents_ = Final(kGenInitialFilterFc);
    resonanceCb_ = Final(kGenInitialFilterQ);
    // The font's own attenuation counts at kFontAttenuationScale, as on the
    // hardware fonts are voiced for; the modulators' counts in full.
    attenuationCb_ = std::max(0.0, std::min(1440.0, gen_[kGenInitialAttenuation] * kFontAttenuationScale +
                                                        mod_[kGenInitialAttenuation]));
    pan_ = Final(kGenPan);
    reverbSend_ = Final(kGenReverbSend) / 1000.0;
    chorusSend_ = Final(kGenChorusSend) / 1000.0;
    modLfoToPitch_ = Final(kGenModLfoToPitch);
    vibLfoToPitch_ = Final(kGenVibLfoToPitch);
    modEnvToPitch_ = Final(kGenModEnvToPitch);
    modLfoToCutoff_ = Final(kGenModLfoToFilterFc);
    modEnvToCutoff_ = Final(kGenModEnvToFilterFc);
    modLfoToVolume_ = Final(kGenModLfoToVolume);
    modLfo_.SetFrequency(int(Final(kGenFreqModLfo)));
    vibLfo_.SetFrequency(int(Final(kGenFreqVibLfo)));
    // What the blocks use while no envelope or LFO moves them.
    steadyStep_ = std::min(kMaxStep, stepBase_ * std::exp2(pitchCents_ / 1200.0));
    steadyGain_ = std::pow(10.0, -attenuationCb_ / 200.0);
    double angle = (pan_ + 500) / 1000.0 * kPi / 2;
    panLeft_ = float(std::cos(angle));
    panRight_ = float(std::sin(angle));
    dirty = false;
}

void Sf2Voice::Release() {
    if (!active_ || released_) return;
    released_ = true;
    heldByPedal = heldBySostenuto = false;
    volEnv_.Release(releaseVol_);
    modEnv_.Release(releaseMod_);
    if (loopMode_ == 3) cursor_.looping = false;  // the rest of the sample plays out
    if (volEnv_.Finished()) Stop();
}

void Sf2Voice::Cut() {
    if (!active_) return;
    released_ = true;
    heldByPedal = heldBySostenuto = false;
    volEnv_.Release(kCutTimecents);
    if (volEnv_.Finished()) Stop();
}

void Sf2Voice::Stop() {
    active_ = false;
    font_.reset();
}

void Sf2Voice::Render(float* out, float* reverb, float* chorus, uint32_t frames, bool sinc) {
    if (!active_ || frames == 0) return;
    if (volEnv_.CurrentStage() == Sf2Envelope::Stage::Delay) {
        volEnv_.Advance(frames);
        modEnv_.Advance(frames);
        modLfo_.Advance(frames);
        vibLfo_.Advance(frames);
        return;
    }
    double modEnv = modEnv_.Level();
    double modLfo = modLfo_.Advance(frames), vibLfo = vibLfo_.Advance(frames);
    modEnv_.Advance(frames);

    double step = steadyStep_;
    if (modEnvToPitch_ != 0 || modLfoToPitch_ != 0 || vibLfoToPitch_ != 0) {
        double cents = pitchCents_ + modEnv * modEnvToPitch_ + modLfo * modLfoToPitch_ + vibLfo * vibLfoToPitch_;
        step = std::min(kMaxStep, stepBase_ * std::exp2(cents / 1200.0));
    }
    double cutoff = cutoffCents_ + modEnv * modEnvToCutoff_ + modLfo * modLfoToCutoff_;
    double cutoffHz = AbsoluteCentsToHz(std::max(1500.0, std::min(13500.0, cutoff)));
    double envStart = volEnv_.Level();
    double envEnd = volEnv_.Advance(frames);
    double gain = steadyGain_;
    if (modLfoToVolume_ != 0) {
        // The tremolo may lift the level above the attenuation's floor of 0 cB.
        double cb = std::max(-960.0, std::min(1440.0, attenuationCb_ - modLfo * modLfoToVolume_));
        gain = std::pow(10.0, -cb / 200.0);
    }
    // The level (envelope and attenuation) and the pan glide across the
    // block: each side's gain from the last block's to this one's.
    float level = float(envEnd * gain), left = panLeft_, right = panRight_;
    bool first = lastAmp_ < 0;
    float amp0 = first ? float(envStart * gain) : lastAmp_;
    float l0 = first ? left : lastLeft_, r0 = first ? right : lastRight_;
    float inv = 1.0f / float(frames);
    float gl = amp0 * l0, gr = amp0 * r0;
    float dgl = (level * left - gl) * inv, dgr = (level * right - gr) * inv;
    float rev = float(reverbSend_), cho = float(chorusSend_);
    bool sends = rev > 0 || cho > 0;

    uint32_t got;
    Sf2SincKernel kernel{};
    if (sinc) kernel = SampleSincKernel(step);
    uint32_t inside = sinc ? SampleSincRun(cursor_, frames, step, kernel) : SampleLinearRun(cursor_, frames, step);
    if (inside == frames) {
        // The whole block inside the sample: read, filter and mix in one
        // pass, so the filter's chain from frame to frame overlaps the rest.
        const float firstValue = cursor_.frames[int64_t(cursor_.pos)] * (1.0f / 32768.0f);
        Sf2Filter::Run run;
        double pos;
        auto block = [&](auto& filter) {
            return sinc ? FusedBlock(SincRead{kernel}, cursor_, step, frames, buffer_, out, gl, dgl, gr, dgr, filter)
                        : FusedBlock(LinearRead{}, cursor_, step, frames, buffer_, out, gl, dgl, gr, dgr, filter);
        };
        if (!filter_.Begin(frames, cutoffHz, resonanceCb_, note_.rate, firstValue, run)) {
            Unfiltered none;
            pos = block(none);
        } else if (run.moving) {
            Gliding gliding{run};
            pos = block(gliding);
            filter_.End(gliding.run);
        } else {
            Steady steady{run};
            pos = block(steady);
            filter_.End(steady.run);
        }
        SampleSettle(cursor_, pos, step);
        got = frames;
    } else {
        got = sinc ? SampleSinc(cursor_, buffer_, frames, step) : SampleLinear(cursor_, buffer_, frames, step);
        filter_.Process(buffer_, got, cutoffHz, resonanceCb_, note_.rate);
        for (uint32_t i = 0; i < got; ++i) {
            gl += dgl, gr += dgr;
            out[2 * i] += buffer_[i] * gl;
            out[2 * i + 1] += buffer_[i] * gr;
        }
    }
    if (sends) {
        float amp = amp0, dAmp = (level - amp0) * inv;
        for (uint32_t i = 0; i < got; ++i) {
            amp += dAmp;
            float v = buffer_[i] * amp;
            reverb[i] += v * rev;
            chorus[i] += v * cho;
        }
    }
    lastAmp_ = level;
    lastLeft_ = left, lastRight_ = right;
    if (cursor_.ended || volEnv_.Finished()) Stop();
}
