// The SoundFont reader and the synthesizer over any bytes: a font that is
// read plays notes across keys, velocities, programs and the drum channel,
// with either interpolation and a small voice limit, under controllers,
// pressure, pedals, bank selects, RPNs and resets taken from the input, with
// its own modulators, filter, envelopes, LFOs, reverb and chorus, without
// reading past its samples, and gives finite output within full scale.
#include <cmath>

#include "platform/audio/midi/sf2_synth.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<const SoundFont> font = SoundFont::Read(data, size);
    if (!font) return 0;
    float out[2 * 100];
    static const uint8_t kResets[][9] = {{0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                         {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41},
                                         {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}};
    for (bool sinc : {false, true}) {
        Sf2Synth synth(44100, 4, sinc, kSf2OutputGain);
        synth.SetFonts({font});
        for (int n = 0; n < 12; ++n) {
            uint8_t channel = n % 3 == 2 ? 9 : 0;
            uint8_t byte = data[(n * 7) % size];
            synth.Event(uint8_t(0xC0 | channel), uint8_t(n % 2 ? byte & 0x7F : 0), 0);
            // A controller and value from the input, a pressure and a bend.
            synth.Event(uint8_t(0xB0 | channel), uint8_t(data[(n * 13) % size] & 0x7F), uint8_t(byte & 0x7F));
            synth.Event(uint8_t(0xD0 | channel), uint8_t(data[(n * 5) % size] & 0x7F), 0);
            synth.Event(uint8_t(0xA0 | channel), uint8_t((n * 37) & 0x7F), uint8_t(byte >> 1));
            synth.Event(uint8_t(0x90 | channel), uint8_t((n * 37) & 0x7F), uint8_t(1 + (n * 53) % 127));
            synth.Event(0xE0, uint8_t(n * 11 & 0x7F), uint8_t(n * 5 & 0x7F));
            if (n == 6) synth.SysEx(kResets[byte % 3], sizeof kResets[0]);
            uint32_t frames = n % 2 ? 100 : 37;
            synth.Render(out, frames);
            for (uint32_t i = 0; i < 2 * frames; ++i) FUZZ_CHECK(std::isfinite(out[i]) && std::fabs(out[i]) <= 1.0f);
            if (n % 4 == 3) synth.Event(uint8_t(0x80 | channel), uint8_t(((n - 1) * 37) & 0x7F), 0);
        }
    }
    return 0;
}
