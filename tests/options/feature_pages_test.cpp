// The Options pages Effects, Advanced, YouTube, SoundTouch, Rubber Band,
// Speedy and MIDI in process: dialog 500 on a thread of its own over
// settings loaded from a scratch file, the audio library on a made-up
// device, and what OK leaves in the settings, the library's configuration
// and the effects on a playing stream.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "options/options.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_test.h"
#include "playback/playback_state.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/options/options_dialog_run.h"
#include "tests/support/e2e.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

// One enabled default output device; SetUp hands this list to the audio test layer before
// BASS_Init(-1, ...), so the init picks it rather than real hardware, and TearDown switches back
// with AudioTestUseRealDevices.
const AudioTestDevice kDevices[] = {{"Speakers", BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT, false}};

// Stream procedure for Play: each call zeroes the whole requested buffer and reports the full
// length as written, so the float stream produces silence and keeps playing instead of ending.
DWORD CALLBACK Silence(HSTREAM, void* buffer, DWORD length, void*) {
    ZeroMemory(buffer, length);
    return length;
}

// Puts the shared effect state back to nothing switched on. It resets the parameters, clears every
// enabled flag and zeroes the FX and DSP handle slots. In TearDown it runs after RemoveAllEffects,
// so zeroing the slots only forgets handles already taken off the stream.
void ResetEffects() {
    ResetEffectParameters();
    for (bool& on : g_EffectState.EffectEnabledFlags) on = false;
    for (HFX& fx : g_EffectState.EffectFxHandles) fx = 0;
    for (HDSP& dsp : g_EffectState.EffectDspHandles) dsp = 0;
}

// Each test gets the tab and hotkey control classes, the audio library running on the one made-up
// device, a default playback state, and settings read from a scratch file.
class OptionsFeaturePages : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registers these control classes so controls of those classes in dialog 500 can be
        // created; a failed registration stops the test here.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        // Must come before BASS_Init, which enumerates devices and so sees only kDevices.
        AudioTestSetDeviceList(kDevices, 1);
        // Device -1 is the default device, here the one marked BASS_DEVICE_DEFAULT, at 44100 Hz.
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
        // Drops any stream handle or mute state left by an earlier test.
        g_Playback = PlaybackState();
        // Binds the cycle flags to g_EffectState.ParameterCycleFlags, the array the cycle-checkbox
        // cases read after OK.
        BindParameterCycleFlags(g_EffectState.ParameterCycleFlags);
        ResetEffects();
        // Loading an empty file still sets ini_, which tests that never call LoadSettingsWith
        // themselves need, for example when reading the file back after OK.
        LoadSettingsWith(L"");
    }
    void TearDown() override {
        // Order matters: effects come off the stream before the stream is freed, the globals are
        // cleared next, and the library is freed last; the real device list is restored after
        // that.
        RemoveAllEffects();
        if (g_Playback.PlaybackStream != 0) BASS_StreamFree(g_Playback.PlaybackStream);
        g_Playback = PlaybackState();
        ResetEffects();
        BASS_Free();
        AudioTestUseRealDevices();
    }
    // Writes text as UTF-16 to the same scratch path each time and loads it into freshly defaulted
    // settings, so keys missing from text take their defaults rather than what an earlier case
    // left.
    void LoadSettingsWith(const std::wstring& text) {
        ini_ = (TestScratchFolder() / L"Corvanta.ini").wstring();
        // The file is replaced whole, so an earlier case's saved values are gone before the load.
        ASSERT_TRUE(E2eWriteFile(ini_, E2eUtf16File(text)));
        g_Settings = AppSettings();
        LoadSettingsFromFile(ini_);
    }
    // A stream that plays, with the switched-on effects attached.
    void Play() {
        // Two-channel float stream at 44100 Hz, fed by Silence with no user data.
        HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, Silence, nullptr);
        ASSERT_NE(stream, 0u);
        // FALSE: start from where the new stream is, with no restart.
        ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
        // Set before ApplyEffectChain, which attaches the switched-on effects to this stream.
        g_Playback.PlaybackStream = stream;
        ApplyEffectChain();
    }
    std::wstring ini_;
};

