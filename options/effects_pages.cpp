// The Effects, Advanced and YouTube pages. Everything waits for OK but the
// impulse-response button, which loads the chosen file at once.
#include <windows.h>

#include "core/core.h"
#include "effects/convolution_reverb.h"
#include "effects/effects.h"
#include "options/feature_pages.h"
#include "options/page_controls.h"
#include "platform/audio/audio_library.h"
#include "platform/system/system.h"
#include "playback/playback_state.h"
#include "playback/volume.h"
#include "resources/dialog_ids.h"
#include "settings/setting_text.h"
#include "settings/settings.h"

namespace {

// The four basic parameters' boxes, by parameter id.
const int kCycleBoxes[4] = {IDC_CYCLE_VOLUME, IDC_CYCLE_PITCH, IDC_CYCLE_TEMPO, IDC_CYCLE_RATE};
// Effect types 1 to 6, in the order OK switches them.
const int kEffectBoxes[][2] = {
    {EffectEcho, IDC_EFFECT_ECHO},
    {EffectEq, IDC_EFFECT_EQ},
    {EffectCompressor, IDC_EFFECT_COMPRESSOR},
    {EffectStereoWidth, IDC_EFFECT_STEREO_WIDTH},
    {EffectCenterCancel, IDC_EFFECT_CENTER_CANCEL},
    {EffectConvolution, IDC_EFFECT_CONVOLUTION},
};

// Index 1 is what StepCurrentParameter treats as semitone steps, each one multiplying or dividing
// the rate by the twelfth root of two.
const wchar_t* const kRateStepItems[] = {L"0.01x", L"Semitone"};
// The selected index is the reverb algorithm itself, 0 for off, in the same order the reverb
// toggle key cycles through and names.
const wchar_t* const kReverbItems[] = {L"Off", L"Freeverb (Musical)", L"DX8 (DirectX)", L"I3DL2 (Environmental)"};
// The selected index is stored as TempoAlgorithm.
const wchar_t* const kAlgorithmItems[] = {
    L"SoundTouch (BASS_FX) - Fast, good for speech",
    L"Rubber Band R2 (Faster) - Balanced quality",
    L"Rubber Band R3 (Finer) - Highest quality",
    L"Speedy (Google) - Nonlinear speech speedup",
};
// The text is what the list shows and the number is what BufferSize and the audio library get.
const ListItem kBufferSizeItems[] = {
    {L"100 ms", 100}, {L"200 ms", 200}, {L"300 ms", 300}, {L"500 ms", 500}, {L"1000 ms", 1000}, {L"2000 ms", 2000},
};
const ListItem kUpdatePeriodItems[] = {
    {L"5 ms", 5}, {L"10 ms", 10}, {L"20 ms", 20}, {L"50 ms", 50}, {L"100 ms", 100}, {L"200 ms", 200},
};
// Both fallbacks are entries of their lists, 500 ms and 100 ms.
constexpr int kFallbackBufferSize = 500;
constexpr int kFallbackUpdatePeriod = 100;

// A member pointer lets one loop fill and read all three EQ frequency boxes; low and high bound
// what ReadDecimalField accepts, and a box it rejects leaves its setting as it was.
struct FrequencyField {
    int id;
    float AppSettings::*setting;
    double low;
    double high;
};
const FrequencyField kFrequencyFields[] = {
    {IDC_EQ_BASS_FREQ, &AppSettings::EQBassFreq, 20, 500},
    {IDC_EQ_MID_FREQ, &AppSettings::EQMidFreq, 200, 5000},
    {IDC_EQ_TREBLE_FREQ, &AppSettings::EQTrebleFreq, 2000, 20000},
};

const wchar_t kImpulseResponseFilter[] =
    L"IR Files (*.wav;*.flac;*.ogg;*.mp3)\0*.wav;*.flac;*.ogg;*.mp3\0"
    L"WAV Files (*.wav)\0*.wav\0"
    L"FLAC Files (*.flac)\0*.flac\0"
    L"All Files (*.*)\0*.*\0";
const wchar_t kExecutableFilter[] = L"Executables (*.exe)\0*.exe\0All Files (*.*)\0*.*\0";

// The array's length as int, for the list helpers that take a count.
template <class T, size_t N>
constexpr int Count(const T (&)[N]) {
    return static_cast<int>(N);
}

// A response the reverb refuses leaves the old one playing, and the setting
// and the field naming it.
void ChooseImpulseResponse(HWND dialog) {
    const std::wstring path = ChooseFileToOpen(dialog, L"Select Impulse Response file", kImpulseResponseFilter);
    if (path.empty()) return;
    ConvolutionReverb* reverb = GetConvolutionReverb();
    // With no reverb object the path is stored without loading anything.
    if (reverb != nullptr && !reverb->LoadImpulseResponse(path)) return;
    g_Settings.ConvolutionIR = path;
    SetDlgItemTextW(dialog, IDC_IMPULSE_RESPONSE, GetFileNameFromPath(path).c_str());
}

void ChooseYtdlp(HWND dialog) {
    // Only the box changes here; the path becomes the setting when OK runs ApplyYouTubePage.
    const std::wstring path = ChooseFileToOpen(dialog, L"Select yt-dlp executable", kExecutableFilter);
    // A path the settings file could not keep whole is not taken.
    if (!path.empty() && path.size() <= TextSettingChars) SetDlgItemTextW(dialog, IDC_YTDLP_PATH, path.c_str());
}

// With the legacy volume the channel attribute carries the level; without
// it the attribute stays at 1 and the volume stage of the chain does.
void SwitchLegacyVolume(bool on) {
    // Nothing to do when the box matches, so an untouched box never resets the channel attribute.
    if (on == g_Settings.LegacyVolume) return;
    // The volume stage reads it on the audio thread: one whole store.
    __atomic_store(&g_Settings.LegacyVolume, &on, __ATOMIC_RELAXED);
    const HSTREAM stream = g_Playback.PlaybackStream;
    if (stream == 0) return;
    if (on) {
        BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, LegacyVolumeAttribute(g_Settings.Volume, g_Playback.Muted));
    } else {
        // Putting the attribute back to 1 keeps the level from being applied twice, since with the
        // legacy volume off VolumeDspGain gives the volume squared as the buffer gain.
        BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, 1.0f);
        ApplyEffectChain();
    }
}

}  // namespace

