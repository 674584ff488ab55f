// LoadSettings and SaveSettings over one table of keys: the table gives each
// key's section, name, kind, default and clamp, in the order the file is read
// and written; the few rules that depend on other keys follow the table.
#include "settings/settings.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "settings/api_key.h"
#include "settings/setting_text.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"
#include "platform/system/system.h"

AppSettings g_Settings;

namespace {

enum class KeyKind { Bool, Int, Percent, FloatText, String };

// Load-time rules that need more than the key's own clamp.
enum class KeyRule {
    None,
    VolumeBound,    // upper bound 4.0 with AllowAmplify, else 1.0
    ApiKey,         // stored protected, never in the clear
    CurrentSeek,    // must name an enabled seek amount
    CurrentEffect,  // must name a basic parameter in the cycle
    CycleFlag,      // a flag of the bound cycle flags; low is its index
    RateStepMode,   // 0 or 1, anything else is 0
};

struct SettingKey {
    const wchar_t* section;
    const wchar_t* key;
    KeyKind kind;
    bool* flag;
    int* number;
    float* real;
    std::wstring* text;
    int defaultNumber;           // Bool, Int, Percent
    const wchar_t* defaultText;  // FloatText, String
    bool clamped;
    double low;  // Int: whole numbers; Percent: the fraction
    double high;
    int decimals;     // FloatText: decimals written
    int bufferChars;  // String: read buffer, value cut to one less
    KeyRule rule;
};

SettingKey BoolKey(const wchar_t* section, const wchar_t* key, bool* member, bool byDefault) {
    return {section, key, KeyKind::Bool, member, nullptr, nullptr, nullptr, byDefault ? 1 : 0, nullptr, false, 0, 0,
            0,       0,   KeyRule::None};
}

SettingKey IntKey(const wchar_t* section, const wchar_t* key, int* member, int byDefault, int low, int high,
                  KeyRule rule = KeyRule::None) {
    return {section, key,  KeyKind::Int, nullptr,      member, nullptr, nullptr, byDefault,
            nullptr, true, double(low),  double(high), 0,      0,       rule};
}

SettingKey FreeIntKey(const wchar_t* section, const wchar_t* key, int* member, int byDefault,
                      KeyRule rule = KeyRule::None) {
    SettingKey row = IntKey(section, key, member, byDefault, 0, 0, rule);
    row.clamped = false;
    return row;
}

SettingKey PercentKey(const wchar_t* section, const wchar_t* key, float* member, int byDefault, double low, double high,
                      KeyRule rule = KeyRule::None) {
    return {section, key, KeyKind::Percent, nullptr, nullptr, member, nullptr, byDefault, nullptr, true, low, high, 0,
            0,       rule};
}

SettingKey FloatKey(const wchar_t* section, const wchar_t* key, float* member, const wchar_t* byDefault, double low,
                    double high, int decimals) {
    return {section, key,  KeyKind::FloatText, nullptr, nullptr,      member, nullptr, 0, byDefault, true,
            low,     high, decimals,           0,       KeyRule::None};
}

SettingKey StringKey(const wchar_t* section, const wchar_t* key, std::wstring* member, const wchar_t* byDefault,
                     int bufferChars, KeyRule rule = KeyRule::None) {
    return {section, key, KeyKind::String, nullptr, nullptr, nullptr, member, 0, byDefault, false, 0,
            0,       0,   bufferChars,     rule};
}

// One cycle flag of [Effects], read through the flags bound at run time.
SettingKey CycleKey(const wchar_t* key, int index, bool byDefault) {
    SettingKey row = BoolKey(L"Effects", key, nullptr, byDefault);
    row.low = index;
    row.rule = KeyRule::CycleFlag;
    return row;
}

bool s_OwnCycleFlags[4] = {true, false, false, false};
bool* s_CycleFlags = s_OwnCycleFlags;

bool* FlagOf(const SettingKey& row) {
    return row.rule == KeyRule::CycleFlag ? &s_CycleFlags[static_cast<int>(row.low)] : row.flag;
}

AppSettings& s = g_Settings;
bool* const seek = s.SeekAmountEnabled;

// The keys in the order LoadSettings reads and SaveSettings writes them.
const SettingKey kKeys[] = {
    StringKey(L"Playback", L"DeviceName", &s.DeviceName, L"", 256),
    BoolKey(L"Playback", L"AllowAmplify", &s.AllowAmplify, false),
    BoolKey(L"Playback", L"RememberState", &s.RememberState, false),
    IntKey(L"Playback", L"RememberPosMinutes", &s.RememberPosMinutes, 0, 0, INT_MAX),
    BoolKey(L"Playback", L"BringToFront", &s.BringToFront, true),
    BoolKey(L"Playback", L"MinimizeToTray", &s.MinimizeToTray, true),
    BoolKey(L"Playback", L"LoadFolder", &s.LoadFolder, false),
    PercentKey(L"Playback", L"VolumeStep", &s.VolumeStep, 2, 0.01, 0.25),
    BoolKey(L"Playback", L"ShowTitleInWindow", &s.ShowTitleInWindow, true),
    PercentKey(L"Playback", L"Volume", &s.Volume, 100, 0.0, 1.0, KeyRule::VolumeBound),
    FloatKey(L"Playback", L"Pitch", &s.Pitch, L"0", -12, 12, 1),
    FloatKey(L"Playback", L"Tempo", &s.Tempo, L"0", -50, 100, 1),
    FloatKey(L"Playback", L"Rate", &s.Rate, L"1.0", 0.5, 2, 2),
    IntKey(L"Advanced", L"BufferSize", &s.BufferSize, 500, 100, 5000),
    IntKey(L"Advanced", L"UpdatePeriod", &s.UpdatePeriod, 100, 5, 500),
    IntKey(L"Advanced", L"TempoAlgorithm", &s.TempoAlgorithm, 0, 0, 3),
    BoolKey(L"Advanced", L"LegacyVolume", &s.LegacyVolume, false),
    BoolKey(L"SoundTouch", L"AntiAliasFilter", &s.AntiAliasFilter, true),
    IntKey(L"SoundTouch", L"AAFilterLength", &s.AAFilterLength, 32, 8, 128),
    BoolKey(L"SoundTouch", L"QuickAlgorithm", &s.QuickAlgorithm, false),
    IntKey(L"SoundTouch", L"SequenceMs", &s.SequenceMs, 82, 0, 200),
    IntKey(L"SoundTouch", L"SeekWindowMs", &s.SeekWindowMs, 28, 0, 100),
    IntKey(L"SoundTouch", L"OverlapMs", &s.OverlapMs, 8, 0, 50),
    BoolKey(L"SoundTouch", L"PreventClick", &s.PreventClick, false),
    IntKey(L"SoundTouch", L"Algorithm", &s.SoundTouchAlgorithm, 1, 0, 2),
    BoolKey(L"RubberBand", L"FormantPreserved", &s.FormantPreserved, false),
    IntKey(L"RubberBand", L"PitchMode", &s.PitchMode, 2, 0, 2),
    IntKey(L"RubberBand", L"WindowSize", &s.WindowSize, 0, 0, 2),
    IntKey(L"RubberBand", L"Transients", &s.Transients, 0, 0, 2),
    IntKey(L"RubberBand", L"Detector", &s.Detector, 0, 0, 2),
    IntKey(L"RubberBand", L"Channels", &s.Channels, 0, 0, 1),
    IntKey(L"RubberBand", L"Phase", &s.Phase, 0, 0, 1),
    BoolKey(L"RubberBand", L"Smoothing", &s.Smoothing, false),
    BoolKey(L"Speedy", L"NonlinearSpeedup", &s.NonlinearSpeedup, true),
    IntKey(L"Effects", L"ReverbAlgorithm", &s.ReverbAlgorithm, 0, 0, 3),
    StringKey(L"MIDI", L"SoundFont", &s.SoundFont, L"", 260),
    IntKey(L"MIDI", L"MaxVoices", &s.MaxVoices, 128, 1, 1000),
    BoolKey(L"MIDI", L"SincInterp", &s.SincInterp, false),
    // The equaliser bands keep to the ranges the Options dialog accepts.
    FloatKey(L"Advanced", L"EQBassFreq", &s.EQBassFreq, L"50", 20, 500, 1),
    FloatKey(L"Advanced", L"EQMidFreq", &s.EQMidFreq, L"1000", 200, 5000, 1),
    FloatKey(L"Advanced", L"EQTrebleFreq", &s.EQTrebleFreq, L"12000", 2000, 20000, 1),
    StringKey(L"YouTube", L"YtdlpPath", &s.YtdlpPath, L"", 512),
    StringKey(L"YouTube", L"ApiKey", &s.ApiKey, L"", 512, KeyRule::ApiKey),
    StringKey(L"Recording", L"Path", &s.RecordingPath, L"", 512),
    StringKey(L"Recording", L"Template", &s.RecordingTemplate, L"%Y-%m-%d_%H-%M-%S", 512),
    IntKey(L"Recording", L"Format", &s.RecordingFormat, 0, 0, 3),
    FreeIntKey(L"Recording", L"Bitrate", &s.RecordingBitrate, 192),
    BoolKey(L"Speech", L"TrackChange", &s.SpeakTrackChange, false),
    BoolKey(L"Speech", L"Volume", &s.SpeakVolume, true),
    BoolKey(L"Speech", L"Effect", &s.SpeakEffect, true),
    BoolKey(L"Playback", L"Shuffle", &s.Shuffle, false),
    BoolKey(L"Movement", L"Seek1s", &seek[0], false),
    BoolKey(L"Movement", L"Seek5s", &seek[1], true),
    BoolKey(L"Movement", L"Seek10s", &seek[2], false),
    BoolKey(L"Movement", L"Seek30s", &seek[3], false),
    BoolKey(L"Movement", L"Seek1m", &seek[4], false),
    BoolKey(L"Movement", L"Seek5m", &seek[5], false),
    BoolKey(L"Movement", L"Seek10m", &seek[6], false),
    BoolKey(L"Movement", L"Seek1t", &seek[7], false),
    BoolKey(L"Movement", L"Seek5t", &seek[8], false),
    BoolKey(L"Movement", L"Seek10t", &seek[9], false),
    BoolKey(L"Movement", L"ChapterSeek", &seek[10], true),
    FreeIntKey(L"Movement", L"CurrentSeek", &s.CurrentSeek, 1, KeyRule::CurrentSeek),
    CycleKey(L"Volume", 0, true),
    CycleKey(L"Pitch", 1, false),
    CycleKey(L"Tempo", 2, false),
    CycleKey(L"Rate", 3, false),
    FreeIntKey(L"Effects", L"CurrentEffect", &s.CurrentEffect, 0, KeyRule::CurrentEffect),
    FreeIntKey(L"Effects", L"RateStepMode", &s.RateStepMode, 0, KeyRule::RateStepMode),
};

// Read buffer of the API key: the protected form of a key of the longest
// length kept (511 characters) is about 1200 blob bytes, 2400 hex digits;
// this leaves room for a platform whose blobs are larger.
const DWORD kStoredApiKeyChars = 8192;

// Read buffer of float texts, as the file's numbers are short.
const DWORD kFloatTextChars = 32;

int ReadInt(const SettingKey& row) {
    return static_cast<int>(ReadSettingsInt(row.section, row.key, row.defaultNumber));
}

std::wstring ReadText(const SettingKey& row, const wchar_t* byDefault, DWORD bufferChars) {
    std::vector<wchar_t> buffer(bufferChars);
    DWORD length = ReadSettingsString(row.section, row.key, byDefault, buffer.data(), bufferChars);
    return std::wstring(buffer.data(), std::min<DWORD>(length, bufferChars - 1));
}

double ReadFloatText(const SettingKey& row) {
    std::wstring text = ReadText(row, row.defaultText, kFloatTextChars);
    double value = 0;
    // Texts that are not a finite number ("abc", "nan", "inf") give the default.
    if (!ParseDecimalPrefix(text.data(), text.size(), value)) {
        std::wstring fallback = row.defaultText;
        ParseDecimalPrefix(fallback.data(), fallback.size(), value);
    }
    return value;
}

void LoadKey(const SettingKey& row) {
    switch (row.kind) {
        case KeyKind::Bool: *FlagOf(row) = ReadInt(row) != 0; break;
        case KeyKind::Int: {
            int value = ReadInt(row);
            if (row.clamped) value = std::clamp(value, int(row.low), int(row.high));
            *row.number = value;
            break;
        }
        case KeyKind::Percent: {
            // Signed, so a negative number in the file gives the lowest value.
            float value = static_cast<float>(ReadInt(row)) / 100.0f;
            float high = static_cast<float>(row.high);
            if (row.rule == KeyRule::VolumeBound) high = g_Settings.AllowAmplify ? 4.0f : 1.0f;
            *row.real = std::clamp(value, static_cast<float>(row.low), high);
            break;
        }
        case KeyKind::FloatText: {
            float value = static_cast<float>(ReadFloatText(row));
            *row.real = std::clamp(value, static_cast<float>(row.low), static_cast<float>(row.high));
            break;
        }
        case KeyKind::String:
            if (row.rule == KeyRule::ApiKey)
                *row.text = ReadStoredApiKey(ReadText(row, row.defaultText, kStoredApiKeyChars), row.bufferChars - 1);
            else *row.text = ReadText(row, row.defaultText, row.bufferChars);
            break;
    }
}

void ApplyRule(KeyRule rule) {
    AppSettings& settings = g_Settings;
    switch (rule) {
        case KeyRule::CurrentSeek: {
            int current = settings.CurrentSeek;
            if (current >= 0 && current <= 10 && settings.SeekAmountEnabled[current]) break;
            // The chapter unit (10) is never the fallback.
            settings.CurrentSeek = 1;
            for (int i = 0; i <= 9; ++i) {
                if (settings.SeekAmountEnabled[i]) {
                    settings.CurrentSeek = i;
                    break;
                }
            }
            break;
        }
        case KeyRule::CurrentEffect: {
            int current = settings.CurrentEffect;
            if (current >= 0 && current <= 3 && s_CycleFlags[current]) break;
            settings.CurrentEffect = 0;
            for (int i = 0; i <= 3; ++i) {
                if (s_CycleFlags[i]) {
                    settings.CurrentEffect = i;
                    break;
                }
            }
            break;
        }
        case KeyRule::RateStepMode:
            if (settings.RateStepMode != 0 && settings.RateStepMode != 1) settings.RateStepMode = 0;
            break;
        case KeyRule::None:
        case KeyRule::VolumeBound:
        case KeyRule::ApiKey:
        case KeyRule::CycleFlag: break;
    }
}

void Write(const SettingKey& row, const std::wstring& text) {
    WriteSettingsValue(row.section, row.key, text);
}

void SaveKey(const SettingKey& row) {
    switch (row.kind) {
        case KeyKind::Bool: Write(row, *FlagOf(row) ? L"1" : L"0"); break;
        case KeyKind::Int: Write(row, std::to_wstring(*row.number)); break;
        case KeyKind::Percent: Write(row, std::to_wstring(PercentOf(*row.real))); break;
        case KeyKind::FloatText: Write(row, FormatFixed(*row.real, row.decimals)); break;
        case KeyKind::String:
            if (row.rule == KeyRule::ApiKey) {
                // When the key cannot be protected the stored value stays as it
                // is: the key is never written in the clear.
                std::wstring stored;
                if (ProtectApiKey(*row.text, stored)) Write(row, stored);
            } else {
                Write(row, *row.text);
            }
            break;
    }
}

}  // namespace

