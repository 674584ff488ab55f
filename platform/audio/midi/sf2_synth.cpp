#include "platform/audio/midi/sf2_synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSilentLevel = 1e-5f;  // -100 dB: a released voice ends here
// The most sample frames a voice moves on per output frame (ten octaves
// above its rate): tuning a file pushes further only aliases.
constexpr double kMaxStep = 1024;

double TimecentsToFrames(int timecents, uint32_t rate) {
    timecents = std::max(-12000, std::min(8000, timecents));
    return rate * std::pow(2.0, timecents / 1200.0);
}
// A controller's loudness curve: the square of its value (the concave
// curve of the default modulators, near enough).
double ControllerGain(int value) { return (value / 127.0) * (value / 127.0); }

// The windowed-sinc kernel of the sinc interpolation: kSincTaps taps for
// kSincPhases fractional positions, a Blackman window.
constexpr int kSincTaps = 8;
constexpr int kSincPhases = 256;
struct SincTable {
    float taps[kSincPhases + 1][kSincTaps];
    SincTable() {
        for (int p = 0; p <= kSincPhases; ++p) {
            double frac = double(p) / kSincPhases, sum = 0;
            for (int t = 0; t < kSincTaps; ++t) {
                double x = t - (kSincTaps / 2 - 1) - frac;
                double sinc = x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
                double w = (x + kSincTaps / 2) / kSincTaps;  // 0..1 across the window
                double window = 0.42 - 0.5 * std::cos(2 * kPi * w) + 0.08 * std::cos(4 * kPi * w);
                taps[p][t] = float(sinc * window);
                sum += taps[p][t];
            }
            for (int t = 0; t < kSincTaps; ++t) taps[p][t] = float(taps[p][t] / sum);
        }
    }
};
const SincTable& Sinc() {
    static const SincTable table;
    return table;
}

}  // namespace

enum class EnvStage { Delay, Attack, Hold, Decay, Sustain, Release };

struct Sf2Voice {
    bool active = false;
    int channel = 0, key = 0, exclusiveClass = 0;
    uint64_t order = 0;
    bool released = false, heldByPedal = false;
    std::shared_ptr<const SoundFont> font;
    const int16_t* frames = nullptr;
    int64_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    int loopMode = 0;  // 1 always, 3 until released
    double pos = 0, baseStep = 1, step = 1;
    double pitchCents = 0;
    double baseGain = 1;
    int panGen = 0;
    float gainLeft = 0, gainRight = 0;
    // Volume envelope (amplitude 0..1).
    EnvStage stage = EnvStage::Delay;
    double stageLeft = 0;  // frames left in delay, attack and hold
    float level = 0, attackStep = 0, decayFactor = 1, sustainLevel = 1, releaseFactor = 1;

    bool Looping() const { return (loopMode == 1 || (loopMode == 3 && !released)) && loopEnd - loopStart >= 2; }
    float Fetch(int64_t i) const {
        if (Looping() && i >= loopEnd) i = loopStart + (i - loopStart) % (loopEnd - loopStart);
        return i < start || i >= end ? 0.0f : frames[i] * (1.0f / 32768.0f);
    }
    float NextLevel() {
        switch (stage) {
            case EnvStage::Delay:
                if (--stageLeft <= 0) stage = EnvStage::Attack;
                return 0;
            case EnvStage::Attack:
                level += attackStep;
                if (level >= 1) level = 1, stage = EnvStage::Hold;
                return level;
            case EnvStage::Hold:
                if (--stageLeft <= 0) stage = EnvStage::Decay;
                return level;
            case EnvStage::Decay:
                level *= decayFactor;
                if (level <= sustainLevel) level = sustainLevel, stage = EnvStage::Sustain;
                return level;
            case EnvStage::Sustain:
                return level;
            case EnvStage::Release:
                level *= releaseFactor;
                if (level < kSilentLevel) active = false;
                return level;
        }
        return 0;
    }
    void Release(uint32_t rate, int releaseTimecents) {
        released = true;
        // The release falls 100 dB in its time, from wherever the level is.
        double frames = std::max(1.0, TimecentsToFrames(releaseTimecents, rate));
        releaseFactor = float(std::pow(10.0, -5.0 / frames));
        if (stage == EnvStage::Delay) active = false;
        stage = EnvStage::Release;
    }
    int releaseTimecents = -12000;
    double holdFrames = 0;
};

