// A MIDI file on the command line is heard through the SoundFont of the
// settings, by both openers (the MIDI one with sinc interpolation, the file
// decoder with bassmidi.dll without it).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/player.h"
#include "tests/support/midi_bytes.h"

namespace {

TEST(MidiE2e, AMidiFileIsHeardWithTheSoundFontBySincAndLinearOpeners) {
    // Note 69 held for ten seconds (120 bpm, 480 ticks a quarter).
    const std::string tune = MidiFileBytes(
        0, 480, {MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 120) + MidiNoteOff(9600, 0, 69) + MidiEndOfTrack(0)});
    for (int sinc : {1, 0}) {
        SCOPED_TRACE(sinc);
        Player player;
        ASSERT_TRUE(player.Prepare());
        ASSERT_TRUE(E2eWriteFile(player.Path(L"tune.mid"), tune));
        ASSERT_TRUE(E2eWriteFile(player.Path(L"sine.sf2"), SineSoundFontBytes()));
        ASSERT_TRUE(E2eWriteFile(player.Ini(), "[MIDI]\r\nSoundFont=" + E2eToUtf8(player.Path(L"sine.sf2")) +
                                                   "\r\nSincInterp=" + std::to_string(sinc) + "\r\n"));
        ASSERT_TRUE(player.Start({L"tune.mid"}));
        EXPECT_TRUE(player.Hears("the MIDI file", [](const MixedPeaks& p) { return p.left > 0.05f && p.right > 0.05f; }));
        EXPECT_EQ(player.Close(), 0);
    }
}

}  // namespace
