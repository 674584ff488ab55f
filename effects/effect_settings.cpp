#include "effects/effect_settings.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/text_utils.h"
#include "effects/convolution_reverb.h"
#include "effects/effects.h"
#include "settings/setting_text.h"
#include "settings/settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace {

const wchar_t kEffectsSection[] = L"DSPEffects";
const wchar_t kParamsSection[] = L"DSPParams";

// The [DSPEffects] key of each EffectType, in type order.
const wchar_t* const kEffectKeys[EffectTypeCount] = {
    L"Reverb", L"Echo", L"EQ", L"Compressor", L"StereoWidth", L"CenterCancel", L"Convolution",
};

const DWORD kNumberChars = 32;

const int kFirstStoredParameter = ParamReverbMix;
const int kLastStoredParameter = ParamConvGain;

std::wstring ReadString(const wchar_t* section, const wchar_t* key, DWORD chars) {
    std::wstring buffer(chars, L'\0');
    DWORD length = ReadSettingsString(section, key, L"", &buffer[0], chars);
    buffer.resize(length < chars ? length : chars - 1);
    return buffer;
}

// A stored parameter: its decimal text held within the row's range, or the
// table default when the key is missing or empty, or its text is not a
// finite number. The range is applied before the value becomes a float, so
// a number beyond float range ("1e39") is held at its bound like any other.
float ReadParameter(const EffectParameterDef& row) {
    const std::wstring text = ReadString(kParamsSection, Utf8ToWide(row.settingsKey).c_str(), kNumberChars);
    double value = 0;
    if (text.empty() || !ParseDecimalPrefix(text.data(), text.size(), value)) return row.defaultValue;
    return static_cast<float>(std::clamp<double>(value, row.minValue, row.maxValue));
}

void Write(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    WriteSettingsValue(section, key, value);
}

}  // namespace

void LoadEffectSettings() {
    // Two sections, read once each.
    SettingsReadBatch reads;
    for (int type = 0; type < EffectTypeCount; ++type)
        SetEffectEnabled(type, ReadSettingsInt(kEffectsSection, kEffectKeys[type], 0) != 0);

    g_Settings.ConvolutionIR = ReadSettingsText(kEffectsSection, L"ConvolutionIR", L"");
    // A missing or unreadable file leaves the reverb without a response; the
    // path stays in the setting either way.
    if (!g_Settings.ConvolutionIR.empty()) GetConvolutionReverb()->LoadImpulseResponse(g_Settings.ConvolutionIR);

    for (int id = kFirstStoredParameter; id <= kLastStoredParameter; ++id) {
        const EffectParameterDef* row = FindParameterDef(id);
        if (row && row->settingsKey) SetParameterValue(id, ReadParameter(*row));
    }
}

void SaveEffectSettings() {
    for (int type = 0; type < EffectTypeCount; ++type)
        Write(kEffectsSection, kEffectKeys[type], IsEffectEnabled(type) ? L"1" : L"0");
    Write(kEffectsSection, L"ConvolutionIR", g_Settings.ConvolutionIR);
    for (int id = kFirstStoredParameter; id <= kLastStoredParameter; ++id) {
        const EffectParameterDef* row = FindParameterDef(id);
        if (!row || !row->settingsKey) continue;
        const int decimals = id == ParamDx8HfRatio ? 3 : 2;
        Write(kParamsSection, Utf8ToWide(row->settingsKey).c_str(), FormatFixed(GetParameterValue(id), decimals));
    }
}
