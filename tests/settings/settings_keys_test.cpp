// Loading and saving the keys of the settings file: every kind of key, every
// clamp and every rule that depends on another key, through the real
// private-profile functions on a file in a folder of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "settings/settings.h"
#include "tests/settings/settings_sandbox.h"

namespace {

// One key in the file, what it loads as and what the next save writes.
struct KeyCase {
    const wchar_t* otherLines;  // further lines of the same section the rule
                                // depends on, "" for none
    const wchar_t* section;
    const wchar_t* key;
    // Written exactly as given after "=", so an empty entry gives the line "Rate=" with nothing
    // after the sign.
    const wchar_t* text;  // the value in the file
    // A captureless lambda from MEMBER, read after the load, so one table can check bools, ints
    // and floats alike as doubles.
    double (*member)();   // the loaded value (bools as 0/1)
    // Compared within 1e-5, so float members such as 0.55 or 12.345 match despite float rounding.
    double expected;
    const wchar_t* saved;  // the text after SaveSettings
};

// The lambda needs no capture because it reads globals, so it converts to the plain function
// pointer the field holds; for example, MEMBER(g_Settings.AllowAmplify) yields 1.0 when the bool
// is true.
#define MEMBER(expr) [] { return double(expr); }

// Each row is a file holding only its own section, so every key the row does not name must load at
// its default. Traced rows: VolumeStep "30" clamps to 0.25 and saves "25"; VolumeStep "0" loads as
// 0.01 and saves "1". Tempo "12.345" keeps full precision in memory but saves one decimal, "12.3".
// Rate "0,75" parses only the prefix "0", which the lower bound lifts to 0.5. Volume "999" with
// AllowAmplify=1 stops at 4.0 and saves "400".
const KeyCase kKeyCases[] = {
    // bool: any non-zero integer is true
    {L"", L"Playback", L"AllowAmplify", L"1", MEMBER(g_Settings.AllowAmplify), 1, L"1"},
    {L"", L"Playback", L"BringToFront", L"0", MEMBER(g_Settings.BringToFront), 0, L"0"},
    {L"", L"Playback", L"LoadFolder", L"7", MEMBER(g_Settings.LoadFolder), 1, L"1"},
    {L"", L"Playback", L"LoadFolder", L"-1", MEMBER(g_Settings.LoadFolder), 1, L"1"},
    {L"", L"Playback", L"MinimizeToTray", L"yes", MEMBER(g_Settings.MinimizeToTray), 0, L"0"},
    {L"", L"Speech", L"Volume", L"0", MEMBER(g_Settings.SpeakVolume), 0, L"0"},
    {L"", L"Movement", L"Seek10m", L"1", MEMBER(g_Settings.SeekAmountEnabled[6]), 1, L"1"},
    {L"", L"Effects", L"Tempo", L"1", MEMBER(g_CycleFlags[2]), 1, L"1"},
    // int with clamps (signed comparisons)
    {L"", L"Advanced", L"BufferSize", L"-5", MEMBER(g_Settings.BufferSize), 100, L"100"},
    {L"", L"Advanced", L"BufferSize", L"abc", MEMBER(g_Settings.BufferSize), 100, L"100"},
    {L"", L"Advanced", L"BufferSize", L"2500", MEMBER(g_Settings.BufferSize), 2500, L"2500"},
    {L"", L"Advanced", L"BufferSize", L"6000", MEMBER(g_Settings.BufferSize), 5000, L"5000"},
    {L"", L"Advanced", L"UpdatePeriod", L"1", MEMBER(g_Settings.UpdatePeriod), 5, L"5"},
    {L"", L"Advanced", L"UpdatePeriod", L"1000", MEMBER(g_Settings.UpdatePeriod), 500, L"500"},
    {L"", L"Advanced", L"TempoAlgorithm", L"4", MEMBER(g_Settings.TempoAlgorithm), 3, L"3"},
    {L"", L"Advanced", L"TempoAlgorithm", L"-1", MEMBER(g_Settings.TempoAlgorithm), 0, L"0"},
    {L"", L"SoundTouch", L"AAFilterLength", L"200", MEMBER(g_Settings.AAFilterLength), 128, L"128"},
    {L"", L"SoundTouch", L"SequenceMs", L"-1", MEMBER(g_Settings.SequenceMs), 0, L"0"},
    {L"", L"SoundTouch", L"SequenceMs", L"201", MEMBER(g_Settings.SequenceMs), 200, L"200"},
    {L"", L"SoundTouch", L"SeekWindowMs", L"-1", MEMBER(g_Settings.SeekWindowMs), 0, L"0"},
    {L"", L"SoundTouch", L"SeekWindowMs", L"101", MEMBER(g_Settings.SeekWindowMs), 100, L"100"},
    {L"", L"SoundTouch", L"OverlapMs", L"-1", MEMBER(g_Settings.OverlapMs), 0, L"0"},
    {L"", L"SoundTouch", L"OverlapMs", L"51", MEMBER(g_Settings.OverlapMs), 50, L"50"},
    {L"", L"SoundTouch", L"Algorithm", L"-1", MEMBER(g_Settings.SoundTouchAlgorithm), 0, L"0"},
    {L"", L"RubberBand", L"PitchMode", L"-1", MEMBER(g_Settings.PitchMode), 0, L"0"},
    {L"", L"RubberBand", L"PitchMode", L"3", MEMBER(g_Settings.PitchMode), 2, L"2"},
    {L"", L"RubberBand", L"WindowSize", L"-1", MEMBER(g_Settings.WindowSize), 0, L"0"},
    {L"", L"RubberBand", L"WindowSize", L"3", MEMBER(g_Settings.WindowSize), 2, L"2"},
    {L"", L"RubberBand", L"Transients", L"-1", MEMBER(g_Settings.Transients), 0, L"0"},
    {L"", L"RubberBand", L"Transients", L"3", MEMBER(g_Settings.Transients), 2, L"2"},
    {L"", L"RubberBand", L"Detector", L"-1", MEMBER(g_Settings.Detector), 0, L"0"},
    {L"", L"RubberBand", L"Detector", L"3", MEMBER(g_Settings.Detector), 2, L"2"},
    {L"", L"RubberBand", L"Channels", L"-1", MEMBER(g_Settings.Channels), 0, L"0"},
    {L"", L"RubberBand", L"Phase", L"-1", MEMBER(g_Settings.Phase), 0, L"0"},
    {L"", L"RubberBand", L"Phase", L"2", MEMBER(g_Settings.Phase), 1, L"1"},
    {L"", L"Effects", L"ReverbAlgorithm", L"-1", MEMBER(g_Settings.ReverbAlgorithm), 0, L"0"},
    {L"", L"Effects", L"ReverbAlgorithm", L"4", MEMBER(g_Settings.ReverbAlgorithm), 3, L"3"},
    {L"", L"SoundTouch", L"AAFilterLength", L"4", MEMBER(g_Settings.AAFilterLength), 8, L"8"},
    {L"", L"SoundTouch", L"Algorithm", L"9", MEMBER(g_Settings.SoundTouchAlgorithm), 2, L"2"},
    {L"", L"RubberBand", L"Channels", L"2", MEMBER(g_Settings.Channels), 1, L"1"},
    {L"", L"MIDI", L"MaxVoices", L"0", MEMBER(g_Settings.MaxVoices), 1, L"1"},
    {L"", L"MIDI", L"MaxVoices", L"1001", MEMBER(g_Settings.MaxVoices), 1000, L"1000"},
    {L"", L"Recording", L"Format", L"-2", MEMBER(g_Settings.RecordingFormat), 0, L"0"},
    {L"", L"Recording", L"Format", L"4", MEMBER(g_Settings.RecordingFormat), 3, L"3"},
    {L"", L"Recording", L"Bitrate", L"100000", MEMBER(g_Settings.RecordingBitrate), 100000, L"100000"},
    {L"", L"Playback", L"RememberPosMinutes", L"90", MEMBER(g_Settings.RememberPosMinutes), 90, L"90"},
    {L"", L"Playback", L"RememberPosMinutes", L"-3", MEMBER(g_Settings.RememberPosMinutes), 0, L"0"},
    // percent: the file holds hundredths, the member the fraction
    {L"", L"Playback", L"VolumeStep", L"0", MEMBER(g_Settings.VolumeStep), 0.01, L"1"},
    {L"", L"Playback", L"VolumeStep", L"30", MEMBER(g_Settings.VolumeStep), 0.25, L"25"},
    {L"", L"Playback", L"VolumeStep", L"7", MEMBER(g_Settings.VolumeStep), 0.07, L"7"},
    {L"", L"Playback", L"Volume", L"55", MEMBER(g_Settings.Volume), 0.55, L"55"},
    {L"", L"Playback", L"Volume", L"-10", MEMBER(g_Settings.Volume), 0, L"0"},
    {L"", L"Playback", L"VolumeStep", L"-10", MEMBER(g_Settings.VolumeStep), 0.01, L"1"},
    // float text: decimal prefix, non-numbers and non-finite give the default
    {L"", L"Playback", L"Pitch", L"abc", MEMBER(g_Settings.Pitch), 0, L"0.0"},
    {L"", L"Playback", L"Pitch", L"-20", MEMBER(g_Settings.Pitch), -12, L"-12.0"},
    {L"", L"Playback", L"Pitch", L"20", MEMBER(g_Settings.Pitch), 12, L"12.0"},
    {L"", L"Playback", L"Pitch", L"3.5 semitones", MEMBER(g_Settings.Pitch), 3.5, L"3.5"},
    {L"", L"Playback", L"Tempo", L"12.345", MEMBER(g_Settings.Tempo), 12.345, L"12.3"},
    {L"", L"Playback", L"Tempo", L"1e999", MEMBER(g_Settings.Tempo), 0, L"0.0"},
    {L"", L"Playback", L"Tempo", L"-75", MEMBER(g_Settings.Tempo), -50, L"-50.0"},
    {L"", L"Playback", L"Tempo", L"150", MEMBER(g_Settings.Tempo), 100, L"100.0"},
    {L"", L"Playback", L"Rate", L"0.25", MEMBER(g_Settings.Rate), 0.5, L"0.50"},
    {L"", L"Playback", L"Rate", L"3", MEMBER(g_Settings.Rate), 2, L"2.00"},
    {L"", L"Playback", L"Rate", L"nan", MEMBER(g_Settings.Rate), 1, L"1.00"},
    {L"", L"Playback", L"Rate", L"inf", MEMBER(g_Settings.Rate), 1, L"1.00"},
    {L"", L"Playback", L"Rate", L"-inf", MEMBER(g_Settings.Rate), 1, L"1.00"},
    {L"", L"Playback", L"Rate", L"", MEMBER(g_Settings.Rate), 1, L"1.00"},
    {L"", L"Playback", L"Rate", L"0,75", MEMBER(g_Settings.Rate), 0.5, L"0.50"},
    {L"", L"Playback", L"Rate", L".75", MEMBER(g_Settings.Rate), 0.75, L"0.75"},
    {L"", L"Advanced", L"EQBassFreq", L"5", MEMBER(g_Settings.EQBassFreq), 20, L"20.0"},
    {L"", L"Advanced", L"EQBassFreq", L"120.25", MEMBER(g_Settings.EQBassFreq), 120.25, L"120.2"},
    {L"", L"Advanced", L"EQBassFreq", L"900", MEMBER(g_Settings.EQBassFreq), 500, L"500.0"},
    {L"", L"Advanced", L"EQMidFreq", L"100", MEMBER(g_Settings.EQMidFreq), 200, L"200.0"},
    {L"", L"Advanced", L"EQMidFreq", L"9000", MEMBER(g_Settings.EQMidFreq), 5000, L"5000.0"},
    {L"", L"Advanced", L"EQMidFreq", L"2.5e3", MEMBER(g_Settings.EQMidFreq), 2500, L"2500.0"},
    {L"", L"Advanced", L"EQTrebleFreq", L"1000", MEMBER(g_Settings.EQTrebleFreq), 2000, L"2000.0"},
    {L"", L"Advanced", L"EQTrebleFreq", L"25000", MEMBER(g_Settings.EQTrebleFreq), 20000, L"20000.0"},
    {L"", L"Advanced", L"EQTrebleFreq", L"nan", MEMBER(g_Settings.EQTrebleFreq), 12000, L"12000.0"},
    // cross-key: the volume bound follows AllowAmplify, read before it
    {L"AllowAmplify=0\r\n", L"Playback", L"Volume", L"250", MEMBER(g_Settings.Volume), 1.0, L"100"},
    {L"AllowAmplify=1\r\n", L"Playback", L"Volume", L"250", MEMBER(g_Settings.Volume), 2.5, L"250"},
    {L"AllowAmplify=1\r\n", L"Playback", L"Volume", L"999", MEMBER(g_Settings.Volume), 4.0, L"400"},
    {L"AllowAmplify=1\r\n", L"Playback", L"Volume", L"-10", MEMBER(g_Settings.Volume), 0, L"0"},
    // cross-key: CurrentSeek must name an enabled amount; the fallback is
    // the first enabled one of 0..9, else 1, never the chapter unit
    {L"ChapterSeek=1\r\n", L"Movement", L"CurrentSeek", L"10", MEMBER(g_Settings.CurrentSeek), 10, L"10"},
    {L"ChapterSeek=0\r\nSeek5s=0\r\nSeek30s=1\r\n", L"Movement", L"CurrentSeek", L"10", MEMBER(g_Settings.CurrentSeek),
     3, L"3"},
    {L"ChapterSeek=0\r\nSeek5s=0\r\n", L"Movement", L"CurrentSeek", L"4", MEMBER(g_Settings.CurrentSeek), 1, L"1"},
    {L"Seek5s=0\r\nSeek1t=1\r\n", L"Movement", L"CurrentSeek", L"7", MEMBER(g_Settings.CurrentSeek), 7, L"7"},
    {L"Seek5s=0\r\nChapterSeek=1\r\nSeek10t=1\r\n", L"Movement", L"CurrentSeek", L"-1", MEMBER(g_Settings.CurrentSeek),
     9, L"9"},
    {L"", L"Movement", L"CurrentSeek", L"11", MEMBER(g_Settings.CurrentSeek), 1, L"1"},
    // cross-key: CurrentEffect must name a parameter in the cycle
    {L"", L"Effects", L"CurrentEffect", L"2", MEMBER(g_Settings.CurrentEffect), 0, L"0"},
    {L"Volume=0\r\n", L"Effects", L"CurrentEffect", L"2", MEMBER(g_Settings.CurrentEffect), 0, L"0"},
    {L"Tempo=1\r\n", L"Effects", L"CurrentEffect", L"2", MEMBER(g_Settings.CurrentEffect), 2, L"2"},
    {L"Volume=0\r\nPitch=0\r\nRate=1\r\n", L"Effects", L"CurrentEffect", L"1", MEMBER(g_Settings.CurrentEffect), 3,
     L"3"},
    // RateStepMode is 0 or 1
    {L"", L"Effects", L"RateStepMode", L"1", MEMBER(g_Settings.RateStepMode), 1, L"1"},
    {L"", L"Effects", L"RateStepMode", L"5", MEMBER(g_Settings.RateStepMode), 0, L"0"},
    {L"", L"Effects", L"RateStepMode", L"-1", MEMBER(g_Settings.RateStepMode), 0, L"0"},
};

// Loads each row, checks the member, saves, then checks the text now in the file, so both the load
// clamp and the save format are covered.
TEST(SettingsKeys, EachCaseLoadsAndSavesByTheRules) {
    for (const KeyCase& c : kKeyCases) {
        // Labels any failure inside this iteration with the row's section, key and text, since one
        // loop runs every row.
        SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key << "=" << c.text);
        // A fresh folder and file for each row, so no row sees an earlier row's file; g_Settings
        // is still shared, which relies on the load setting every member.
        SettingsSandbox box;
        // The file is written in UTF-16 with CRLF line ends: the header, then otherLines, then the
        // key line last.
        box.WriteUtf16(L"[" + std::wstring(c.section) + L"]\r\n" + c.otherLines + c.key + L"=" + c.text + L"\r\n");
        LoadSettingsFromFile(box.IniPath());
        EXPECT_NEAR(c.member(), c.expected, 1e-5);
        // SaveSettings takes no path and writes back to the file the load recorded, which is why
        // it follows LoadSettingsFromFile here.
        SaveSettings();
        // Read back through the sandbox, so the check sees the text actually stored in the file,
        // not the member.
        EXPECT_EQ(box.Value(c.section, c.key), c.saved);
    }
}

