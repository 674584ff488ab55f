// The MIDI file reader over any bytes: no read past the data, no crash, and
// what it gives holds together (events in frame order within the length,
// payloads inside the bytes, channel messages with 7-bit data, the presets
// its notes ask for each once).
#include <set>

#include "platform/audio/midi_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiFile file;
    if (!ReadMidiFile(data, size, 44100, file)) {
        FUZZ_CHECK(file.events.empty());
        return 0;
    }
    FUZZ_CHECK(LooksLikeMidiFile(data, size));
    FUZZ_CHECK(!file.events.empty() || file.lengthFrames == 0);
    uint64_t previous = 0;
    for (const MidiEvent& e : file.events) {
        FUZZ_CHECK(e.Frame() >= previous && e.Frame() <= file.lengthFrames);
        previous = e.Frame();
        if (e.status >= 0xF0) {
            FUZZ_CHECK(e.status == 0xF0 || e.status == 0xF7 || e.status == 0xFF);
            FUZZ_CHECK(e.dataOffset <= size && e.dataLength <= size - e.dataOffset);
        } else {
            FUZZ_CHECK(e.status >= 0x80 && e.data1 < 0x80 && e.data2 < 0x80);
        }
    }
    // Each preset the notes ask for once, a drum kit or a 7-bit bank.
    std::set<int> seen;
    for (const MidiPresetUse& p : PresetsOfNotes(file)) {
        FUZZ_CHECK(p.bank >= 0 && p.bank <= 128 && p.program >= 0 && p.program < 128);
        FUZZ_CHECK(seen.insert(p.bank * 128 + p.program).second);
    }
    return 0;
}
