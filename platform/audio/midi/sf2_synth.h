// A SoundFont 2 synthesizer: sixteen MIDI channels (channel 10 plays the
// percussion bank 128), voices from the fonts' zones with looped sample
// playback, tuning, the volume envelope, attenuation and pan, and a voice
// limit that steals the quietest released voice, else the oldest.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/midi/midi_synth.h"
#include "platform/audio/midi/soundfont.h"

struct Sf2Voice;

class Sf2Synth : public MidiSynth {
  public:
    Sf2Synth(uint32_t rate, int maxVoices, bool sinc);
    ~Sf2Synth() override;

    // Fonts searched in order for a preset; the first that has it plays it.
    void SetFonts(std::vector<std::shared_ptr<const SoundFont>> fonts);
    void Event(uint8_t status, uint8_t data1, uint8_t data2) override;
    void Render(float* out, uint32_t frames) override;
    void Reset() override;
    int ActiveVoices() const;
    // The preset a note of bank (128: the drum kits) and program plays,
    // with the font that holds it (font may be null); null when no font
    // has it or one it falls back to.
    const SoundFontPreset* FindPreset(int bank, int program, std::shared_ptr<const SoundFont>* font) const;

  private:
    struct Channel {
        int program = 0, bank = 0;
        int volume = 100, expression = 127, pan = 64;
        int bend = 8192, bendRangeCents = 200;
        int rpnMsb = 127, rpnLsb = 127;
        bool sustain = false;
    };
    void NoteOn(int channel, int key, int velocity);
    void NoteOff(int channel, int key);
    void Control(int channel, int controller, int value);
    void UpdateChannel(int channel);
    Sf2Voice* FreeVoice();

    uint32_t rate_;
    bool sinc_;
    uint64_t noteCounter_ = 0;
    std::vector<std::shared_ptr<const SoundFont>> fonts_;
    std::vector<Sf2Voice> voices_;
    Channel channels_[16];
    std::vector<SoundFontVoiceZone> zones_;  // scratch of NoteOn
};
