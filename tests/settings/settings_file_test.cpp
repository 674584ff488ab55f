// The settings file as a whole: a save writes every key, a load gives the
// record back, non-ANSI text survives, sections of other parts of the
// program are left as they are, and the file's place beside the program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "tests/settings/settings_sandbox.h"

namespace {

// Every key a save must write, in the order of the file.
const std::pair<const wchar_t*, const wchar_t*> kAllKeys[] = {
    {L"Playback", L"DeviceName"},
    {L"Playback", L"AllowAmplify"},
    {L"Playback", L"RememberState"},
    {L"Playback", L"RememberPosMinutes"},
    {L"Playback", L"BringToFront"},
    {L"Playback", L"MinimizeToTray"},
    {L"Playback", L"LoadFolder"},
    {L"Playback", L"VolumeStep"},
    {L"Playback", L"ShowTitleInWindow"},
    {L"Playback", L"Volume"},
    {L"Playback", L"Pitch"},
    {L"Playback", L"Tempo"},
    {L"Playback", L"Rate"},
    {L"Advanced", L"BufferSize"},
    {L"Advanced", L"UpdatePeriod"},
    {L"Advanced", L"TempoAlgorithm"},
    {L"Advanced", L"LegacyVolume"},
    {L"SoundTouch", L"AntiAliasFilter"},
    {L"SoundTouch", L"AAFilterLength"},
    {L"SoundTouch", L"QuickAlgorithm"},
    {L"SoundTouch", L"SequenceMs"},
    {L"SoundTouch", L"SeekWindowMs"},
    {L"SoundTouch", L"OverlapMs"},
    {L"SoundTouch", L"PreventClick"},
    {L"SoundTouch", L"Algorithm"},
    {L"RubberBand", L"FormantPreserved"},
    {L"RubberBand", L"PitchMode"},
    {L"RubberBand", L"WindowSize"},
    {L"RubberBand", L"Transients"},
    {L"RubberBand", L"Detector"},
    {L"RubberBand", L"Channels"},
    {L"RubberBand", L"Phase"},
    {L"RubberBand", L"Smoothing"},
    {L"Speedy", L"NonlinearSpeedup"},
    {L"Effects", L"ReverbAlgorithm"},
    {L"MIDI", L"SoundFont"},
    {L"MIDI", L"MaxVoices"},
    {L"MIDI", L"SincInterp"},
    {L"Advanced", L"EQBassFreq"},
    {L"Advanced", L"EQMidFreq"},
    {L"Advanced", L"EQTrebleFreq"},
    {L"YouTube", L"YtdlpPath"},
    {L"YouTube", L"ApiKey"},
    {L"Recording", L"Path"},
    {L"Recording", L"Template"},
    {L"Recording", L"Format"},
    {L"Recording", L"Bitrate"},
    {L"Speech", L"TrackChange"},
    {L"Speech", L"Volume"},
    {L"Speech", L"Effect"},
    {L"Playback", L"Shuffle"},
    {L"Movement", L"Seek1s"},
    {L"Movement", L"Seek5s"},
    {L"Movement", L"Seek10s"},
    {L"Movement", L"Seek30s"},
    {L"Movement", L"Seek1m"},
    {L"Movement", L"Seek5m"},
    {L"Movement", L"Seek10m"},
    {L"Movement", L"Seek1t"},
    {L"Movement", L"Seek5t"},
    {L"Movement", L"Seek10t"},
    {L"Movement", L"ChapterSeek"},
    {L"Movement", L"CurrentSeek"},
    {L"Effects", L"Volume"},
    {L"Effects", L"Pitch"},
    {L"Effects", L"Tempo"},
    {L"Effects", L"Rate"},
    {L"Effects", L"CurrentEffect"},
    {L"Effects", L"RateStepMode"},
};

// The file must start with the bytes FF FE, the little-endian UTF-16 byte-order mark.
bool StartsWithUtf16Mark(const std::string& bytes) {
    return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

// Loading from an empty folder and then saving must write every key of kAllKeys, the defaults
// checked below, and the sections in the order of their first write.
TEST(SettingsFile, SaveIntoFreshFolderWritesEveryKeyAsUtf16) {
    SettingsSandbox box;
    LoadSettingsFromFile(box.IniPath());
    SaveSettings();
    ASSERT_TRUE(StartsWithUtf16Mark(box.ReadBytes()));
    for (const auto& [section, key] : kAllKeys)
        EXPECT_NE(box.Value(section, key), L"<missing>") << "[" << section << "] " << key;
    // The file holds the volume as a percent: 100 here. Elsewhere a loaded "40" becomes 0.4f in
    // the record, and 0.3f is saved as "30".
    EXPECT_EQ(box.Value(L"Playback", L"Volume"), L"100");
    // Rate is written with two decimals; CurrentSeek and the Effects Volume are written as plain
    // integers.
    EXPECT_EQ(box.Value(L"Playback", L"Rate"), L"1.00");
    EXPECT_EQ(box.Value(L"Recording", L"Template"), L"%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ(box.Value(L"Movement", L"CurrentSeek"), L"1");
    EXPECT_EQ(box.Value(L"Effects", L"Volume"), L"1");

    // Sections appear in the order they are first written.
    std::wstring text = box.ReadUtf16();
    const wchar_t* order[] = {L"[Playback]",  L"[Advanced]", L"[SoundTouch]", L"[RubberBand]",
                              L"[Speedy]",    L"[Effects]",  L"[MIDI]",       L"[YouTube]",
                              L"[Recording]", L"[Speech]",   L"[Movement]"};
    // last starts at 0, and each section's first occurrence must lie at or after the previous
    // section's, so the sections must appear in the order of the list.
    size_t last = 0;
    for (const wchar_t* section : order) {
        size_t at = text.find(section);
        ASSERT_NE(at, std::wstring::npos) << section;
        EXPECT_GE(at, last) << section;
        last = at;
    }
}

// Every member away from its default, within its clamp.
void SetEveryMember() {
    // A member that the save skips or the load ignores would come back at its default and differ
    // in ExpectSameRecord.
    AppSettings& s = g_Settings;
    s.DeviceName = L"Speakers (USB Audio)";
    s.AllowAmplify = true;
    s.RememberState = true;
    s.RememberPosMinutes = 20;
    s.BringToFront = false;
    s.MinimizeToTray = false;
    s.LoadFolder = true;
    s.VolumeStep = 0.05f;
    s.ShowTitleInWindow = false;
    s.Volume = 2.5f;
    s.Pitch = -3.5f;
    s.Tempo = 25.5f;
    s.Rate = 1.25f;
    s.BufferSize = 1000;
    s.UpdatePeriod = 20;
    s.TempoAlgorithm = 2;
    s.LegacyVolume = true;
    s.AntiAliasFilter = false;
    s.AAFilterLength = 64;
    s.QuickAlgorithm = true;
    s.SequenceMs = 40;
    s.SeekWindowMs = 15;
    s.OverlapMs = 10;
    s.PreventClick = true;
    s.SoundTouchAlgorithm = 2;
    s.FormantPreserved = true;
    s.PitchMode = 1;
    s.WindowSize = 2;
    s.Transients = 1;
    s.Detector = 2;
    s.Channels = 1;
    s.Phase = 1;
    s.Smoothing = true;
    s.NonlinearSpeedup = false;
    s.ReverbAlgorithm = 3;
    s.SoundFont = L"C:\\fonts\\piano.sf2";
    s.MaxVoices = 256;
    s.SincInterp = true;
    s.EQBassFreq = 80.5f;
    s.EQMidFreq = 1500.0f;
    s.EQTrebleFreq = 8000.0f;
    s.YtdlpPath = L"C:\\tools\\downloader.exe";
    s.ApiKey = L"AIzaTestKey-0123456789";
    s.RecordingPath = L"D:\\Recordings";
    s.RecordingTemplate = L"rec_%H%M";
    s.RecordingFormat = 3;
    s.RecordingBitrate = 320;
    s.SpeakTrackChange = true;
    s.SpeakVolume = false;
    s.SpeakEffect = false;
    s.Shuffle = true;
    // Even indices are on: 0, 2, 4, 6, 8 and 10, six of the eleven seek switches.
    for (int i = 0; i < 11; ++i) s.SeekAmountEnabled[i] = (i % 2 == 0);
    s.CurrentSeek = 4;
    // The four cycle flags live in g_CycleFlags, outside AppSettings, so the round-trip test
    // copies and compares them on their own.
    g_CycleFlags[0] = false;
    g_CycleFlags[1] = true;
    g_CycleFlags[2] = true;
    g_CycleFlags[3] = true;
    s.CurrentEffect = 3;
    s.RateStepMode = 1;
}

// Compares the given record with g_Settings member by member, and the flags with g_CycleFlags.
// Floats use EXPECT_FLOAT_EQ, which accepts a difference of up to four units in the last place,
// since they come back from text.
void ExpectSameRecord(const AppSettings& a, const bool (&flags)[4]) {
    const AppSettings& b = g_Settings;
    EXPECT_EQ(a.DeviceName, b.DeviceName);
    EXPECT_EQ(a.AllowAmplify, b.AllowAmplify);
    EXPECT_EQ(a.RememberState, b.RememberState);
    EXPECT_EQ(a.RememberPosMinutes, b.RememberPosMinutes);
    EXPECT_EQ(a.BringToFront, b.BringToFront);
    EXPECT_EQ(a.MinimizeToTray, b.MinimizeToTray);
    EXPECT_EQ(a.LoadFolder, b.LoadFolder);
    EXPECT_FLOAT_EQ(a.VolumeStep, b.VolumeStep);
    EXPECT_EQ(a.ShowTitleInWindow, b.ShowTitleInWindow);
    EXPECT_FLOAT_EQ(a.Volume, b.Volume);
    EXPECT_FLOAT_EQ(a.Pitch, b.Pitch);
    EXPECT_FLOAT_EQ(a.Tempo, b.Tempo);
    EXPECT_FLOAT_EQ(a.Rate, b.Rate);
    EXPECT_EQ(a.BufferSize, b.BufferSize);
    EXPECT_EQ(a.UpdatePeriod, b.UpdatePeriod);
    EXPECT_EQ(a.TempoAlgorithm, b.TempoAlgorithm);
    EXPECT_EQ(a.LegacyVolume, b.LegacyVolume);
    EXPECT_EQ(a.AntiAliasFilter, b.AntiAliasFilter);
    EXPECT_EQ(a.AAFilterLength, b.AAFilterLength);
    EXPECT_EQ(a.QuickAlgorithm, b.QuickAlgorithm);
    EXPECT_EQ(a.SequenceMs, b.SequenceMs);
    EXPECT_EQ(a.SeekWindowMs, b.SeekWindowMs);
    EXPECT_EQ(a.OverlapMs, b.OverlapMs);
    EXPECT_EQ(a.PreventClick, b.PreventClick);
    EXPECT_EQ(a.SoundTouchAlgorithm, b.SoundTouchAlgorithm);
    EXPECT_EQ(a.FormantPreserved, b.FormantPreserved);
    EXPECT_EQ(a.PitchMode, b.PitchMode);
    EXPECT_EQ(a.WindowSize, b.WindowSize);
    EXPECT_EQ(a.Transients, b.Transients);
    EXPECT_EQ(a.Detector, b.Detector);
    EXPECT_EQ(a.Channels, b.Channels);
    EXPECT_EQ(a.Phase, b.Phase);
    EXPECT_EQ(a.Smoothing, b.Smoothing);
    EXPECT_EQ(a.NonlinearSpeedup, b.NonlinearSpeedup);
    EXPECT_EQ(a.ReverbAlgorithm, b.ReverbAlgorithm);
    EXPECT_EQ(a.SoundFont, b.SoundFont);
    EXPECT_EQ(a.MaxVoices, b.MaxVoices);
    EXPECT_EQ(a.SincInterp, b.SincInterp);
    EXPECT_FLOAT_EQ(a.EQBassFreq, b.EQBassFreq);
    EXPECT_FLOAT_EQ(a.EQMidFreq, b.EQMidFreq);
    EXPECT_FLOAT_EQ(a.EQTrebleFreq, b.EQTrebleFreq);
    EXPECT_EQ(a.YtdlpPath, b.YtdlpPath);
    EXPECT_EQ(a.ApiKey, b.ApiKey);
    EXPECT_EQ(a.RecordingPath, b.RecordingPath);
    EXPECT_EQ(a.RecordingTemplate, b.RecordingTemplate);
    EXPECT_EQ(a.RecordingFormat, b.RecordingFormat);
    EXPECT_EQ(a.RecordingBitrate, b.RecordingBitrate);
    EXPECT_EQ(a.SpeakTrackChange, b.SpeakTrackChange);
    EXPECT_EQ(a.SpeakVolume, b.SpeakVolume);
    EXPECT_EQ(a.SpeakEffect, b.SpeakEffect);
    EXPECT_EQ(a.Shuffle, b.Shuffle);
    // Each of the 11 seek switches and each of the 4 flags is reported with its index, so a
    // failure names the entry.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(a.SeekAmountEnabled[i], b.SeekAmountEnabled[i]) << i;
    EXPECT_EQ(a.CurrentSeek, b.CurrentSeek);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flags[i], g_CycleFlags[i]) << i;
    EXPECT_EQ(a.CurrentEffect, b.CurrentEffect);
    EXPECT_EQ(a.RateStepMode, b.RateStepMode);
}

// The expected record and flags are copied before the save. After ResetSettingsRecord, only the
// load can bring them back.
TEST(SettingsFile, LoadGivesBackTheSavedRecord) {
    SettingsSandbox box;
    LoadSettingsFromFile(box.IniPath());
    SetEveryMember();
    const AppSettings saved = g_Settings;
    bool savedFlags[4];
    std::copy(g_CycleFlags, g_CycleFlags + 4, savedFlags);
    SaveSettings();

    ResetSettingsRecord();
    LoadSettingsFromFile(box.IniPath());
    ExpectSameRecord(saved, savedFlags);
}

TEST(SettingsFile, NonAnsiPathsAndNamesSurviveSaveAndLoad) {
    // The settings file itself in a Cyrillic folder, and values in Cyrillic,
    // CJK and accented Latin.
    SettingsSandbox box(L"-\x041D\x0430\x0441\x0442\x0440\x043E\x0439\x043A\x0438");
    const std::wstring recordings = L"D:\\\x041C\x0443\x0437\x044B\x043A\x0430\\\x5F55\x97F3";
    const std::wstring device = L"Caf\x00E9 \x00DCbersteuerung \x00F1";
    const std::wstring font = L"C:\\\x30D5\x30A9\x30F3\x30C8\\piano.sf2";
    // Loading first creates the settings file inside the non-ANSI folder, before any value is set.
    LoadSettingsFromFile(box.IniPath());
    g_Settings.RecordingPath = recordings;
    g_Settings.DeviceName = device;
    g_Settings.SoundFont = font;
    SaveSettings();
    // The file is UTF-16 after the save, so the non-ANSI values can be stored without going
    // through a code page.
    EXPECT_TRUE(StartsWithUtf16Mark(box.ReadBytes()));

    ResetSettingsRecord();
    LoadSettingsFromFile(box.IniPath());
    // All three values must match character for character after a reset and a reload.
    EXPECT_EQ(g_Settings.RecordingPath, recordings);
    EXPECT_EQ(g_Settings.DeviceName, device);
    EXPECT_EQ(g_Settings.SoundFont, font);
}

TEST(SettingsFile, LoadPreparesAFileForWritingBeforeAnythingIsWritten) {
    // Other parts of the program write their sections to the file before the
    // settings are saved; they must find a UTF-16 file already.
    SettingsSandbox box;
    LoadSettingsFromFile(box.IniPath());
    // The mark must be there after a load alone, before any SaveSettings.
    ASSERT_TRUE(StartsWithUtf16Mark(box.ReadBytes()));
    const std::wstring track = L"C:\\\x041C\x0443\x0437\x044B\x043A\x0430\\song.mp3";
    // WritePrivateProfileStringW writes Unicode only into a file that is already UTF-16. In an
    // ANSI file, the non-ANSI characters of the track path would not survive, and the read-back
    // below would differ.
    WritePrivateProfileStringW(L"Playlist", L"Track0", track.c_str(), box.IniPath().c_str());
    EXPECT_EQ(box.Value(L"Playlist", L"Track0"), track);
}

TEST(SettingsFile, AnAnsiFileIsReadAndKeptAsUtf16) {
    SettingsSandbox box;
    // "Café" in the ANSI code page, with a section of another part of the program.
    char accented[8] = {};
    // Eight zeroed bytes hold the four characters and the terminating null in the code page, so
    // accented is always terminated.
    WideCharToMultiByte(CP_ACP, 0, L"Caf\x00E9", -1, accented, sizeof accented, nullptr, nullptr);
    // The file has no byte-order mark, so it is read as ANSI text.
    box.WriteBytes(std::string("[Playback]\r\nVolume=40\r\nDeviceName=") + accented +
                   "\r\n[Hotkeys]\r\nEnabled=0\r\nCount=1\r\nHotkey0=3,80,4\r\n");
    LoadSettingsFromFile(box.IniPath());
    // The file's percent 40 becomes the fraction 0.4f in the record.
    EXPECT_FLOAT_EQ(g_Settings.Volume, 0.4f);
    EXPECT_EQ(g_Settings.DeviceName, L"Caf\x00E9");

    const std::wstring recordings = L"D:\\\x041C\x0443\x0437\x044B\x043A\x0430";
    g_Settings.RecordingPath = recordings;
    // The save turns the file into UTF-16, and the Hotkeys section, which the settings never
    // write, must survive the change.
    SaveSettings();
    EXPECT_TRUE(StartsWithUtf16Mark(box.ReadBytes()));
    EXPECT_EQ(box.Value(L"Recording", L"Path"), recordings);
    EXPECT_EQ(box.Value(L"Playback", L"DeviceName"), L"Caf\x00E9");
    EXPECT_EQ(box.Value(L"Hotkeys", L"Hotkey0"), L"3,80,4");
}

// The unknown key FutureKey in Playback and six sections the settings do not own must keep their
// values. The save runs twice, so a second save over a file already written must not disturb them
// either.
TEST(SettingsFile, SectionsAndKeysOfOtherPartsAreKept) {
    SettingsSandbox box;
    const std::wstring foreign =
        L"[Hotkeys]\r\nEnabled=0\r\nCount=2\r\nHotkey0=3,80,4\r\nHotkey1=6,77,12\r\n"
        L"[DSPEffects]\r\nEcho=1\r\nConvolutionIR=C:\\ir\\hall.wav\r\n"
        L"[DSPParams]\r\nReverbMix=45.00\r\nDX8ReverbHFRatio=0.500\r\n"
        L"[Playlist]\r\nTrack0=C:\\music\\a.mp3\r\nTrack1=http://radio.example/stream\r\n"
        L"[State]\r\nTrackCount=2\r\nCurrentTrack=1\r\nLastPosition=42.50\r\n"
        L"[Custom]\r\nSomething=kept\r\n";
    box.WriteUtf16(L"[Playback]\r\nVolume=80\r\nFutureKey=stays\r\n" + foreign);
    LoadSettingsFromFile(box.IniPath());
    g_Settings.Volume = 0.3f;
    SaveSettings();
    SaveSettings();

    // 0.3f is written as the percent "30".
    EXPECT_EQ(box.Value(L"Playback", L"Volume"), L"30");
    EXPECT_EQ(box.Value(L"Playback", L"FutureKey"), L"stays");
    struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } expected[] = {
        {L"Hotkeys", L"Enabled", L"0"},
        {L"Hotkeys", L"Count", L"2"},
        {L"Hotkeys", L"Hotkey0", L"3,80,4"},
        {L"Hotkeys", L"Hotkey1", L"6,77,12"},
        {L"DSPEffects", L"Echo", L"1"},
        {L"DSPEffects", L"ConvolutionIR", L"C:\\ir\\hall.wav"},
        {L"DSPParams", L"ReverbMix", L"45.00"},
        {L"DSPParams", L"DX8ReverbHFRatio", L"0.500"},
        {L"Playlist", L"Track0", L"C:\\music\\a.mp3"},
        {L"Playlist", L"Track1", L"http://radio.example/stream"},
        {L"State", L"TrackCount", L"2"},
        {L"State", L"CurrentTrack", L"1"},
        {L"State", L"LastPosition", L"42.50"},
        {L"Custom", L"Something", L"kept"},
    };
    // Each foreign value must come back exactly as written, including the decimals of "45.00" and
    // "0.500", which the save must not reformat.
    for (const auto& e : expected) EXPECT_EQ(box.Value(e.section, e.key), e.value) << e.section << " " << e.key;
}

// The path is the module path with the text after its last separator replaced by the settings file
// name. '\' and '/' both count, and the later one wins, as the mixed rows show. With no separator,
// the name is appended to the whole module text, right after "corvanta.exe"; an empty module gives
// the name alone.
TEST(SettingsFile, PathIsBesideTheModule) {
    struct {
        const wchar_t* module;
        const wchar_t* ini;
    } cases[] = {
        {L"C:\\Program Files\\Corvanta\\corvanta.exe", L"C:\\Program Files\\Corvanta\\Corvanta.ini"},
        {L"C:/tools/corvanta.exe", L"C:/tools/Corvanta.ini"},
        {L"C:\\a/b\\c.exe", L"C:\\a/b\\Corvanta.ini"},
        {L"C:\\a\\b/c.exe", L"C:\\a\\b/Corvanta.ini"},
        {L"\\\\server\\share\\corvanta.exe", L"\\\\server\\share\\Corvanta.ini"},
        {L"corvanta.exe", L"corvanta.exeCorvanta.ini"},
        {L"", L"Corvanta.ini"},
    };
    // Each mismatch is reported with the module text that caused it.
    for (const auto& c : cases) EXPECT_EQ(SettingsPathForModule(c.module), c.ini) << c.module;
}

}  // namespace
