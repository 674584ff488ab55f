/*
 * Turns MIDI channel messages and a few SysEx resets into SoundFont voices and renders them in
 * blocks. Event dispatches on the status nibble to NoteOn, NoteOff, Control and per-channel state.
 * A change that can move a sounding voice marks it dirty, and Render re-evaluates dirty voices
 * before their next block. NoteOn resolves a preset through FindPreset, releases a restruck key,
 * cuts exclusive partners and starts one voice per zone, stealing through FreeVoice. Render mixes
 * voices and effect buses block by block, then FinishBlock applies the output gain and limiter.
 */
#include "platform/audio/midi/sf2_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// The limiter holds peaks at kCeiling, falling at once and recovering
// over about a quarter of a second.
constexpr float kCeiling = 0.98f;
// Recovery moves the gain a fixed share of the way back each block: from 0.5 towards 1, the next
// block's gain is 0.5 + 0.5 × 0.003 = 0.5015.
constexpr float kLimiterRecovery = 0.003f;  // of the gap, per block

// Controllers that Control or ResetControllers treat specially; every other number is only stored,
// and then marks the channel's voices dirty.
enum Controller : int {
    kBankMsb = 0,
    kDataEntryMsb = 6,
    kVolume = 7,
    kPan = 10,
    kExpression = 11,
    kBankLsb = 32,
    kDataEntryLsb = 38,
    kSustain = 64,
    kSostenuto = 66,
    kSoft = 67,
    kReverbDepth = 91,
    kNrpnLsb = 98,
    kNrpnMsb = 99,
    kRpnLsb = 100,
    kRpnMsb = 101,
    kAllSoundOff = 120,
    kResetControllers = 121,
    kAllNotesOff = 123,
};

// True when data begins with bytes, where position anyAt matches any byte (the device id); only
// the prefix is checked, so trailing bytes such as the closing 0xF7 do not matter, and shorter
// data fails.
bool Matches(const uint8_t* data, size_t size, std::initializer_list<int> bytes, int anyAt = -1) {
    if (size < bytes.size()) return false;
    size_t i = 0;
    for (int b : bytes) {
        if (int(i) != anyAt && data[i] != b) return false;
        ++i;
    }
    return true;
}

}  // namespace

// A rate of 0 falls back to 44100 and fewer than one voice becomes one; reverb_ and chorus_ can
// use rate_ because it is declared, and so initialised, before them.
Sf2Synth::Sf2Synth(uint32_t rate, int maxVoices, bool sinc, float outputGain)
    : rate_(rate ? rate : 44100),
      sinc_(sinc),
      voices_(size_t(std::max(1, maxVoices))),
      reverb_(rate_),
      chorus_(rate_),
      outputGain_(outputGain) {
    Reset();
}
Sf2Synth::~Sf2Synth() = default;

void Sf2Synth::SetFonts(std::vector<std::shared_ptr<const SoundFont>> fonts) { fonts_ = std::move(fonts); }

// Voices stop at once rather than release, and every channel returns to its defaults, so no hold
// or pedal state survives the reset.
void Sf2Synth::ResetChannels(Mode mode) {
    mode_ = mode;
    for (Sf2Voice& v : voices_) v.Stop();
    for (int c = 0; c < 16; ++c) {
        channels_[c] = Channel();
        uint8_t* cc = channels_[c].controllers;
        cc[kVolume] = 100;
        cc[kPan] = 64;
        cc[kExpression] = 127;
        // GS and XG start every part with some reverb; General MIDI with none.
        if (mode != Mode::Gm) cc[kReverbDepth] = 40;
    }
}

void Sf2Synth::Reset() {
    ResetChannels(Mode::Gm);
    reverb_.Clear();
    chorus_.Clear();
    limiterGain_ = 1;
}

int Sf2Synth::ActiveVoices() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Sf2Voice& v) { return v.Active(); }));
}

void Sf2Synth::Event(uint8_t status, uint8_t data1, uint8_t data2) {
    // The data bytes are masked to 7 bits, which keeps key and controller indexes inside the
    // 128-entry arrays.
    int channel = status & 0x0F, a = data1 & 0x7F, b = data2 & 0x7F;
    Channel& ch = channels_[channel];
    switch (status & 0xF0) {
        case 0x80:
            NoteOff(channel, a);
            break;
        case 0x90:
            // A note-on with velocity 0 is taken as a note-off.
            if (b == 0)
                NoteOff(channel, a);
            else
                NoteOn(channel, a, b);
            break;
        case 0xA0:
            // Poly pressure dirties only this key's voices on the channel, not the whole channel.
            ch.polyPressure[a] = uint8_t(b);
            for (Sf2Voice& v : voices_)
                if (v.Active() && v.Channel() == channel && v.Key() == a) v.dirty = true;
            break;
        case 0xB0:
            Control(channel, a, b);
            break;
        case 0xC0:
            // A program change only affects later NoteOn calls; sounding voices keep their preset.
            ch.program = a;
            break;
        case 0xD0:
            ch.pressure = a;
            ChannelChanged(channel);
            break;
        case 0xE0:
            // A 14-bit bend with a as the low 7 bits: a = 0 and b = 64 give 8192, the centre.
            ch.bend = a | b << 7;
            ChannelChanged(channel);
            break;
        default:
            break;
    }
}

