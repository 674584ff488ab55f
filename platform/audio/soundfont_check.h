// The check a SoundFont 2 file (or its SF3 form, Ogg Vorbis samples) passes
// before a synthesizer reads it: the RIFF "sfbk" structure with its INFO,
// sdta and pdta lists, the size of every pdta record table, every index
// within the table it points into, and every sample range within the
// sample data. Plain C++ over a byte range, free of the platform.
#pragma once

#include <cstddef>
#include <cstdint>

struct SoundFontLayout {
    int majorVersion = 0;      // 2, or 3 for compressed samples
    uint64_t sampleOffset = 0;  // the "smpl" chunk's data in the file
    uint64_t sampleBytes = 0;
    uint32_t presets = 0;       // records before the terminal one
    uint32_t instruments = 0;
    uint32_t samples = 0;
};

// True when the bytes are a well-formed SoundFont whose tables all agree
// with each other and with the file; layout (when given) describes it.
bool CheckSoundFont(const uint8_t* data, size_t size, SoundFontLayout* layout = nullptr);