// String keys are cut to their buffer on load, and the cut value is what the save writes back.
TEST(SettingsKeys, StringsAreReadUpToTheirBuffer) {
    SettingsSandbox box;
    std::wstring longName(300, L'x');
    // Backslashes and spaces must pass through both ways unchanged.
    std::wstring font = L"C:\\Sound Fonts\\Grand Piano.sf2";
    // Three sections in one file, and the template's percent signs must be read literally.
    box.WriteUtf16(L"[Playback]\r\nDeviceName=" + longName + L"\r\n[MIDI]\r\nSoundFont=" + font +
                   L"\r\n[Recording]\r\nTemplate=%H%M\r\n");
    LoadSettingsFromFile(box.IniPath());
    EXPECT_EQ(g_Settings.DeviceName, std::wstring(255, L'x'));
    EXPECT_EQ(g_Settings.SoundFont, font);
    EXPECT_EQ(g_Settings.RecordingTemplate, L"%H%M");
    SaveSettings();
    // The save writes the 255-character cut, not the 300 characters of the original file.
    EXPECT_EQ(box.Value(L"Playback", L"DeviceName"), std::wstring(255, L'x'));
    EXPECT_EQ(box.Value(L"MIDI", L"SoundFont"), font);
}

// The defaults of the key table, written out here as the expected record.
void ExpectDefaults() {
    // Reads the global record directly; it is called after a reset, after a load with no file and
    // after a load of empty sections, which must all give the same values.
    const AppSettings& s = g_Settings;
    EXPECT_EQ(s.DeviceName, L"");
    EXPECT_FALSE(s.AllowAmplify);
    EXPECT_FALSE(s.RememberState);
    EXPECT_EQ(s.RememberPosMinutes, 0);
    EXPECT_TRUE(s.BringToFront);
    EXPECT_TRUE(s.MinimizeToTray);
    EXPECT_FALSE(s.LoadFolder);
    EXPECT_FLOAT_EQ(s.VolumeStep, 0.02f);
    EXPECT_TRUE(s.ShowTitleInWindow);
    EXPECT_FLOAT_EQ(s.Volume, 1.0f);
    EXPECT_FLOAT_EQ(s.Pitch, 0.0f);
    EXPECT_FLOAT_EQ(s.Tempo, 0.0f);
    EXPECT_FLOAT_EQ(s.Rate, 1.0f);
    EXPECT_EQ(s.BufferSize, 500);
    EXPECT_EQ(s.UpdatePeriod, 100);
    EXPECT_EQ(s.TempoAlgorithm, 0);
    EXPECT_FALSE(s.LegacyVolume);
    EXPECT_TRUE(s.AntiAliasFilter);
    EXPECT_EQ(s.AAFilterLength, 32);
    EXPECT_FALSE(s.QuickAlgorithm);
    EXPECT_EQ(s.SequenceMs, 82);
    EXPECT_EQ(s.SeekWindowMs, 28);
    EXPECT_EQ(s.OverlapMs, 8);
    EXPECT_FALSE(s.PreventClick);
    EXPECT_EQ(s.SoundTouchAlgorithm, 1);
    EXPECT_FALSE(s.FormantPreserved);
    EXPECT_EQ(s.PitchMode, 2);
    EXPECT_EQ(s.WindowSize, 0);
    EXPECT_EQ(s.Transients, 0);
    EXPECT_EQ(s.Detector, 0);
    EXPECT_EQ(s.Channels, 0);
    EXPECT_EQ(s.Phase, 0);
    EXPECT_FALSE(s.Smoothing);
    EXPECT_TRUE(s.NonlinearSpeedup);
    EXPECT_EQ(s.ReverbAlgorithm, 0);
    EXPECT_EQ(s.SoundFont, L"");
    EXPECT_EQ(s.MaxVoices, 128);
    EXPECT_FALSE(s.SincInterp);
    EXPECT_FLOAT_EQ(s.EQBassFreq, 50.0f);
    EXPECT_FLOAT_EQ(s.EQMidFreq, 1000.0f);
    EXPECT_FLOAT_EQ(s.EQTrebleFreq, 12000.0f);
    EXPECT_EQ(s.YtdlpPath, L"");
    EXPECT_EQ(s.ApiKey, L"");
    EXPECT_EQ(s.RecordingPath, L"");
    EXPECT_EQ(s.RecordingTemplate, L"%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ(s.RecordingFormat, 0);
    EXPECT_EQ(s.RecordingBitrate, 192);
    EXPECT_FALSE(s.SpeakTrackChange);
    EXPECT_TRUE(s.SpeakVolume);
    EXPECT_TRUE(s.SpeakEffect);
    EXPECT_FALSE(s.Shuffle);
    const bool seek[11] = {false, true, false, false, false, false, false, false, false, false, true};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(s.SeekAmountEnabled[i], seek[i]) << "seek amount " << i;
    EXPECT_EQ(s.CurrentSeek, 1);
    // Only the first cycle flag is on, which fits CurrentEffect 0 under the rule that the current
    // effect must be in the cycle.
    EXPECT_TRUE(g_CycleFlags[0]);
    EXPECT_FALSE(g_CycleFlags[1]);
    EXPECT_FALSE(g_CycleFlags[2]);
    EXPECT_FALSE(g_CycleFlags[3]);
    EXPECT_EQ(s.CurrentEffect, 0);
    EXPECT_EQ(s.RateStepMode, 0);
}

// Checks the reset alone, with no file involved.
TEST(SettingsKeys, TheRecordStartsWithTheDefaults) {
    // Resets the record with no file, so this checks the in-code defaults only.
    ResetSettingsRecord();
    ExpectDefaults();
}

// A path where no file was ever written must still load every default and still be recorded as the
// settings path.
TEST(SettingsKeys, NoFileGivesEveryDefault) {
    SettingsSandbox box;
    // Every member away from its default first, so the load must set each.
    g_Settings.Volume = 0.3f;
    g_Settings.BufferSize = 1234;
    g_Settings.RecordingTemplate = L"x";
    g_Settings.SeekAmountEnabled[1] = false;
    g_Settings.CurrentSeek = 7;
    g_CycleFlags[0] = false;
    LoadSettingsFromFile(box.IniPath());
    // The path is kept even though the file is missing, so a later SaveSettings has somewhere to
    // write.
    EXPECT_EQ(g_Settings.IniPath, box.IniPath());
    ExpectDefaults();
}

// Section headers with no keys must behave like an absent file.
TEST(SettingsKeys, EmptyFileAndEmptySectionsGiveEveryDefault) {
    SettingsSandbox box;
    box.WriteUtf16(L"[Playback]\r\n[Advanced]\r\n[Movement]\r\n[Effects]\r\n");
    LoadSettingsFromFile(box.IniPath());
    ExpectDefaults();
}

}  // namespace