// Puts text into a dialog control with WM_SETTEXT; no keystrokes are simulated, so the page sees
// the value only when it reads its controls, for example on OK. Returns what E2eSend reports.
bool Type(OptionsDialogRun& run, int id, const wchar_t* text) {
    return E2eSend(run.Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// Each case gives a name, the settings file text, a check of the opened dialog, the edits before
// OK and the checks after OK; nullptr skips the open check or makes it a plain OK.
const OptionsValueCase kValueCases[] = {
    {"bass 15 and a text that is no number are refused, 20 and 500 taken",
     L"[Advanced]\r\nEQBassFreq=100\r\nEQMidFreq=1000\r\nEQTrebleFreq=12000\r\n",
     [](OptionsDialogRun& run) { EXPECT_EQ(E2eWindowText(run.Item(IDC_EQ_BASS_FREQ)), L"100"); },
     [](OptionsDialogRun& run) {
         // 15 lies below the bass range, whose lowest accepted value is 20 in the next case, so
         // the loaded 100 stays.
         ASSERT_TRUE(Type(run, IDC_EQ_BASS_FREQ, L"15"));
         // Text that does not parse as a number is refused, leaving the loaded 1000.
         ASSERT_TRUE(Type(run, IDC_EQ_MID_FREQ, L"abc"));
         // 20000 is accepted for the treble and stored as is.
         ASSERT_TRUE(Type(run, IDC_EQ_TREBLE_FREQ, L"20000"));
     },
     [] {
         // Refused entries keep the value read from the file and are not stored as 0.
         EXPECT_FLOAT_EQ(g_Settings.EQBassFreq, 100.0f);
         EXPECT_FLOAT_EQ(g_Settings.EQMidFreq, 1000.0f);
         EXPECT_FLOAT_EQ(g_Settings.EQTrebleFreq, 20000.0f);
     }},
    {"the bass bounds themselves are taken", L"[Advanced]\r\nEQBassFreq=100\r\nEQMidFreq=1000\r\n", nullptr,
     [](OptionsDialogRun& run) {
         // The lower bound 20 itself is accepted.
         ASSERT_TRUE(Type(run, IDC_EQ_BASS_FREQ, L"20"));
         // A fractional entry parses as a float and is stored exactly.
         ASSERT_TRUE(Type(run, IDC_EQ_MID_FREQ, L"4999.5"));
     },
     [] {
         EXPECT_FLOAT_EQ(g_Settings.EQBassFreq, 20.0f);
         EXPECT_FLOAT_EQ(g_Settings.EQMidFreq, 4999.5f);
     }},
    {"bass 500 is taken", L"", nullptr, [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_EQ_BASS_FREQ, L"500")); },
     [] { EXPECT_FLOAT_EQ(g_Settings.EQBassFreq, 500.0f); }},
    {"an emptied Sequence stores 0, 250 keeps the seek window, 50 overlap is taken",
     L"[SoundTouch]\r\nSequenceMs=40\r\nSeekWindowMs=20\r\nOverlapMs=10\r\n",
     [](OptionsDialogRun& run) { EXPECT_EQ(E2eWindowText(run.Item(IDC_SEQUENCE_MS)), L"40"); },
     [](OptionsDialogRun& run) {
         // Unlike a refused frequency, an emptied sequence field is stored as 0.
         ASSERT_TRUE(Type(run, IDC_SEQUENCE_MS, L""));
         // 250 is refused, so the seek window keeps the 20 from the file.
         ASSERT_TRUE(Type(run, IDC_SEEK_WINDOW_MS, L"250"));
         ASSERT_TRUE(Type(run, IDC_OVERLAP_MS, L"50"));
     },
     [] {
         EXPECT_EQ(g_Settings.SequenceMs, 0);
         EXPECT_EQ(g_Settings.SeekWindowMs, 20);
         EXPECT_EQ(g_Settings.OverlapMs, 50);
     }},
    {"max voices 0 keeps the count", L"[MIDI]\r\nMaxVoices=64\r\n", nullptr,
     [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_MAX_VOICES, L"0")); },
     [] { EXPECT_EQ(g_Settings.MaxVoices, 64); }},
    {"max voices 1001 keeps the count", L"[MIDI]\r\nMaxVoices=64\r\n", nullptr,
     [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_MAX_VOICES, L"1001")); },
     [] { EXPECT_EQ(g_Settings.MaxVoices, 64); }},
    {"max voices past the 32-bit range does not wrap to 1", L"[MIDI]\r\nMaxVoices=64\r\n", nullptr,
     [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_MAX_VOICES, L"4294967297")); },
     [] { EXPECT_EQ(g_Settings.MaxVoices, 64); }},
    {"max voices 1 is stored and handed to the library at once", L"[MIDI]\r\nMaxVoices=64\r\n",
     [](OptionsDialogRun& run) { EXPECT_EQ(E2eWindowText(run.Item(IDC_MAX_VOICES)), L"64"); },
     [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_MAX_VOICES, L"1")); },
     [] {
         // 1 is the smallest count taken (0 is refused). The library's MIDI voice setting reads 1
         // right after OK, with no new stream created in between.
         EXPECT_EQ(g_Settings.MaxVoices, 1);
         EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_MIDI_VOICES), 1u);
     }},
    {"max voices 1000 is stored and handed to the library at once", L"[MIDI]\r\nMaxVoices=64\r\n", nullptr,
     [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_MAX_VOICES, L"1000")); },
     [] {
         // 1000 is the largest count taken (1001 is refused). The earlier case types 4294967297,
         // which is 2^32 + 1; cut to 32 bits it would become 1, a valid count, and it must still
         // be refused.
         EXPECT_EQ(g_Settings.MaxVoices, 1000);
         EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_MIDI_VOICES), 1000u);
     }},
    {"an AA filter length not in the list shows 32 and stores it", L"[SoundTouch]\r\nAAFilterLength=48\r\n",
     [](OptionsDialogRun& run) { EXPECT_EQ(SelectedText(run.Item(IDC_AA_FILTER_LENGTH)), L"32"); }, nullptr,
     [] { EXPECT_EQ(g_Settings.AAFilterLength, 32); }},
    {"the current effect moves to the first parameter still cycled",
     L"[Effects]\r\nVolume=0\r\nPitch=1\r\nTempo=1\r\nRate=0\r\nCurrentEffect=2\r\n",
     [](OptionsDialogRun& run) {
         // The cycle boxes open as the file says: Volume=0 unchecked, Tempo=1 checked.
         // CurrentEffect=2 is tempo, since flags index 1 is pitch and index 2 is tempo.
         EXPECT_FALSE(IsDlgButtonChecked(run.dialog, IDC_CYCLE_VOLUME));
         EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_CYCLE_TEMPO));
     },
     [](OptionsDialogRun& run) { ASSERT_TRUE(SetCheckBox(run.dialog, IDC_CYCLE_TEMPO, false)); },
     [] {
         // With tempo unchecked, pitch (index 1) is the only parameter still cycled, so the
         // current effect moves from 2 to 1.
         EXPECT_EQ(g_Settings.CurrentEffect, 1);
         EXPECT_FALSE(g_EffectState.ParameterCycleFlags[2]);
         EXPECT_TRUE(g_EffectState.ParameterCycleFlags[1]);
     }},
    {"with no parameter cycled the current effect stays",
     L"[Effects]\r\nVolume=0\r\nPitch=1\r\nTempo=0\r\nRate=0\r\nCurrentEffect=1\r\n", nullptr,
     [](OptionsDialogRun& run) { ASSERT_TRUE(SetCheckBox(run.dialog, IDC_CYCLE_PITCH, false)); },
     [] {
         // Pitch was the only cycled parameter; once it is unchecked none is left, and the current
         // effect keeps 1 instead of moving.
         EXPECT_EQ(g_Settings.CurrentEffect, 1);
         // All four cycle flags, indexes 0 to 3, end cleared.
         for (int i = 0; i < 4; ++i) EXPECT_FALSE(g_EffectState.ParameterCycleFlags[i]) << i;
     }},
    {"buffer size and update period reach the library at once", L"[Advanced]\r\nBufferSize=500\r\nUpdatePeriod=100\r\n",
     [](OptionsDialogRun& run) {
         // The loaded 500 and 100 are both in the lists and are selected as they are.
         EXPECT_EQ(SelectedText(run.Item(IDC_BUFFER_SIZE)), L"500 ms");
         EXPECT_EQ(SelectedText(run.Item(IDC_UPDATE_PERIOD)), L"100 ms");
     },
     [](OptionsDialogRun& run) {
         // Index 1 of the buffer list is 200 ms and index 2 of the update list is 20 ms, as the
         // checks below read back.
         ASSERT_TRUE(PickListItem(run.dialog, IDC_BUFFER_SIZE, 1));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_UPDATE_PERIOD, 2));
     },
     [] {
         EXPECT_EQ(g_Settings.BufferSize, 200);
         EXPECT_EQ(g_Settings.UpdatePeriod, 20);
         // Both values are read back from the library itself right after OK.
         EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), 200u);
         EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), 20u);
     }},
    {"values not in the buffer lists open on 500 and 100 ms", L"[Advanced]\r\nBufferSize=700\r\nUpdatePeriod=7\r\n",
     [](OptionsDialogRun& run) {
         // 700 and 7 are not list entries, so the lists open on 500 and 100 ms, and a plain OK
         // stores those values.
         EXPECT_EQ(SelectedText(run.Item(IDC_BUFFER_SIZE)), L"500 ms");
         EXPECT_EQ(SelectedText(run.Item(IDC_UPDATE_PERIOD)), L"100 ms");
     },
     nullptr,
     [] {
         EXPECT_EQ(g_Settings.BufferSize, 500);
         EXPECT_EQ(g_Settings.UpdatePeriod, 100);
     }},
    {"the lists of the engines and the rate step store their index",
     L"[RubberBand]\r\nPitchMode=2\r\n[SoundTouch]\r\nAlgorithm=1\r\n",
     [](OptionsDialogRun& run) {
         // PitchMode=2 shows "High Consistency", and the SoundTouch Algorithm=1 shows "Cubic" in
         // the interpolation list, which SoundTouchAlgorithm backs.
         EXPECT_EQ(SelectedText(run.Item(IDC_PITCH_MODE)), L"High Consistency");
         EXPECT_EQ(SelectedText(run.Item(IDC_INTERPOLATION)), L"Cubic");
     },
     [](OptionsDialogRun& run) {
         // Each list stores the picked index as is, with one exception: the AA filter length
         // stores the entry's value.
         ASSERT_TRUE(PickListItem(run.dialog, IDC_PITCH_MODE, 0));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_WINDOW_SIZE, 2));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_TRANSIENTS, 1));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_DETECTOR, 2));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_CHANNELS, 1));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_PHASE, 1));
         // Index 2 of the interpolation list is stored as SoundTouchAlgorithm 2.
         ASSERT_TRUE(PickListItem(run.dialog, IDC_INTERPOLATION, 2));
         // Index 4 of the AA filter list stores 128, a length and not the index.
         ASSERT_TRUE(PickListItem(run.dialog, IDC_AA_FILTER_LENGTH, 4));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_TEMPO_ALGORITHM, 3));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_RATE_STEP, 1));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SMOOTHING, true));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_NONLINEAR_SPEEDUP, false));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SINC_INTERP, true));
     },
     [] {
         EXPECT_EQ(g_Settings.PitchMode, 0);
         EXPECT_EQ(g_Settings.WindowSize, 2);
         EXPECT_EQ(g_Settings.Transients, 1);
         EXPECT_EQ(g_Settings.Detector, 2);
         EXPECT_EQ(g_Settings.Channels, 1);
         EXPECT_EQ(g_Settings.Phase, 1);
         EXPECT_EQ(g_Settings.SoundTouchAlgorithm, 2);
         EXPECT_EQ(g_Settings.AAFilterLength, 128);
         EXPECT_EQ(g_Settings.TempoAlgorithm, 3);
         EXPECT_EQ(g_Settings.RateStepMode, 1);
         EXPECT_TRUE(g_Settings.Smoothing);
         EXPECT_FALSE(g_Settings.NonlinearSpeedup);
         EXPECT_TRUE(g_Settings.SincInterp);
     }},
    {"the texts keep what the settings file keeps",
     L"[YouTube]\r\nYtdlpPath=C:\\tools\\yt-dlp.exe\r\n[MIDI]\r\nSoundFont=C:\\fonts\\a.sf2\r\n",
     [](OptionsDialogRun& run) {
         // Paths with backslashes show exactly as the file holds them.
         EXPECT_EQ(E2eWindowText(run.Item(IDC_YTDLP_PATH)), L"C:\\tools\\yt-dlp.exe");
         EXPECT_EQ(E2eWindowText(run.Item(IDC_SOUNDFONT)), L"C:\\fonts\\a.sf2");
         // EM_GETLIMITTEXT returns each edit's character limit: 511 for the two YouTube texts and
         // 259 for the SoundFont path.
         EXPECT_EQ(SendMessageW(run.Item(IDC_YTDLP_PATH), EM_GETLIMITTEXT, 0, 0), 511);
         EXPECT_EQ(SendMessageW(run.Item(IDC_API_KEY), EM_GETLIMITTEXT, 0, 0), 511);
         EXPECT_EQ(SendMessageW(run.Item(IDC_SOUNDFONT), EM_GETLIMITTEXT, 0, 0), 259);
     },
     [](OptionsDialogRun& run) { ASSERT_TRUE(Type(run, IDC_YTDLP_PATH, L"D:\\yt-dlp.exe")); },
     [] {
         // Only the typed path changes; the untouched SoundFont keeps the loaded text.
         EXPECT_EQ(g_Settings.YtdlpPath, L"D:\\yt-dlp.exe");
         EXPECT_EQ(g_Settings.SoundFont, L"C:\\fonts\\a.sf2");
     }},
};

