// A MIDI file on the command line is heard through the SoundFont of the
// settings, by both openers (the MIDI one with sinc interpolation, the file
// decoder with bassmidi.dll without it), at its pitch; fonts that once broke
// the player leave it answering and closing; a MIDI file no font can play
// is refused with the reason.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/deps/decode.h"
#include "tests/deps/signal.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/soundfont_faults.h"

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

std::string MidiSettings(const Player& player, const std::wstring& font, int sinc) {
    return "[MIDI]\r\nSoundFont=" + (font.empty() ? std::string() : E2eToUtf8(player.Path(font))) +
           "\r\nSincInterp=" + std::to_string(sinc) + "\r\n";
}

TEST(MidiE2e, TheNoteIsHeardAtItsPitch) {
    Player player;
    ASSERT_TRUE(player.Prepare());
    ASSERT_TRUE(E2eWriteFile(player.Path(L"tune.mid"), HeldNote()));
    ASSERT_TRUE(E2eWriteFile(player.Path(L"sine.sf2"), SineSoundFontBytes()));
    ASSERT_TRUE(E2eWriteFile(player.Ini(), MidiSettings(player, L"sine.sf2", 1) + "[Recording]\r\nPath=" +
                                               E2eToUtf8(player.Path(L"rec")) + "\r\nFormat=0\r\nTemplate=note\r\n"));
    ASSERT_TRUE(player.Start({L"tune.mid"}));
    ASSERT_TRUE(player.Hears("the MIDI file", [](const MixedPeaks& p) { return p.left > 0.05f; }));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording started");
    const int from = ClockSeconds(player.Elapsed());
    ASSERT_TRUE(E2eWaitFor([&] { return ClockSeconds(player.Elapsed()) >= from + 2; }, 20000));
    EXPECT_EQ(player.Ask(CMD_TOGGLE_RECORDING), "Recording stopped");
    const deps_test::Decoded recorded = deps_test::DecodeFile(E2eToUtf8(player.Path(L"rec\\note.wav")));
    ASSERT_EQ(recorded.error, "");
    ASSERT_GT(recorded.mono.size(), size_t(recorded.rate));
    EXPECT_NEAR(deps_test::ZeroCrossingHz(recorded.mono, recorded.rate), 440.0, 2.0);
    EXPECT_EQ(player.Close(), 0);
}

// The fuzzer's font that read past its bag table is refused, so the MIDI
// file is too; a font tuned to the end of its field (which once left the
// audio thread spinning) plays. Either way the player answers, stops and
// closes.
TEST(MidiE2e, FontsThatOnceBrokeThePlayerLeaveItAnsweringAndClosing) {
    struct Case {
        const char* name;
        std::string font;
        bool plays;
    };
    const Case cases[] = {
        {"fuzzed bag overflow", FuzzedBagOverflowFont(), false},
        {"coarse tune 32767", SineFontWithGenerator(51, 32767), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        ASSERT_TRUE(player.Prepare());
        ASSERT_TRUE(E2eWriteFile(player.Path(L"tune.mid"), HeldNote()));
        ASSERT_TRUE(E2eWriteFile(player.Path(L"odd.sf2"), c.font));
        ASSERT_TRUE(E2eWriteFile(player.Ini(), MidiSettings(player, L"odd.sf2", 1)));
        ASSERT_TRUE(player.Start({L"tune.mid"}));
        if (c.plays) {
            ASSERT_TRUE(E2eWaitFor([&] { return ClockSeconds(player.Elapsed()) >= 1; }, 20000))
                << "the window does not answer, or the file does not play";
            ASSERT_TRUE(player.Do(CMD_STOP));
            EXPECT_EQ(player.Elapsed(), "0:00");
        } else {
            E2eMessageBox box;
            ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Cannot play file"));
            EXPECT_EQ(box.text, L"Cannot play file:\ntune.mid\n\nThe SoundFont odd.sf2 could not be loaded. Choose "
                                L"another on the MIDI page of Options.");
            ASSERT_TRUE(E2ePressButton(box.window, IDOK));
            ASSERT_TRUE(E2eWaitForWindowGone(box.window));
            EXPECT_EQ(player.Ask(CMD_SPEAK_DURATION), "Nothing playing");
        }
        EXPECT_EQ(player.Close(), 0);
    }
}

// Without a SoundFont that plays it a MIDI file would play its length in
// silence: it is refused, alone with the reason in the error box, in a
// playlist silently for the next entry.
TEST(MidiE2e, WithoutASoundFontThatPlaysItAMidiFileIsRefusedWithTheReason) {
    const std::string drums = MidiFileBytes(
        0, 480, {MidiTempo(0, 500000) + MidiNoteOn(0, 9, 36, 120) + MidiNoteOff(960, 9, 36) + MidiEndOfTrack(0)});
    struct Case {
        const char* name;
        std::wstring font;
        int sinc;
        std::string tune;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {"none set, sinc", L"", 1, HeldNote(), L"No SoundFont is set for MIDI files. Choose one on the MIDI page of Options."},
        {"none set, linear", L"", 0, HeldNote(),
         L"No SoundFont is set for MIDI files. Choose one on the MIDI page of Options."},
        {"no drum kit for a drums-only file", L"sine.sf2", 1, drums,
         L"The SoundFont sine.sf2 has none of the instruments this file uses. Choose another on the MIDI page of "
         L"Options."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        ASSERT_TRUE(player.Prepare());
        ASSERT_TRUE(E2eWriteFile(player.Path(L"tune.mid"), c.tune));
        ASSERT_TRUE(E2eWriteFile(player.Path(L"sine.sf2"), SineSoundFontBytes()));
        ASSERT_TRUE(E2eWriteFile(player.Ini(), MidiSettings(player, c.font, c.sinc)));
        ASSERT_TRUE(player.Start({L"tune.mid"}));
        E2eMessageBox box;
        ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Cannot play file"));
        EXPECT_EQ(box.caption, L"Corvanta");
        EXPECT_EQ(box.text, std::wstring(L"Cannot play file:\ntune.mid\n\n") + c.reason);
        ASSERT_TRUE(E2ePressButton(box.window, IDOK));
        ASSERT_TRUE(E2eWaitForWindowGone(box.window));
        EXPECT_EQ(player.Close(), 0);
    }
    Player player;
    ASSERT_TRUE(player.Prepare());
    ASSERT_TRUE(E2eWriteFile(player.Path(L"tune.mid"), HeldNote()));
    ASSERT_TRUE(E2eWriteFile(player.Path(L"quiet.wav"), E2eSilentWav(10.0)));
    ASSERT_TRUE(player.Start({L"tune.mid", L"quiet.wav"}));
    EXPECT_TRUE(E2eWaitFor([&] { return player.Location() == "Filename: quiet.wav"; }));
    EXPECT_TRUE(E2eMessageBoxes(player.app.Id()).empty());
    EXPECT_EQ(player.Close(), 0);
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