Sf2Synth::Sf2Synth(uint32_t rate, int maxVoices, bool sinc)
    : rate_(rate ? rate : 44100), sinc_(sinc), voices_(size_t(std::max(1, maxVoices))) {
    Reset();
}
Sf2Synth::~Sf2Synth() = default;

void Sf2Synth::SetFonts(std::vector<std::shared_ptr<const SoundFont>> fonts) { fonts_ = std::move(fonts); }

void Sf2Synth::Reset() {
    for (Sf2Voice& v : voices_) v = Sf2Voice();
    for (int c = 0; c < 16; ++c) {
        channels_[c] = Channel();
        if (c == 9) channels_[c].bank = 128;
    }
}

int Sf2Synth::ActiveVoices() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Sf2Voice& v) { return v.active; }));
}

void Sf2Synth::Event(uint8_t status, uint8_t data1, uint8_t data2) {
    int channel = status & 0x0F;
    Channel& ch = channels_[channel];
    switch (status & 0xF0) {
        case 0x80:
            NoteOff(channel, data1 & 0x7F);
            break;
        case 0x90:
            if ((data2 & 0x7F) == 0)
                NoteOff(channel, data1 & 0x7F);
            else
                NoteOn(channel, data1 & 0x7F, data2 & 0x7F);
            break;
        case 0xB0:
            Control(channel, data1 & 0x7F, data2 & 0x7F);
            break;
        case 0xC0:
            ch.program = data1 & 0x7F;
            break;
        case 0xE0:
            ch.bend = (data1 & 0x7F) | (data2 & 0x7F) << 7;
            UpdateChannel(channel);
            break;
        default:
            break;
    }
}

void Sf2Synth::Control(int channel, int controller, int value) {
    Channel& ch = channels_[channel];
    switch (controller) {
        case 0:
            if (channel != 9) ch.bank = value;
            break;
        case 6:
            if (ch.rpnMsb == 0 && ch.rpnLsb == 0) ch.bendRangeCents = value * 100 + ch.bendRangeCents % 100;
            UpdateChannel(channel);
            break;
        case 38:
            if (ch.rpnMsb == 0 && ch.rpnLsb == 0) ch.bendRangeCents = ch.bendRangeCents / 100 * 100 + value;
            UpdateChannel(channel);
            break;
        case 7:
            ch.volume = value;
            UpdateChannel(channel);
            break;
        case 10:
            ch.pan = value;
            UpdateChannel(channel);
            break;
        case 11:
            ch.expression = value;
            UpdateChannel(channel);
            break;
        case 64:
            ch.sustain = value >= 64;
            if (!ch.sustain)
                for (Sf2Voice& v : voices_)
                    if (v.active && v.channel == channel && v.heldByPedal) v.heldByPedal = false, v.Release(rate_, v.releaseTimecents);
            break;
        case 100:
            ch.rpnLsb = value;
            break;
        case 101:
            ch.rpnMsb = value;
            break;
        case 120:
            for (Sf2Voice& v : voices_)
                if (v.channel == channel) v.active = false;
            break;
        case 121:
            ch.expression = 127;
            ch.bend = 8192;
            ch.sustain = false;
            ch.rpnMsb = ch.rpnLsb = 127;
            UpdateChannel(channel);
            break;
        case 123:
            for (Sf2Voice& v : voices_)
                if (v.active && v.channel == channel && !v.released) v.Release(rate_, v.releaseTimecents);
            break;
        default:
            break;
    }
}