void FillEffectsPage(HWND dialog) {
    // Box i mirrors cycle flag i, which is parameter id i: Volume, Pitch, Tempo, Rate.
    for (int i = 0; i < 4; ++i) SetCheck(dialog, kCycleBoxes[i], g_EffectState.ParameterCycleFlags[i]);
    FillIndexList(dialog, IDC_RATE_STEP, kRateStepItems, Count(kRateStepItems), g_Settings.RateStepMode);
    FillIndexList(dialog, IDC_REVERB, kReverbItems, Count(kReverbItems), g_Settings.ReverbAlgorithm);
    for (const auto& box : kEffectBoxes) SetCheck(dialog, box[1], IsEffectEnabled(box[0]));
    // Only the file name of the stored response is shown, not its folder.
    SetDlgItemTextW(dialog, IDC_IMPULSE_RESPONSE, GetFileNameFromPath(g_Settings.ConvolutionIR).c_str());
}

void FillAdvancedPage(HWND dialog) {
    FillList(dialog, IDC_BUFFER_SIZE, Table(kBufferSizeItems), g_Settings.BufferSize, kFallbackBufferSize);
    FillList(dialog, IDC_UPDATE_PERIOD, Table(kUpdatePeriodItems), g_Settings.UpdatePeriod, kFallbackUpdatePeriod);
    FillIndexList(dialog, IDC_TEMPO_ALGORITHM, kAlgorithmItems, Count(kAlgorithmItems), g_Settings.TempoAlgorithm);
    for (const FrequencyField& field : kFrequencyFields)
        SetDlgItemTextW(dialog, field.id, FormatFixed(g_Settings.*field.setting, 0).c_str());
    SetCheck(dialog, IDC_LEGACY_VOLUME, g_Settings.LegacyVolume);
}