void BindParameterCycleFlags(bool* flags) { s_CycleFlags = flags ? flags : s_OwnCycleFlags; }

void LoadSettingsFromFile(const std::wstring& iniPath) {
    g_Settings.IniPath = iniPath;
    // Before any part of the program writes to the file, so every section
    // written later keeps its non-ANSI characters.
    PrepareSettingsFileForWriting();
    // Each section read once.
    SettingsReadBatch reads;
    for (const SettingKey& row : kKeys) {
        LoadKey(row);
        ApplyRule(row.rule);
    }
}

void LoadSettings() {
    // The private-profile functions stop at MAX_PATH; a program in a deeper
    // folder reaches its file by the folder's short form.
    LoadSettingsFromFile(PathForShortPathApis(SettingsPathForModule(ModulePath(nullptr))));
}

namespace {
void (*g_SaveSettingsTail)() = nullptr;
}  // namespace

void SetSaveSettingsTail(void (*writer)()) { g_SaveSettingsTail = writer; }

void SaveSettings() {
    PrepareSettingsFileForWriting();
    // One write of the whole file, the effect sections included.
    SettingsWriteBatch batch;
    for (const SettingKey& row : kKeys) SaveKey(row);
    // The effect sections come last, after all other keys.
    if (g_SaveSettingsTail) g_SaveSettingsTail();
}