void Sf2Synth::UpdateChannel(int channel) {
    const Channel& ch = channels_[channel];
    double gain = ControllerGain(ch.volume) * ControllerGain(ch.expression);
    double bendCents = (ch.bend - 8192) / 8192.0 * ch.bendRangeCents;
    double bendRatio = std::pow(2.0, bendCents / 1200.0);
    for (Sf2Voice& v : voices_) {
        if (!v.active || v.channel != channel) continue;
        int pan = std::max(-500, std::min(500, v.panGen + (ch.pan - 64) * 500 / 64));
        double angle = (pan + 500) / 1000.0 * kPi / 2;
        v.gainLeft = float(v.baseGain * gain * std::cos(angle));
        v.gainRight = float(v.baseGain * gain * std::sin(angle));
        v.step = v.baseStep * bendRatio;
    }
}

Sf2Voice* Sf2Synth::FreeVoice() {
    for (Sf2Voice& v : voices_)
        if (!v.active) return &v;
    // Steal the quietest released voice, else the oldest.
    Sf2Voice* quietest = nullptr;
    Sf2Voice* oldest = &voices_[0];
    for (Sf2Voice& v : voices_) {
        if (v.released && (!quietest || v.level < quietest->level)) quietest = &v;
        if (v.order < oldest->order) oldest = &v;
    }
    return quietest ? quietest : oldest;
}

void Sf2Synth::NoteOff(int channel, int key) {
    for (Sf2Voice& v : voices_) {
        if (!v.active || v.released || v.channel != channel || v.key != key) continue;
        if (channels_[channel].sustain)
            v.heldByPedal = true;
        else
            v.Release(rate_, v.releaseTimecents);
    }
}

void Sf2Synth::NoteOn(int channel, int key, int velocity) {
    const Channel& ch = channels_[channel];
    bool drums = ch.bank == 128;
    std::shared_ptr<const SoundFont> font;
    const SoundFontPreset* preset = nullptr;
    // The exact preset in the first font that has it, else the fallback
    // (drum kit 0, or the melodic program in bank 0).
    for (int attempt = 0; attempt < 2 && !preset; ++attempt) {
        int bank = attempt == 0 ? ch.bank : drums ? 128 : 0;
        int program = attempt == 0 || !drums ? ch.program : 0;
        for (const auto& f : fonts_)
            if ((preset = f->FindPreset(bank, program)) != nullptr) {
                font = f;
                break;
            }
    }
    if (!preset) return;

    // A key struck again ends its previous sound.
    for (Sf2Voice& v : voices_)
        if (v.active && !v.released && v.channel == channel && v.key == key) v.Release(rate_, v.releaseTimecents);

    zones_.clear();
    font->ZonesFor(*preset, key, velocity, zones_);
    const std::vector<int16_t>& frames = font->Frames();
    int64_t total = int64_t(frames.size());
    for (const SoundFontVoiceZone& zone : zones_) {
        const int* gen = zone.gen;
        const SoundFontSample& s = *zone.sample;
        if (gen[kGenExclusiveClass] != 0)
            for (Sf2Voice& v : voices_)
                if (v.active && v.channel == channel && v.exclusiveClass == gen[kGenExclusiveClass]) v.active = false;

        Sf2Voice* voice = FreeVoice();
        *voice = Sf2Voice();
        Sf2Voice& v = *voice;
        auto clamp = [&](int64_t x, int64_t lo, int64_t hi) { return std::max(lo, std::min(hi, x)); };
        v.start = clamp(int64_t(s.start) + gen[kGenStartOffset] + int64_t(gen[kGenStartCoarseOffset]) * 32768, 0, total);
        v.end = clamp(int64_t(s.end) + gen[kGenEndOffset] + int64_t(gen[kGenEndCoarseOffset]) * 32768, v.start, total);
        v.loopStart = clamp(int64_t(s.loopStart) + gen[kGenLoopStartOffset] +
                                int64_t(gen[kGenLoopStartCoarseOffset]) * 32768,
                            v.start, v.end);
        v.loopEnd = clamp(int64_t(s.loopEnd) + gen[kGenLoopEndOffset] + int64_t(gen[kGenLoopEndCoarseOffset]) * 32768,
                          v.loopStart, v.end);
        if (v.end - v.start < 1) continue;
        v.active = true;
        v.channel = channel;
        v.key = key;
        v.exclusiveClass = gen[kGenExclusiveClass];
        v.order = ++noteCounter_;
        v.font = font;
        v.frames = frames.data();
        v.loopMode = gen[kGenSampleModes] & 3;
        v.pos = double(v.start);

        int pitchKey = gen[kGenKeynum] >= 0 ? gen[kGenKeynum] : key;
        int vel = gen[kGenVelocity] > 0 ? gen[kGenVelocity] : velocity;
        int root = gen[kGenOverridingRootKey] >= 0 ? gen[kGenOverridingRootKey] : s.rootKey;
        double cents = (pitchKey - root) * double(gen[kGenScaleTuning]) + gen[kGenCoarseTune] * 100.0 +
                       gen[kGenFineTune] + s.pitchCorrection;
        v.baseStep = double(s.rate) / rate_ * std::pow(2.0, cents / 1200.0);
        double attenuation = std::max(0, std::min(1440, gen[kGenInitialAttenuation]));
        v.baseGain = std::pow(10.0, -attenuation / 200.0) * ControllerGain(vel);
        v.panGen = gen[kGenPan];

        v.stage = EnvStage::Delay;
        v.stageLeft = TimecentsToFrames(gen[kGenDelayVolEnv], rate_);
        if (gen[kGenDelayVolEnv] <= -12000) v.stage = EnvStage::Attack;
        v.attackStep = float(1.0 / std::max(1.0, TimecentsToFrames(gen[kGenAttackVolEnv], rate_)));
        // Hold keeps stageLeft after the attack; set when the attack ends.
        double holdFrames = TimecentsToFrames(gen[kGenHoldVolEnv] + gen[kGenKeyToVolEnvHold] * (60 - key), rate_);
        double decayFrames =
            std::max(1.0, TimecentsToFrames(gen[kGenDecayVolEnv] + gen[kGenKeyToVolEnvDecay] * (60 - key), rate_));
        int sustainCb = std::max(0, std::min(1440, gen[kGenSustainVolEnv]));
        v.sustainLevel = float(std::pow(10.0, -sustainCb / 200.0));
        v.decayFactor = float(std::pow(10.0, -5.0 / decayFrames));  // 100 dB over the decay time
        v.releaseTimecents = gen[kGenReleaseVolEnv];
        v.holdFrames = holdFrames;
    }
    UpdateChannel(channel);
}

