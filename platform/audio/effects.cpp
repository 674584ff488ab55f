// The effects BASS_ChannelSetFX attaches: thin adapters that check a
// parameter record, turn it into the settings of a plain DSP core
// (platform/audio/dsp/) and keep it to be read back. The core's lines are
// allocated when the effect is made, for the channel's rate and channel
// count; setting parameters and processing never allocate. The chain calls
// SetParameters, GetParameters and Process under the entry's lock, so a new
// set of coefficients is always swapped in whole between two blocks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio/dsp/compressor_core.h"
#include "platform/audio/dsp/echo_core.h"
#include "platform/audio/dsp/fdn_reverb.h"
#include "platform/audio/dsp/freeverb_core.h"
#include "platform/audio/dsp/i3dl2_reverb.h"
#include "platform/audio/dsp/peaking_band.h"
#include "platform/audio/internal.h"

namespace {

// The longest echo delay a record may ask for; the line is this long.
constexpr float kLongestEchoS = 2.0f;
// Sixteen independent bands per peaking-EQ effect, numbered 0 to 15 by lBand.
constexpr int kPeakEqBands = 16;
// The DX8 reverb mixes channels down into a buffer of this many frames, so its Process walks a
// block in pieces no longer than this.
constexpr size_t kWorkBlock = 256;

// Inclusive range check: both ends are accepted, and NaN or infinite values never pass.
bool In(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }
bool In(int value, int low, int high) { return value >= low && value <= high; }

// lChannel: -1 every channel, else a mask with bit 0 for the first channel.
bool ChannelMask(int lChannel, uint32_t* mask) {
    if (lChannel == BASS_BFX_CHANALL) {
        *mask = ~0u;
        return true;
    }
    // Only the low eight bits may be set: 5 selects the first and third channels, and 0 passes
    // with an empty mask.
    if (lChannel < 0 || lChannel > 0xFF) return false;
    *mask = static_cast<uint32_t>(lChannel);
    return true;
}

// Decibels to linear amplitude: -6 dB gives about 0.501, and 0 dB gives 1.
float FromDb(float db) { return std::pow(10.0f, db / 20.0f); }

// The part every adapter shares: the record last accepted, read back whole.
template <class Record>
class RecordEffect : public AudioEffect {
  public:
    bool SetParameters(const void* params) override {
        // The record is copied into a local first, so a rejected one leaves record_, and so what
        // GetParameters returns, unchanged.
        Record record;
        std::memcpy(&record, params, sizeof(record));
        if (!Accept(record)) return false;
        record_ = record;
        return true;
    }
    bool GetParameters(void* params) override {
        // Returns the last accepted record verbatim, including fields that an adapter range-checks
        // but does not use.
        std::memcpy(params, &record_, sizeof(record_));
        return true;
    }

  protected:
    // Checks a record and applies it; false leaves the effect as it was.
    virtual bool Accept(const Record& record) = 0;
    // Value-initialised here; each constructor then fills it with defaults and passes them through
    // Accept, so the core's settings match what a read returns.
    Record record_{};
};

class EchoEffect : public RecordEffect<BASS_BFX_ECHO4> {
  public:
    EchoEffect(DWORD freq, DWORD chans) : freq_(freq) {
        // The line is sized for the longest delay at this rate, so no later Set has to allocate:
        // 2.0 s at 44100 Hz gives 88201 frames.
        core_.Allocate(chans, static_cast<size_t>(kLongestEchoS * freq) + 1);
        record_ = {1.0f, 0.0f, 0.0f, 0.1f, FALSE, BASS_BFX_CHANALL};
        Accept(record_);
    }
    void Process(float* samples, DWORD frames) override { core_.Process(samples, frames); }
    void Reset() override { core_.Clear(); }