void Sf2Synth::SysEx(const uint8_t* data, size_t size) {
    // After the 0xF0: GM system on (1 and 2), GS reset, XG system on; any device id.
    if (Matches(data, size, {0x7E, 0, 0x09, 0x01}, 1) || Matches(data, size, {0x7E, 0, 0x09, 0x03}, 1))
        ResetChannels(Mode::Gm);
    else if (Matches(data, size, {0x41, 0, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00}, 1))
        ResetChannels(Mode::Gs);
    else if (Matches(data, size, {0x43, 0, 0x4C, 0x00, 0x00, 0x7E, 0x00}, 1))
        ResetChannels(Mode::Xg);
}

void Sf2Synth::ChannelChanged(int channel) {
    for (Sf2Voice& v : voices_)
        if (v.Active() && v.Channel() == channel) v.dirty = true;
}

ModulatorInputs Sf2Synth::InputsFor(int channel, int key) const {
    const Channel& ch = channels_[channel];
    ModulatorInputs in;
    in.controllers = ch.controllers;
    in.channelPressure = ch.pressure;
    in.polyPressure = ch.polyPressure[key & 0x7F];
    in.pitchWheel = ch.bend;
    in.pitchWheelRangeCents = ch.bendRangeCents;
    return in;
}

double Sf2Synth::TuningCents(int channel) const {
    const Channel& ch = channels_[channel];
    // The defaults 8192 and 64 give 0 cents; fine tuning 16383 gives about +99.99, and coarse
    // tuning 66 adds +200.
    return (ch.fineTuning - 8192) / 8192.0 * 100.0 + (ch.coarseTuning - 64) * 100.0;
}

void Sf2Synth::DataEntry(int channel) {
    Channel& ch = channels_[channel];
    int msb = ch.controllers[kDataEntryMsb], lsb = ch.controllers[kDataEntryLsb];
    // Only RPNs with MSB 0 are handled; after an NRPN, rpnMsb is 127, so data entry is ignored.
    if (ch.rpnMsb != 0) return;
    switch (ch.rpnLsb) {
        case 0:  // bend range: semitones and cents
            // MSB 2 and LSB 0 give 200 cents; an LSB above 99 is held to 99, so the cents never
            // carry into the next semitone.
            ch.bendRangeCents = msb * 100 + std::min(lsb, 99);
            break;
        case 1:
            ch.fineTuning = msb << 7 | lsb;
            break;
        case 2:
            ch.coarseTuning = msb;
            break;
        default:
            return;
    }
    ChannelChanged(channel);
}

// A voice held only by a lifted pedal is released, unless the other pedal still holds it, in which
// case the hold passes across. Voices already released are skipped.
void Sf2Synth::ReleaseHeld(int channel) {
    const Channel& ch = channels_[channel];
    for (Sf2Voice& v : voices_) {
        if (!v.Active() || v.Channel() != channel || v.Released()) continue;
        if (v.heldByPedal && !ch.sustain) {
            v.heldByPedal = false;
            if (ch.sostenuto && v.sostenutoCaught)
                v.heldBySostenuto = true;
            else
                v.Release();
        }
        if (v.heldBySostenuto && !ch.sostenuto) {
            v.heldBySostenuto = false;
            if (ch.sustain)
                v.heldByPedal = true;
            else
                v.Release();
        }
    }
}

// Volume, pan, bank, program and the RPN values (bend range and tuning) are left as they are; only
// the pedals, pressures, bend and the RPN selection return to defaults.
void Sf2Synth::ResetControllers(int channel) {
    Channel& ch = channels_[channel];
    uint8_t* cc = ch.controllers;
    cc[1] = 0;
    cc[kExpression] = 127;
    cc[kSustain] = cc[65] = cc[kSostenuto] = cc[kSoft] = 0;
    ch.sustain = ch.sostenuto = ch.soft = false;
    ch.pressure = 0;
    std::memset(ch.polyPressure, 0, sizeof ch.polyPressure);
    ch.bend = 8192;
    ch.rpnMsb = ch.rpnLsb = 127;
    ReleaseHeld(channel);
    ChannelChanged(channel);
}