// Runs every case from its own settings file through RunThroughOk, then reloads the file OK wrote
// and checks that a sample of fields comes back unchanged.
TEST_F(OptionsFeaturePages, OkStoresEachValueAsItsBoundsAndListsSay) {
    for (const OptionsValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        // Reloading per case keeps one case's edits from reaching the next.
        LoadSettingsWith(c.ini);
        // A fatal failure inside the case's lambdas ends the test here instead of running later
        // cases on a half-finished dialog.
        ASSERT_NO_FATAL_FAILURE(RunThroughOk(c));
        // What OK stored loads back as it was. (Not the current effect: with
        // no parameter cycled the dialog keeps it, and a load moves it.)
        const AppSettings stored = g_Settings;
        // Clearing the settings first means a match can come only from what the file holds.
        g_Settings = AppSettings();
        LoadSettingsFromFile(ini_);
        EXPECT_FLOAT_EQ(g_Settings.EQBassFreq, stored.EQBassFreq);
        EXPECT_FLOAT_EQ(g_Settings.EQMidFreq, stored.EQMidFreq);
        EXPECT_EQ(g_Settings.SequenceMs, stored.SequenceMs);
        EXPECT_EQ(g_Settings.MaxVoices, stored.MaxVoices);
        EXPECT_EQ(g_Settings.AAFilterLength, stored.AAFilterLength);
        EXPECT_EQ(g_Settings.BufferSize, stored.BufferSize);
        EXPECT_EQ(g_Settings.PitchMode, stored.PitchMode);
        EXPECT_EQ(g_Settings.YtdlpPath, stored.YtdlpPath);
    }
}