  private:
    bool Accept(const BASS_BFX_ECHO4& r) override {
        EchoSettings s;
        if (!In(r.fDryMix, -2.0f, 2.0f) || !In(r.fWetMix, -2.0f, 2.0f) || !In(r.fFeedback, -1.0f, 1.0f) ||
            !In(r.fDelay, 0.001f, kLongestEchoS) || !ChannelMask(r.lChannel, &s.channelMask))
            return false;
        s.dry = r.fDryMix;
        s.wet = r.fWetMix;
        s.feedback = r.fFeedback;
        // The delay in seconds is rounded to frames: 0.25 s at 44100 Hz gives 11025. It stays
        // within the allocated line because fDelay was capped at kLongestEchoS.
        s.delayFrames = static_cast<size_t>(std::lround(r.fDelay * freq_));
        s.cross = r.bStereo != FALSE;
        core_.Set(s);
        return true;
    }
    DWORD freq_;
    EchoCore core_;
};

class VolumeEffect : public RecordEffect<BASS_BFX_VOLUME> {
  public:
    // Needs only the channel count, since the gain is applied per sample and keeps no time-based
    // state.
    explicit VolumeEffect(DWORD chans) : chans_(chans) {
        record_ = {BASS_BFX_CHANALL, 1.0f};
        Accept(record_);
    }
    void Process(float* samples, DWORD frames) override {
        // Scales in place only the channels whose bit is set in the mask; samples are interleaved,
        // so channel c of frame f sits at f × chans + c.
        for (DWORD f = 0; f < frames; ++f)
            for (DWORD c = 0; c < chans_; ++c)
                if (mask_ >> c & 1u) samples[f * chans_ + c] *= gain_;
    }

  private:
    bool Accept(const BASS_BFX_VOLUME& r) override {
        uint32_t mask = 0;
        if (!In(r.fVolume, 0.0f, 10.0f) || !ChannelMask(r.lChannel, &mask)) return false;
        gain_ = r.fVolume;
        mask_ = mask;
        return true;
    }
    DWORD chans_;
    float gain_ = 1.0f;
    uint32_t mask_ = ~0u;
};

// Bands by lBand: each record sets one band, and a read gives back the band
// the record it is handed names.
class PeakEqEffect : public AudioEffect {
  public:
    // Holds one filter state per band and channel, laid out band-major at index b × chans + c. All
    // bands start inactive, so a new effect passes audio unchanged.
    PeakEqEffect(DWORD freq, DWORD chans) : freq_(freq), chans_(chans), state_(kPeakEqBands * chans) {}
    bool SetParameters(const void* params) override {
        BASS_BFX_PEAKEQ r;
        std::memcpy(&r, params, sizeof(r));
        uint32_t mask = 0;
        // The width in octaves counts only without a Q.
        const bool widthOk = r.fQ > 0 || In(r.fBandwidth, 0.05f, 10.0f);
        // Q must lie in 0..100, and the width must be finite even when Q is used. A Q of 0 falls
        // back to the octave width, which then must lie in 0.05..10.
        if (!In(r.lBand, 0, kPeakEqBands - 1) || !In(r.fQ, 0.0f, 100.0f) || !std::isfinite(r.fBandwidth) || !widthOk ||
            !In(r.fCenter, 1.0f, 100000.0f) || !In(r.fGain, -24.0f, 24.0f) || !ChannelMask(r.lChannel, &mask))
            return false;
        Band& band = bands_[r.lBand];
        // Setting a band again replaces its coefficients and mask but keeps its filter state, so
        // the change continues from the running signal.
        band.record = r;
        band.mask = mask;
        band.coefficients = PeakingBandCoefficients(freq_, r.fCenter, r.fGain, r.fQ, r.fBandwidth);
        band.active = true;
        return true;
    }
    bool GetParameters(void* params) override {
        BASS_BFX_PEAKEQ asked;
        // The caller's buffer is read first for lBand, which picks the band whose record is copied
        // back over the whole buffer; a band never set returns false.
        std::memcpy(&asked, params, sizeof(asked));
        if (!In(asked.lBand, 0, kPeakEqBands - 1) || !bands_[asked.lBand].active) return false;
        std::memcpy(params, &bands_[asked.lBand].record, sizeof(asked));
        return true;
    }
    void Process(float* samples, DWORD frames) override {
        // Active bands run in series in band order, each over every frame of one selected channel
        // before moving to the next channel.
        for (int b = 0; b < kPeakEqBands; ++b) {
            const Band& band = bands_[b];
            if (!band.active) continue;
            for (DWORD c = 0; c < chans_; ++c) {
                if (!(band.mask >> c & 1u)) continue;
                BiquadState& state = state_[b * chans_ + c];
                for (DWORD f = 0; f < frames; ++f) {
                    float& x = samples[f * chans_ + c];
                    x = state.Run(band.coefficients, x);
                }
            }
        }
    }
    // Clears filter history only; the bands' settings stay.
    void Reset() override { std::fill(state_.begin(), state_.end(), BiquadState()); }

