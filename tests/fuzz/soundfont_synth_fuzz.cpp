// The SoundFont reader and the synthesizer over any bytes: a font that is
// read plays notes across keys, velocities, programs and the drum channel,
// with either interpolation and a small voice limit, without reading past
// its samples, and gives finite output.
#include <cmath>

#include "platform/audio/midi/sf2_synth.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<const SoundFont> font = SoundFont::Read(data, size);
    if (!font) return 0;
    float out[2 * 64];
    for (bool sinc : {false, true}) {
        Sf2Synth synth(44100, 4, sinc);
        synth.SetFonts({font});
        for (int n = 0; n < 12; ++n) {
            uint8_t channel = n % 3 == 2 ? 9 : 0;
            synth.Event(uint8_t(0xC0 | channel), uint8_t(n % 2 ? data[n % size] & 0x7F : 0), 0);
            synth.Event(uint8_t(0x90 | channel), uint8_t((n * 37) & 0x7F), uint8_t(1 + (n * 53) % 127));
            synth.Event(0xE0, uint8_t(n * 11 & 0x7F), uint8_t(n * 5 & 0x7F));
            synth.Render(out, 64);
            for (float v : out) FUZZ_CHECK(std::isfinite(v));
            if (n % 4 == 3) synth.Event(uint8_t(0x80 | channel), uint8_t(((n - 1) * 37) & 0x7F), 0);
        }
    }
    return 0;
}