void Sf2Synth::Control(int channel, int controller, int value) {
    Channel& ch = channels_[channel];
    // Stored before the switch, so InputsFor hands every controller, even those handled below, to
    // the voices' modulators.
    ch.controllers[controller] = uint8_t(value);
    switch (controller) {
        case kBankMsb:
            ch.bankMsb = value;
            break;
        case kBankLsb:
            ch.bankLsb = value;
            break;
        case kDataEntryMsb:
            ch.controllers[kDataEntryLsb] = 0;  // a new MSB starts the value afresh
            DataEntry(channel);
            break;
        case kDataEntryLsb:
            DataEntry(channel);
            break;
        case kSustain:
            ch.sustain = value >= 64;
            ReleaseHeld(channel);
            break;
        case kSostenuto: {
            bool down = value >= 64;
            // Voices are caught only as the pedal goes down, and voices already held by sustain
            // are not caught.
            if (down && !ch.sostenuto)
                for (Sf2Voice& v : voices_)
                    v.sostenutoCaught = v.Active() && v.Channel() == channel && !v.Released() && !v.heldByPedal;
            ch.sostenuto = down;
            ReleaseHeld(channel);
            break;
        }
        case kSoft:
            ch.soft = value >= 64;
            break;
        case kNrpnLsb:
        case kNrpnMsb:
            ch.rpnMsb = ch.rpnLsb = 127;  // data entry now means an NRPN, which is not ours
            break;
        case kRpnLsb:
            ch.rpnLsb = value;
            break;
        case kRpnMsb:
            ch.rpnMsb = value;
            break;
        case kAllSoundOff:
            for (Sf2Voice& v : voices_)
                if (v.Active() && v.Channel() == channel) v.Stop();
            break;
        case kResetControllers:
            ResetControllers(channel);
            break;
        case kAllNotesOff:
        case 124: case 125: case 126: case 127:  // the mode messages end notes too
            // As a note-off for every key: the pedals still hold theirs.
            for (int key = 0; key < 128; ++key) NoteOff(channel, key);
            break;
        default:
            // Any other controller may feed a modulator, so the channel's voices re-evaluate.
            ChannelChanged(channel);
            break;
    }
}

// Never returns null: voices_ always has at least one element, and with no free voice it steals.
Sf2Voice* Sf2Synth::FreeVoice() {
    for (Sf2Voice& v : voices_)
        if (!v.Active()) return &v;
    // Steal the quietest released voice, else the oldest.
    Sf2Voice* quietest = nullptr;
    Sf2Voice* oldest = &voices_[0];
    for (Sf2Voice& v : voices_) {
        // Quietness is the volume envelope's level; age is the note order, and a lower order is
        // older.
        if (v.Released() && (!quietest || v.Level() < quietest->Level())) quietest = &v;
        if (v.Order() < oldest->Order()) oldest = &v;
    }
    return quietest ? quietest : oldest;
}

void Sf2Synth::NoteOff(int channel, int key) {
    const Channel& ch = channels_[channel];
    for (Sf2Voice& v : voices_) {
        if (!v.Active() || v.Released() || v.Channel() != channel || v.Key() != key) continue;
        if (ch.sustain)
            v.heldByPedal = true;
        else if (ch.sostenuto && v.sostenutoCaught)
            v.heldBySostenuto = true;
        else
            v.Release();
    }
}

const SoundFontPreset* Sf2Synth::FindPreset(int bank, int program, std::shared_ptr<const SoundFont>* font) const {
    // The exact preset, else as General MIDI players fall back: drum kit 0
    // for a drum bank; the same program in bank 0, then program 0, for a
    // melodic one. Each in the first font that has it.
    const int home = bank == 128 ? 128 : 0;
    // Bank 8, program 25 tries (8,25), (0,25), (0,0); drum bank 128, program 16 tries (128,16),
    // (128,0) twice. Candidates form the outer loop, so an exact preset in a later font wins over
    // a fallback in the first.
    const int candidates[][2] = {{bank, program}, {home, bank == 128 ? 0 : program}, {home, 0}};
    for (const auto& c : candidates)
        for (const auto& f : fonts_)
            if (const SoundFontPreset* preset = f->FindPreset(c[0], c[1])) {
                if (font) *font = f;
                return preset;
            }
    return nullptr;
}