  private:
    struct Band {
        bool active = false;
        BASS_BFX_PEAKEQ record{};
        uint32_t mask = ~0u;
        BiquadCoefficients coefficients;
    };
    DWORD freq_, chans_;
    Band bands_[kPeakEqBands];
    std::vector<BiquadState> state_;
};

class CompressorEffect : public RecordEffect<BASS_BFX_COMPRESSOR2> {
  public:
    CompressorEffect(DWORD freq, DWORD chans) {
        core_.Prepare(chans, freq);
        record_ = {0.0f, -20.0f, 4.0f, 20.0f, 200.0f, BASS_BFX_CHANALL};
        Accept(record_);
    }
    void Process(float* samples, DWORD frames) override { core_.Process(samples, frames); }
    void Reset() override { core_.Clear(); }

  private:
    bool Accept(const BASS_BFX_COMPRESSOR2& r) override {
        CompressorSettings s;
        // The threshold is capped at 0 dB and the ratio must be at least 1; attack and release are
        // in milliseconds and are passed through unchanged.
        if (!In(r.fGain, -60.0f, 60.0f) || !In(r.fThreshold, -60.0f, 0.0f) || !In(r.fRatio, 1.0f, 100.0f) ||
            !In(r.fAttack, 0.01f, 1000.0f) || !In(r.fRelease, 0.01f, 5000.0f) ||
            !ChannelMask(r.lChannel, &s.channelMask))
            return false;
        s.makeUpDb = r.fGain;
        s.thresholdDb = r.fThreshold;
        s.ratio = r.fRatio;
        s.attackMs = r.fAttack;
        s.releaseMs = r.fRelease;
        core_.Set(s);
        return true;
    }
    CompressorCore core_;
};

class FreeverbEffect : public RecordEffect<BASS_BFX_FREEVERB> {
  public:
    FreeverbEffect(DWORD freq, DWORD chans) {
        core_.Prepare(chans, freq);
        record_ = {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0, BASS_BFX_CHANALL};
        Accept(record_);
    }
    void Process(float* samples, DWORD frames) override { core_.Process(samples, frames); }
    void Reset() override { core_.Clear(); }

  private:
    bool Accept(const BASS_BFX_FREEVERB& r) override {
        FreeverbSettings s;
        // Only lMode values up to 1 pass, and a value of 1 sets freeze.
        if (!In(r.fDryMix, 0.0f, 2.0f) || !In(r.fWetMix, 0.0f, 3.0f) || !In(r.fRoomSize, 0.0f, 1.0f) ||
            !In(r.fDamp, 0.0f, 1.0f) || !In(r.fWidth, 0.0f, 1.0f) || r.lMode > 1 ||
            !ChannelMask(r.lChannel, &s.channelMask))
            return false;
        s.dry = r.fDryMix;
        s.wet = r.fWetMix;
        s.roomSize = r.fRoomSize;
        s.damp = r.fDamp;
        s.width = r.fWidth;
        s.freeze = r.lMode == 1;
        core_.Set(s);
        return true;
    }
    FreeverbCore core_;
};

// The reverb of the DirectX 8 model: the network over the mean of the
// channels, its wet level in dB over a unity dry path.
class Dx8ReverbEffect : public RecordEffect<BASS_DX8_REVERB> {
  public:
    // mono_ is sized once here, so Process never allocates.
    Dx8ReverbEffect(DWORD freq, DWORD chans) : chans_(chans), mono_(kWorkBlock) {
        core_.Prepare(chans, freq);
        record_ = {0.0f, 0.0f, 1000.0f, 0.001f};
        Accept(record_);
    }
    void Process(float* samples, DWORD frames) override {
        for (DWORD done = 0; done < frames;) {
            // Frames are handled in pieces of at most kWorkBlock because mono_ holds that many:
            // 600 frames run as 256, 256 and 88.
            const DWORD n = std::min<DWORD>(kWorkBlock, frames - done);
            float* block = samples + static_cast<size_t>(done) * chans_;
            for (DWORD f = 0; f < n; ++f) {
                float sum = 0;
                for (DWORD c = 0; c < chans_; ++c) sum += block[f * chans_ + c];
                // Takes the mean of the frame's channels, scaled by the input gain: a stereo frame
                // of 0.5 and 0.3 at 0 dB feeds 0.4.
                mono_[f] = sum / chans_ * inGain_;
            }
            // When the wet level is 0 the network is not run at all. The block then keeps only its
            // dry samples, and the network's state does not advance.
            if (wet_ > 0) core_.Run(mono_.data(), block, n, wet_);
            done += n;
        }
    }
    void Reset() override { core_.Clear(); }

