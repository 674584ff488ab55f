// The SoundFont check over any bytes: no read past the data, no crash, and a
// font it passes has its sample data inside the file.
#include "platform/audio/soundfont_check.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundFontLayout layout;
    if (!CheckSoundFont(data, size, &layout)) return 0;
    FUZZ_CHECK(layout.majorVersion == 2 || layout.majorVersion == 3);
    FUZZ_CHECK(layout.sampleOffset <= size && layout.sampleBytes <= size - layout.sampleOffset);
    FUZZ_CHECK(layout.presets >= 1 && layout.instruments >= 1 && layout.samples >= 1);
    return 0;
}