void Sf2Synth::NoteOn(int channel, int key, int velocity) {
    const Channel& ch = channels_[channel];
    // Channel 10 plays drums, and in XG mode so does a channel on bank 127.
    bool drums = channel == 9 || (mode_ == Mode::Xg && ch.bankMsb == 127);
    // Drums use bank 128; an XG channel with bank MSB 0 uses the LSB; otherwise the MSB. A GS bank
    // select of MSB 8 plays bank 8.
    int bank = drums ? 128 : mode_ == Mode::Xg && ch.bankMsb == 0 ? ch.bankLsb : ch.bankMsb;
    std::shared_ptr<const SoundFont> font;
    const SoundFontPreset* preset = FindPreset(bank, ch.program, &font);
    if (!preset) return;

    // A key struck again ends its previous sound.
    for (Sf2Voice& v : voices_)
        if (v.Active() && !v.Released() && v.Channel() == channel && v.Key() == key) {
            v.heldByPedal = v.heldBySostenuto = false;
            v.Release();
        }

    // The scratch vector is cleared rather than rebuilt, so its capacity carries from note to
    // note.
    zones_.clear();
    font->ZonesFor(*preset, key, velocity, zones_);
    Sf2NoteContext note;
    note.rate = rate_;
    note.channel = channel;
    note.key = key;
    note.velocity = velocity;
    // Every zone of this note shares one order, so the exclusive-class loop skips the note's own
    // zones.
    note.order = ++noteCounter_;
    note.soft = ch.soft;
    ModulatorInputs inputs = InputsFor(channel, key);
    double tuning = TuningCents(channel);
    for (const SoundFontVoiceZone& zone : zones_) {
        // An exclusive class (a hi-hat's open and closed sounds) cuts the
        // channel's earlier notes of its class.
        int exclusive = ClampGenerator(kGenExclusiveClass, zone.gen[kGenExclusiveClass]);
        if (exclusive != 0)
            for (Sf2Voice& v : voices_)
                if (v.Active() && v.Channel() == channel && v.ExclusiveClass() == exclusive &&
                    v.Order() != note.order)
                    v.Cut();
        Sf2Voice* voice = FreeVoice();
        // A zone with an empty sample range leaves its voice inactive.
        if (!voice->Start(zone, font, note, inputs, tuning)) voice->Stop();
    }
}

// The output gain and limiter over a finished block.
void Sf2Synth::FinishBlock(float* out, uint32_t frames) {
    float peak = 0;
    for (uint32_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(out[i]));
    // With a peak of 1.5 and gain 1, wanted is 0.98 / 1.5 ≈ 0.653; when that is below the current
    // gain, it applies at once.
    float wanted = peak * outputGain_ > kCeiling ? kCeiling / (peak * outputGain_) : 1.0f;
    float gain = wanted < limiterGain_ ? wanted : limiterGain_ + (wanted - limiterGain_) * kLimiterRecovery;
    // Recovering never overshoots this block's own ceiling.
    gain = std::min(gain, wanted);
    float g0 = limiterGain_ * outputGain_, g1 = gain * outputGain_;
    // When the gain falls, the whole block uses the new gain from its first frame, so this block's
    // own peak stays under the ceiling; when it rises, it ramps from the last block's gain.
    if (wanted < limiterGain_) g0 = g1;
    float dg = (g1 - g0) / float(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        float g = g0 + dg * float(i + 1);
        // A final hard clamp to ±1 catches whatever the gain leaves.
        out[2 * i] = std::max(-1.0f, std::min(1.0f, out[2 * i] * g));
        out[2 * i + 1] = std::max(-1.0f, std::min(1.0f, out[2 * i + 1] * g));
    }
    limiterGain_ = gain;
}

void Sf2Synth::Render(float* out, uint32_t frames) {
#if defined(__SSE__)
    // Decaying filter states and reverb tails would crawl through denormal
    // numbers: flush them to zero while rendering.
    const unsigned int csr = _mm_getcsr();
    // Sets the MXCSR flush-to-zero and denormals-are-zero bits; the caller's state is restored at
    // the end.
    _mm_setcsr(csr | 0x8040);
#endif
    // Cleared first, because voices and effects add into out.
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    for (uint32_t done = 0; done < frames;) {
        // Blocks of at most kSf2Block frames, the most a voice renders and the size of the effect
        // buses.
        uint32_t n = std::min(kSf2Block, frames - done);
        float* block = out + size_t(done) * 2;
        std::fill(reverbBus_, reverbBus_ + n, 0.0f);
        std::fill(chorusBus_, chorusBus_ + n, 0.0f);
        for (Sf2Voice& v : voices_) {
            if (!v.Active()) continue;
            // Controller changes therefore take effect at block boundaries, once per voice.
            if (v.dirty) v.Update(InputsFor(v.Channel(), v.Key()), TuningCents(v.Channel()));
            v.Render(block, reverbBus_, chorusBus_, n, sinc_);
        }
        // The effects read the buses and add their wet output into the block.
        if (effects_) {
            reverb_.Process(reverbBus_, block, n);
            chorus_.Process(chorusBus_, block, n);
        }
        FinishBlock(block, n);
        done += n;
    }
#if defined(__SSE__)
    // Puts back the floating-point control state that was in force on entry.
    _mm_setcsr(csr);
#endif
}