  private:
    bool Accept(const BASS_DX8_REVERB& r) override {
        if (!In(r.fInGain, -96.0f, 0.0f) || !In(r.fReverbMix, -96.0f, 0.0f) || !In(r.fReverbTime, 0.001f, 3000.0f) ||
            !In(r.fHighFreqRTRatio, 0.001f, 0.999f))
            return false;
        FdnSettings s;
        // The record's time is in milliseconds: the default 1000 gives 1.0 s.
        s.reverbTimeS = r.fReverbTime / 1000.0f;
        s.hfRatio = r.fHighFreqRTRatio;
        // Spread and diffusion are fixed at 1 because this record has no fields for them.
        s.spread = 1.0f;
        s.diffusion = 1.0f;
        core_.Set(s);
        inGain_ = FromDb(r.fInGain);
        // -96 dB, the bottom of the range, is silence.
        wet_ = r.fReverbMix <= -96.0f ? 0.0f : FromDb(r.fReverbMix);
        return true;
    }
    DWORD chans_;
    FdnReverb core_;
    std::vector<float> mono_;
    float inGain_ = 1.0f, wet_ = 1.0f;
};

class I3dl2ReverbEffect : public RecordEffect<BASS_DX8_I3DL2REVERB> {
  public:
    I3dl2ReverbEffect(DWORD freq, DWORD chans) {
        core_.Prepare(chans, freq);
        // These defaults go through Accept like any caller's record; the room HF level given here
        // replaces the settings struct's own default.
        record_ = {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f};
        Accept(record_);
    }
    void Process(float* samples, DWORD frames) override { core_.Process(samples, frames); }
    void Reset() override { core_.Clear(); }

  private:
    bool Accept(const BASS_DX8_I3DL2REVERB& r) override {
        // The two delays are bounded by the core's kMax constants. The rolloff factor is
        // range-checked and kept in the record for reading back, but no setting takes it.
        if (!In(r.lRoom, -10000, 0) || !In(r.lRoomHF, -10000, 0) || !In(r.flRoomRolloffFactor, 0.0f, 10.0f) ||
            !In(r.flDecayTime, 0.1f, 20.0f) || !In(r.flDecayHFRatio, 0.1f, 2.0f) || !In(r.lReflections, -10000, 1000) ||
            !In(r.flReflectionsDelay, 0.0f, I3dl2Reverb::kMaxReflectionsDelayS) || !In(r.lReverb, -10000, 2000) ||
            !In(r.flReverbDelay, 0.0f, I3dl2Reverb::kMaxReverbDelayS) || !In(r.flDiffusion, 0.0f, 100.0f) ||
            !In(r.flDensity, 0.0f, 100.0f) || !In(r.flHFReference, 20.0f, 20000.0f))
            return false;
        I3dl2Settings s;
        s.roomMb = r.lRoom;
        s.roomHfMb = r.lRoomHF;
        s.decayTimeS = r.flDecayTime;
        s.decayHfRatio = r.flDecayHFRatio;
        s.reflectionsMb = r.lReflections;
        s.reflectionsDelayS = r.flReflectionsDelay;
        s.reverbMb = r.lReverb;
        s.reverbDelayS = r.flReverbDelay;
        s.diffusion = r.flDiffusion;
        s.density = r.flDensity;
        s.hfReferenceHz = r.flHFReference;
        core_.Set(s);
        return true;
    }
    I3dl2Reverb core_;
};

}  // namespace

std::unique_ptr<AudioEffect> AudioMakeBuiltInEffect(DWORD type, DWORD freq, DWORD chans) {
    // A zero rate, a zero channel count or an unknown type gives null; every effect sizes its
    // lines from these values at construction.
    if (freq == 0 || chans == 0) return nullptr;
    switch (type) {
        case BASS_FX_BFX_ECHO4: return std::make_unique<EchoEffect>(freq, chans);
        case BASS_FX_BFX_VOLUME: return std::make_unique<VolumeEffect>(chans);
        case BASS_FX_BFX_PEAKEQ: return std::make_unique<PeakEqEffect>(freq, chans);
        case BASS_FX_BFX_COMPRESSOR2: return std::make_unique<CompressorEffect>(freq, chans);
        case BASS_FX_BFX_FREEVERB: return std::make_unique<FreeverbEffect>(freq, chans);
        case BASS_FX_DX8_REVERB: return std::make_unique<Dx8ReverbEffect>(freq, chans);
        case BASS_FX_DX8_I3DL2REVERB: return std::make_unique<I3dl2ReverbEffect>(freq, chans);
        default: return nullptr;
    }
}
