// A SoundFont 2 synthesizer: sixteen MIDI channels (channel 10 plays the
// percussion bank 128), a voice per sounding zone (sf2_voice.h), the
// General MIDI controllers with RPN tuning and bend range, sustain,
// sostenuto and soft pedals, the GM, GS and XG resets, reverb and chorus
// fed by the voices' sends, and an output gain with a limiter that keeps
// a dense piece loud without clipping. A voice limit steals the quietest
// released voice, else the oldest.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/midi/midi_synth.h"
#include "platform/audio/midi/sf2_effects.h"
#include "platform/audio/midi/sf2_voice.h"
#include "platform/audio/midi/soundfont.h"

// The output gain that puts a dense General MIDI piece near -20 dBFS RMS,
// as loud as ordinary music files play here (the limiter keeps denser
// ones from clipping).
constexpr float kSf2OutputGain = 1.0f;

class Sf2Synth : public MidiSynth {
  public:
    // outputGain 1 leaves a voice's own level (what the voice tests measure).
    Sf2Synth(uint32_t rate, int maxVoices, bool sinc, float outputGain = 1.0f);
    ~Sf2Synth() override;

    // Fonts searched in order for a preset; the first that has it plays it.
    void SetFonts(std::vector<std::shared_ptr<const SoundFont>> fonts);
    void Event(uint8_t status, uint8_t data1, uint8_t data2) override;
    void SysEx(const uint8_t* data, size_t size) override;
    void Render(float* out, uint32_t frames) override;
    void Reset() override;
    int ActiveVoices() const;
    // Off: the reverb and chorus are left out whatever the sends say.
    void SetEffects(bool on) { effects_ = on; }
    // The preset a note of bank (128: the drum kits) and program plays,
    // with the font that holds it (font may be null); null when no font
    // has it or one it falls back to.
    const SoundFontPreset* FindPreset(int bank, int program, std::shared_ptr<const SoundFont>* font) const;

  private:
    enum class Mode { Gm, Gs, Xg };
    struct Channel {
        int program = 0, bankMsb = 0, bankLsb = 0;
        uint8_t controllers[128] = {};
        uint8_t polyPressure[128] = {};
        int pressure = 0;
        int bend = 8192, bendRangeCents = 200;
        int fineTuning = 8192, coarseTuning = 64;  // RPN 1 (14 bits) and 2 (semitones over 64)
        int rpnMsb = 127, rpnLsb = 127;
        bool sustain = false, sostenuto = false, soft = false;
    };
    void NoteOn(int channel, int key, int velocity);
    void NoteOff(int channel, int key);
    void Control(int channel, int controller, int value);
    void DataEntry(int channel);
    void ResetControllers(int channel);
    void ResetChannels(Mode mode);
    void ChannelChanged(int channel);
    void ReleaseHeld(int channel);
    ModulatorInputs InputsFor(int channel, int key) const;
    double TuningCents(int channel) const;
    Sf2Voice* FreeVoice();
    void FinishBlock(float* out, uint32_t frames);

    uint32_t rate_;
    bool sinc_;
    bool effects_ = true;
    Mode mode_ = Mode::Gm;
    uint64_t noteCounter_ = 0;
    std::vector<std::shared_ptr<const SoundFont>> fonts_;
    std::vector<Sf2Voice> voices_;
    Channel channels_[16];
    std::vector<SoundFontVoiceZone> zones_;  // scratch of NoteOn
    Sf2Reverb reverb_;
    Sf2Chorus chorus_;
    float reverbBus_[kSf2Block], chorusBus_[kSf2Block];
    float outputGain_;
    float limiterGain_ = 1;
};