TEST_F(OptionsFeaturePages, TheApiKeyReachesTheFileOnlyProtected) {
    // The test later searches the file for the fragment "TypedKey" of this text.
    const wchar_t kKey[] = L"AIzaTypedKey-1234567890";
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    // Masked as it is typed.
    EXPECT_NE(GetWindowLongW(run.Item(IDC_API_KEY), GWL_STYLE) & ES_PASSWORD, 0);
    ASSERT_TRUE(Type(run, IDC_API_KEY, kKey));
    // Press returns the dialog's end result, so IDOK confirms OK closed it.
    ASSERT_EQ(run.Press(IDOK), IDOK);
    // The settings in memory hold the key as typed.
    EXPECT_EQ(g_Settings.ApiKey, kKey);

    // An unreadable file gives an empty string, which the next line stops on.
    const std::string file = E2eReadFile(ini_).value_or("");
    ASSERT_FALSE(file.empty());
    // The file is UTF-16, as written by LoadSettingsWith, so its bytes are read back as wchar_t
    // units; an odd trailing byte is dropped by the division.
    const std::wstring text(reinterpret_cast<const wchar_t*>(file.data()), file.size() / sizeof(wchar_t));
    EXPECT_EQ(text.find(L"TypedKey"), std::wstring::npos) << "the key is in the file in the clear";
    wchar_t stored[4096] = {};
    // The ApiKey entry exists and is not empty, so something was saved, just not the key's plain
    // text.
    GetPrivateProfileStringW(L"YouTube", L"ApiKey", L"", stored, 4096, ini_.c_str());
    EXPECT_NE(std::wstring(stored), L"");
    g_Settings = AppSettings();
    // A reload decodes the stored form back into the typed key.
    LoadSettingsFromFile(ini_);
    EXPECT_EQ(g_Settings.ApiKey, kKey);
}

