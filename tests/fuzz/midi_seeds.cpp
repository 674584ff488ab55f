// Writes the seed inputs of the MIDI file and SoundFont fuzz targets, made
// by the same builders as the tests' fixtures:
//   midi_seeds <folder>   (writes corpus-midi_file/ and corpus-soundfont_check/)
#include <fstream>
#include <string>

#include "tests/support/midi_bytes.h"
#include "tests/support/soundfont_faults.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string midi = std::string(argv[1]) + "/corpus-midi_file/";
    std::string font = std::string(argv[1]) + "/corpus-soundfont_check/";
    std::string notes = MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 100) + MidiEventBytes(10, {64, 80}) +
                        MidiEventBytes(0, std::string("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)) +
                        MidiControl(5, 0, 7, 100) + MidiNoteOff(480, 0, 69) + MidiEndOfTrack(0);
    std::string type1 = MidiFileBytes(1, 480, {MidiTempo(0, 400000) + MidiEndOfTrack(960), notes});
    Write(midi + "type0", MidiFileBytes(0, 96, {notes}));
    Write(midi + "type1", type1);
    Write(midi + "type2-smpte", MidiFileBytes(2, 0xE728, {notes, notes}));
    Write(midi + "rmid", RmidFileBytes(type1));
    // Messages of one data byte, by running status too, before notes.
    Write(midi + "program-pressure",
          MidiFileBytes(0, 96,
                        {MidiEventBytes(0, {char(0xC0), 5}) + MidiNoteOn(48, 0, 60, 100) +
                         MidiEventBytes(48, {char(0xD0), 0x40}) + MidiEventBytes(0, {0x30}) + MidiControl(0, 9, 0, 3) +
                         MidiNoteOn(48, 9, 62, 90) + MidiEndOfTrack(0)}));
    std::string shortSine = SineFontSamples().substr(0, 200) + std::string(92, '\0');
    Write(font + "sf2", SineSoundFontBytes(shortSine, 1, 2, 100, 0, 100));
    // A font whose zones carry modulators (a link among them), the filter,
    // envelopes and LFOs, so mutations reach the voice's newer parts.
    TestSoundFont modulated;
    modulated.sampleData = shortSine;
    modulated.sampleEnd = 100;
    modulated.loopStart = 0;
    modulated.loopEnd = 100;
    modulated.instrumentGlobal.mods = SoundFontMod(0x0081, 48, 200);
    modulated.instrumentZones = {{SoundFontGen(8, 8000) + SoundFontGen(9, 200) + SoundFontGen(7, 1200) +
                                      SoundFontGen(28, -1200) + SoundFontGen(6, 50) + SoundFontGen(13, 30) +
                                      SoundFontGen(16, 300) + SoundFontGen(57, 1),
                                  SoundFontMod(0x0081, 0x8001, 8000) + SoundFontMod(0x007F, 8, -2400) +
                                      SoundFontMod(0x0502, 48, 0)}};
    modulated.preset.mods = SoundFontMod(0x000D, 10, 300, 0x0081, 2);
    Write(font + "sf2-modulators", TestSoundFontBytes(modulated));
    Write(font + "sf3", SineSoundFontBytes(std::string(64, 'O'), 0x11, 3, 64, 0, 1000));
    // The fonts that once read past a table or hung a voice stay seeds.
    int n = 0;
    for (const SoundFontFault& f : IndexPastTableFonts()) Write(font + "index-past-table-" + std::to_string(n++), f.bytes);
    n = 0;
    for (const GeneratorFault& g : ExtremeGenerators())
        Write(font + "extreme-generator-" + std::to_string(n++), SineFontWithGenerator(g.generator, g.amount));
    return 0;
}