void Sf2Synth::Render(float* out, uint32_t frames) {
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    const SincTable& sinc = Sinc();
    for (Sf2Voice& v : voices_) {
        for (uint32_t i = 0; i < frames && v.active; ++i) {
            EnvStage before = v.stage;
            float level = v.NextLevel();
            if (before == EnvStage::Attack && v.stage == EnvStage::Hold) v.stageLeft = v.holdFrames;
            if (v.stage == EnvStage::Hold && v.stageLeft <= 0) v.stage = EnvStage::Decay;
            if (before == EnvStage::Delay) continue;
            int64_t index = int64_t(v.pos);
            float frac = float(v.pos - double(index));
            float value;
            if (sinc_) {
                const float* taps = sinc.taps[int(frac * kSincPhases)];
                value = 0;
                for (int t = 0; t < kSincTaps; ++t) value += taps[t] * v.Fetch(index + t - (kSincTaps / 2 - 1));
            } else {
                float a = v.Fetch(index), b = v.Fetch(index + 1);
                value = a + (b - a) * frac;
            }
            value *= level;
            out[2 * i] += value * v.gainLeft;
            out[2 * i + 1] += value * v.gainRight;
            v.pos += std::min(kMaxStep, v.step);
            if (v.Looping()) {
                double length = double(v.loopEnd - v.loopStart);
                if (v.pos >= double(v.loopEnd)) v.pos -= length;
                // A step longer than the loop wraps by its remainder, in one turn.
                if (v.pos >= double(v.loopEnd)) v.pos = double(v.loopStart) + std::fmod(v.pos - double(v.loopStart), length);
            } else if (v.pos >= double(v.end)) {
                v.active = false;
            }
        }
        if (!v.active) v.font.reset();
    }
}