TEST_F(OptionsFeaturePages, OkRebuildsTheReverbAndAttachesTheSwitchedOnEffectsToWhatPlays) {
    LoadSettingsWith(L"[Effects]\r\nReverbAlgorithm=1\r\n");
    // The loaded reverb algorithm gives the playing stream a reverb handle before the dialog
    // opens.
    Play();
    // Kept to tell whether OK rebuilt the reverb or left it.
    const HFX reverb = g_EffectState.EffectFxHandles[FxReverb];
    ASSERT_NE(reverb, 0u);

    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(SelectedText(run.Item(IDC_REVERB)), L"Freeverb (Musical)");
    // The six effect boxes open unchecked, since ResetEffects cleared every enabled flag, and each
    // is switched on.
    for (int id : {IDC_EFFECT_ECHO, IDC_EFFECT_EQ, IDC_EFFECT_COMPRESSOR, IDC_EFFECT_STEREO_WIDTH,
                   IDC_EFFECT_CENTER_CANCEL, IDC_EFFECT_CONVOLUTION}) {
        EXPECT_FALSE(IsDlgButtonChecked(run.dialog, id)) << id;
        ASSERT_TRUE(SetCheckBox(run.dialog, id, true));
    }
    ASSERT_EQ(run.Press(IDOK), IDOK);

    // The same algorithm, but a reverb of its own.
    EXPECT_EQ(g_Settings.ReverbAlgorithm, 1);
    EXPECT_NE(g_EffectState.EffectFxHandles[FxReverb], 0u);
    // A new handle while the algorithm stays 1: OK rebuilt the reverb.
    EXPECT_NE(g_EffectState.EffectFxHandles[FxReverb], reverb);
    // The loop runs over the enum values from EffectEcho to EffectConvolution and relies on the
    // six being consecutive.
    for (int type = EffectEcho; type <= EffectConvolution; ++type) EXPECT_TRUE(IsEffectEnabled(type)) << type;
    // The EQ takes three FX slots (bass, mid, treble); echo and compressor take one each.
    for (int slot : {FxEcho, FxEqBass, FxEqMid, FxEqTreble, FxCompressor})
        EXPECT_NE(g_EffectState.EffectFxHandles[slot], 0u) << slot;
    // Stereo width, center cancel and convolution are DSPs, so they sit in the DSP slots.
    for (int slot : {DspStereoWidth, DspCenterCancel, DspConvolution})
        EXPECT_NE(g_EffectState.EffectDspHandles[slot], 0u) << slot;

    // Switched off again, they leave the stream.
    OptionsDialogRun again;
    ASSERT_NE(again.dialog, nullptr);
    ASSERT_TRUE(SetCheckBox(again.dialog, IDC_EFFECT_ECHO, false));
    ASSERT_TRUE(SetCheckBox(again.dialog, IDC_EFFECT_CONVOLUTION, false));
    // Reverb list index 0 leaves no reverb on the stream, as the check below shows.
    ASSERT_TRUE(PickListItem(again.dialog, IDC_REVERB, 0));
    ASSERT_EQ(again.Press(IDOK), IDOK);
    EXPECT_EQ(g_EffectState.EffectFxHandles[FxEcho], 0u);
    EXPECT_EQ(g_EffectState.EffectDspHandles[DspConvolution], 0u);
    EXPECT_EQ(g_EffectState.EffectFxHandles[FxReverb], 0u);
    // The compressor, still checked, stays attached; only the boxes switched off leave the stream.
    EXPECT_NE(g_EffectState.EffectFxHandles[FxCompressor], 0u);
}

