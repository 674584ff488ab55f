// One sounding zone of a note: its sample read at the note's pitch through
// the filter, shaped by the volume envelope, moved by the modulation
// envelope and the two LFOs, panned, and sent to the reverb and chorus.
// Its generators and modulators are evaluated when it starts and again
// whenever its channel's controllers change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/midi/sf2_envelope.h"
#include "platform/audio/midi/sf2_filter.h"
#include "platform/audio/midi/sf2_lfo.h"
#include "platform/audio/midi/sf2_sampler.h"
#include "platform/audio/midi/soundfont.h"

// Frames a voice renders between evaluations of its envelopes and LFOs.
constexpr uint32_t kSf2Block = 64;

struct Sf2NoteContext {
    uint32_t rate = 44100;
    int channel = 0, key = 60, velocity = 127;
    uint64_t order = 0;
    bool soft = false;  // the soft pedal was down when it was struck
};

class Sf2Voice {
  public:
    // False (and inactive) when the zone's sample range is empty.
    bool Start(const SoundFontVoiceZone& zone, std::shared_ptr<const SoundFont> font, const Sf2NoteContext& note,
               const ModulatorInputs& inputs, double tuningCents);
    // The generators again with the channel's controllers as they are now.
    void Update(const ModulatorInputs& inputs, double tuningCents);
    // Into the envelopes' release (after the held loop for mode 3).
    void Release();
    // A quick fade, for a voice cut by its exclusive class.
    void Cut();
    void Stop();
    // Adds frames (at most kSf2Block) to out (stereo) and the effect buses.
    void Render(float* out, float* reverb, float* chorus, uint32_t frames, bool sinc);

    bool Active() const { return active_; }
    bool Released() const { return released_; }
    double Level() const { return volEnv_.Level(); }
    int Channel() const { return note_.channel; }
    int Key() const { return note_.key; }
    int Velocity() const { return note_.velocity; }
    uint64_t Order() const { return note_.order; }
    int ExclusiveClass() const { return exclusiveClass_; }

    bool heldByPedal = false, heldBySostenuto = false, sostenutoCaught = false;
    bool dirty = false;  // controllers changed since the last Update

  private:
    double Final(int g) const;
    bool active_ = false, released_ = false;
    Sf2NoteContext note_;
    std::shared_ptr<const SoundFont> font_;
    std::vector<SoundFontModulator> mods_;
    int gen_[kGenCount] = {};
    double mod_[kGenCount] = {};
    int exclusiveClass_ = 0, releaseVol_ = 0, releaseMod_ = 0, loopMode_ = 0;
    int modKey_ = 60, modVelocity_ = 127;
    Sf2SampleCursor cursor_;
    double stepBase_ = 1;  // the sample's rate over the output's
    double keyPitchCents_ = 0;
    Sf2Envelope volEnv_, modEnv_;
    Sf2Lfo modLfo_, vibLfo_;
    Sf2Filter filter_;
    // Live values, from the generators and modulators.
    double pitchCents_ = 0, cutoffCents_ = 13500, resonanceCb_ = 0, attenuationCb_ = 0, pan_ = 0;
    double reverbSend_ = 0, chorusSend_ = 0;
    double steadyStep_ = 1, steadyGain_ = 1;
    float panLeft_ = 0, panRight_ = 0;
    double modLfoToPitch_ = 0, vibLfoToPitch_ = 0, modEnvToPitch_ = 0, modLfoToCutoff_ = 0, modEnvToCutoff_ = 0,
           modLfoToVolume_ = 0;
    float lastLeft_ = 0, lastRight_ = 0, lastAmp_ = -1;
    float buffer_[kSf2Block];
};