void FillYouTubePage(HWND dialog) {
    // Typed text is held to the same TextSettingChars limit that ChooseYtdlp checks.
    SendDlgItemMessageW(dialog, IDC_YTDLP_PATH, EM_LIMITTEXT, TextSettingChars, 0);
    SendDlgItemMessageW(dialog, IDC_API_KEY, EM_LIMITTEXT, TextSettingChars, 0);
    SetDlgItemTextW(dialog, IDC_YTDLP_PATH, g_Settings.YtdlpPath.c_str());
    SetDlgItemTextW(dialog, IDC_API_KEY, g_Settings.ApiKey.c_str());
}

void ApplyEffectsPage(HWND dialog) {
    bool* cycle = g_EffectState.ParameterCycleFlags;
    // The flags are written first because the current-effect check below reads them.
    for (int i = 0; i < 4; ++i) cycle[i] = IsChecked(dialog, kCycleBoxes[i]);
    int index = 0;
    if (SelectedIndex(dialog, IDC_RATE_STEP, Count(kRateStepItems), &index)) g_Settings.RateStepMode = index;
    // The current basic parameter moves to the first one still cycled; with
    // none it stays.
    const int current = g_Settings.CurrentEffect;
    // For example, with Volume unchecked, Pitch checked and CurrentEffect 0, it becomes 1; a value
    // outside 0 to 3 is replaced the same way.
    if (current < 0 || current > 3 || !cycle[current]) {
        for (int i = 0; i < 4; ++i) {
            if (cycle[i]) {
                g_Settings.CurrentEffect = i;
                break;
            }
        }
    }
    // Rebuilt even when unchanged, so the reverb takes its current values.
    if (SelectedIndex(dialog, IDC_REVERB, Count(kReverbItems), &index)) SetReverbAlgorithm(index);
    // Each of the six effects is set from its box, changed or not.
    for (const auto& box : kEffectBoxes) SetEffectEnabled(box[0], IsChecked(dialog, box[1]));
}

void ApplyAdvancedPage(HWND dialog) {
    int value = 0;
    // Each chosen value goes both to the setting and to the audio library's configuration; a list
    // with no valid selection changes neither.
    if (SelectedValue(dialog, IDC_BUFFER_SIZE, Table(kBufferSizeItems), &value)) {
        g_Settings.BufferSize = value;
        BASS_SetConfig(BASS_CONFIG_BUFFER, static_cast<DWORD>(value));
    }
    if (SelectedValue(dialog, IDC_UPDATE_PERIOD, Table(kUpdatePeriodItems), &value)) {
        g_Settings.UpdatePeriod = value;
        BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, static_cast<DWORD>(value));
    }
    if (SelectedIndex(dialog, IDC_TEMPO_ALGORITHM, Count(kAlgorithmItems), &value)) g_Settings.TempoAlgorithm = value;
    for (const FrequencyField& field : kFrequencyFields) {
        double frequency = 0;
        if (ReadDecimalField(dialog, field.id, field.low, field.high, &frequency))
            g_Settings.*field.setting = static_cast<float>(frequency);
    }
    // The box's state goes through SwitchLegacyVolume rather than a plain store, so a playing
    // stream's attribute follows at once.
    SwitchLegacyVolume(IsChecked(dialog, IDC_LEGACY_VOLUME));
}

void ApplyYouTubePage(HWND dialog) {
    // Both texts are stored on every OK, even when the boxes were not touched.
    g_Settings.YtdlpPath = ControlText(GetDlgItem(dialog, IDC_YTDLP_PATH));
    g_Settings.ApiKey = ControlText(GetDlgItem(dialog, IDC_API_KEY));
}

bool HandleEffectsCommand(HWND dialog, int id, int code) {
    if (id != IDC_IMPULSE_RESPONSE_BROWSE && id != IDC_YTDLP_BROWSE) return false;
    // Either browse id is claimed for every notification code, so other handlers never see it, but
    // only a click opens a chooser.
    if (code != BN_CLICKED) return true;
    if (id == IDC_IMPULSE_RESPONSE_BROWSE) ChooseImpulseResponse(dialog);
    else ChooseYtdlp(dialog);
    return true;
}

bool HandleFeaturePageCommand(HWND dialog, int id, int code) {
    // The || chain stops at the first handler that claims the id: hotkeys, then effects, then
    // engines.
    return HandleHotkeysCommand(dialog, id, code) || HandleEffectsCommand(dialog, id, code) ||
           HandleEngineCommand(dialog, id, code);
}