TEST_F(OptionsFeaturePages, LegacyVolumeOffWhileMutedGivesTheLevelBackToTheVolumeStage) {
    // Legacy volume on, playback level 80.
    LoadSettingsWith(L"[Advanced]\r\nLegacyVolume=1\r\n[Playback]\r\nVolume=80\r\n");
    // Muted before Play, so the chain is built in the muted state.
    g_Playback.Muted = true;
    Play();
    float volume = -1;
    ASSERT_TRUE(BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_VOL, &volume));
    // With legacy volume on and muted, the stream attribute carries the mute as 0, and there is no
    // volume DSP.
    ASSERT_EQ(volume, 0.0f);
    ASSERT_EQ(g_EffectState.EffectDspHandles[DspVolume], 0u);

    {
        // Scoped so this dialog is gone before the second one opens.
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_LEGACY_VOLUME));
        ASSERT_TRUE(SetCheckBox(run.dialog, IDC_LEGACY_VOLUME, false));
        ASSERT_EQ(run.Press(IDOK), IDOK);
    }
    EXPECT_FALSE(g_Settings.LegacyVolume);
    // With legacy volume off, the attribute goes to 1.0 and a volume DSP takes over the level.
    ASSERT_TRUE(BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 1.0f);
    EXPECT_NE(g_EffectState.EffectDspHandles[DspVolume], 0u);

    // On again, unmuted: the attribute carries the level squared.
    g_Playback.Muted = false;
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    ASSERT_TRUE(SetCheckBox(run.dialog, IDC_LEGACY_VOLUME, true));
    ASSERT_EQ(run.Press(IDOK), IDOK);
    ASSERT_TRUE(BASS_ChannelGetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_VOL, &volume));
    // Level 80 becomes 0.8, and 0.8 squared is 0.64.
    EXPECT_NEAR(volume, 0.64f, 1e-6f);
}

