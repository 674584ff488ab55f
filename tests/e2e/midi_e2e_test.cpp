// A MIDI file on the command line is heard through the SoundFont of the
// settings, by both openers (the MIDI one with sinc interpolation, the file
// decoder with bassmidi.dll without it).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/support/midi_bytes.h"

namespace {

// Note 69 held for ten seconds (120 bpm, 480 ticks a quarter).
std::string HeldNote() {
    return MidiFileBytes(
        0, 480, {MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 120) + MidiNoteOff(9600, 0, 69) + MidiEndOfTrack(0)});
}

TEST(MidiE2e, AMidiFileIsHeardWithTheSoundFontBySincAndLinearOpeners) {
    const std::string tune = HeldNote();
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

// A SoundFont set on the MIDI page of Options sounds in the next .mid,
// handed over by a second start, without a restart.
TEST(MidiE2e, ASoundFontChosenInOptionsPlaysTheNextMidiFileWithoutARestart) {
    Player player;
    ASSERT_TRUE(player.Prepare());
    ASSERT_TRUE(E2eWriteFile(player.Path(L"tune.mid"), HeldNote()));
    ASSERT_TRUE(E2eWriteFile(player.Path(L"sine.sf2"), SineSoundFontBytes()));
    ASSERT_TRUE(player.Start());

    ASSERT_TRUE(E2ePostCommand(player.window, CMD_OPTIONS));
    HWND dialog = WaitForDialog(player.app.Id(), L"Options");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(E2eSend(GetDlgItem(dialog, IDC_SOUNDFONT), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(player.Path(L"sine.sf2").c_str())));
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));

    E2eProcess second;
    ASSERT_TRUE(second.Start(player.box.ProgramPath(), {player.Path(L"tune.mid")}));
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(player.Hears("the MIDI file", [](const MixedPeaks& p) { return p.left > 0.05f && p.right > 0.05f; }));
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