// A SoundFont typed on the MIDI page is the default font of the next MIDI
// stream right after OK, without a restart; an OK that changes neither the
// font nor the voices leaves the loaded font alone.
TEST_F(OptionsFeaturePages, ASoundFontChosenActsAtTheNextMidiStreamAndAnUnchangedOneIsKept) {
    // Points the audio test layer at the program's library folder; set back to nullptr at the end.
    AudioTestSetEncoderFolder(E2eProgramLibDir().c_str());
    const std::wstring font = (TestScratchFolder() / L"sine.sf2").wstring();
    // A SoundFont that sounds a sine, written into the scratch folder.
    ASSERT_TRUE(E2eWriteFile(font, SineSoundFontBytes()));
    {
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        ASSERT_TRUE(Type(run, IDC_SOUNDFONT, font.c_str()));
        ASSERT_EQ(run.Press(IDOK), IDOK);
    }
    EXPECT_EQ(g_Settings.SoundFont, font);
    // OK loads the font at once; the handle is kept to compare after the second OK.
    const HSOUNDFONT loaded = g_Playback.SoundFontHandle;
    ASSERT_NE(loaded, 0u);

    // One track: note 69 on at velocity 100 on channel 0 and off 960 ticks later, then the end of
    // track.
    const std::string smf =
        MidiFileBytes(0, 480, {MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(960, 0, 69) + MidiEndOfTrack(0)});
    // Decodes from memory with no font of its own, so any sound comes from the default font that
    // OK set.
    HSTREAM stream =
        BASS_MIDI_StreamCreateFile(TRUE, smf.data(), 0, smf.size(), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 0);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // 44100 float samples of output.
    std::vector<float> block(44100);
    // DWORD(-1) reports a decoding error.
    const DWORD got = BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * sizeof(float)));
    ASSERT_NE(got, DWORD(-1));
    float peak = 0;
    // The peak is the largest absolute sample of what was decoded.
    for (size_t i = 0; i < got / sizeof(float); ++i) peak = std::max(peak, std::fabs(block[i]));
    EXPECT_GT(peak, 0.001f) << "the default font does not sound";
    BASS_StreamFree(stream);

    {
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        // An OK with neither the font nor the voice count changed.
        ASSERT_EQ(run.Press(IDOK), IDOK);
    }
    // Same handle: the font was neither freed nor loaded again.
    EXPECT_EQ(g_Playback.SoundFontHandle, loaded);
    // Freed here because TearDown resets g_Playback without freeing the font.
    BASS_MIDI_FontFree(g_Playback.SoundFontHandle);
    g_Playback.SoundFontHandle = 0;
    AudioTestSetEncoderFolder(nullptr);
}

TEST_F(OptionsFeaturePages, TheSpeedyBoxIsItsPagesOnlyControl) {
    // The assert on the tab text makes a reordered table fail here instead of checking another
    // page.
    const OptionsPage& speedy = OptionsPageTable[11];
    ASSERT_EQ(std::wstring(speedy.tabText), L"Speedy");
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    std::set<int> controls;
    for (int i = 0; i < speedy.controlCount; ++i)
        if (E2eWindowClass(run.Item(speedy.controls[i])) != L"Static") controls.insert(speedy.controls[i]);
    EXPECT_EQ(controls, std::set<int>{IDC_NONLINEAR_SPEEDUP});
    // Cancel closes the dialog without saving.
    EXPECT_EQ(run.Press(IDCANCEL), IDCANCEL);
}

}  // namespace
