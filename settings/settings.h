// The settings store: every user setting of "Corvanta.ini" beside the
// program, loaded once at start and written back whole at exit, on Options OK
// and on every shuffle toggle.
#pragma once

#include <string>

// One member per key of the settings file, each holding the key's default
// until LoadSettings runs. The volume, pitch, tempo and rate members are also
// the live playback values that keys and hotkeys change.
struct AppSettings {
    // Full path of the settings file: the program's folder + "Corvanta.ini".
    std::wstring IniPath;

    // [Playback]
    std::wstring DeviceName;  // "" = the default output device
    bool AllowAmplify = false;
    bool RememberState = false;
    int RememberPosMinutes = 0;  // 0 = off
    bool BringToFront = true;
    bool MinimizeToTray = true;
    bool LoadFolder = false;
    float VolumeStep = 0.02f;  // fraction, 0.01..0.25
    bool ShowTitleInWindow = true;
    float Volume = 1.0f;  // fraction, 0..1 (0..4 with AllowAmplify)
    float Pitch = 0.0f;   // semitones, -12..12
    float Tempo = 0.0f;   // percent change, -50..100
    float Rate = 1.0f;    // speed factor, 0.5..2

    // [Advanced]
    int BufferSize = 500;    // ms, 100..5000
    int UpdatePeriod = 100;  // ms, 5..500
    int TempoAlgorithm = 0;  // 0..3
    bool LegacyVolume = false;

    // [SoundTouch]
    bool AntiAliasFilter = true;
    int AAFilterLength = 32;  // 8..128
    bool QuickAlgorithm = false;
    int SequenceMs = 82;    // 0..200
    int SeekWindowMs = 28;  // 0..100
    int OverlapMs = 8;      // 0..50
    bool PreventClick = false;
    int SoundTouchAlgorithm = 1;  // 0..2

    // [RubberBand]
    bool FormantPreserved = false;
    int PitchMode = 2;   // 0..2
    int WindowSize = 0;  // 0..2
    int Transients = 0;  // 0..2
    int Detector = 0;    // 0..2
    int Channels = 0;    // 0..1
    int Phase = 0;       // 0..1
    bool Smoothing = false;

    // [Speedy]
    bool NonlinearSpeedup = true;

    // [Effects]
    int ReverbAlgorithm = 0;  // 0..3

    // [MIDI]
    std::wstring SoundFont;
    int MaxVoices = 128;  // 1..1000
    bool SincInterp = false;

    // [Advanced] equaliser band centres, Hz
    float EQBassFreq = 50.0f;       // 20..500
    float EQMidFreq = 1000.0f;      // 200..5000
    float EQTrebleFreq = 12000.0f;  // 2000..20000

    // [YouTube]
    std::wstring YtdlpPath;
    std::wstring ApiKey;  // plain text in memory, protected in the file

    // [Recording]
    std::wstring RecordingPath;  // "" = the user's music folder
    std::wstring RecordingTemplate = L"%Y-%m-%d_%H-%M-%S";
    int RecordingFormat = 0;  // 0..3
    int RecordingBitrate = 192;

    // [Speech]
    bool SpeakTrackChange = false;
    bool SpeakVolume = true;
    bool SpeakEffect = true;

    // [Playback]
    bool Shuffle = false;

    // [Movement]: one flag per seek amount, indexed like the seek amount
    // table; index 10 is the chapter unit.
    bool SeekAmountEnabled[11] = {false, true, false, false, false, false, false, false, false, false, true};
    int CurrentSeek = 1;  // index into the seek amounts

    // [Effects]
    int CurrentEffect = 0;  // current basic parameter, 0..3
    int RateStepMode = 0;   // 0 or 1

    // [Hotkeys] Enabled: read and written with the hotkey bindings.
    bool HotkeysEnabled = true;
    // [DSPEffects] ConvolutionIR: read and written with the effect settings.
    std::wstring ConvolutionIR;
};

extern AppSettings g_Settings;

// Which of volume, pitch, tempo and rate take part in the effect parameter
// cycle is the effects' own state; the settings store reads and writes its
// keys ([Effects] Volume, Pitch, Tempo, Rate) through the four flags the
// program hands it here once, before LoadSettings. Until then the store
// keeps them in flags of its own.
void BindParameterCycleFlags(bool* flags);

// Computes IniPath, then reads every key into g_Settings (and the cycle
// flags bound above). Call once at start, before the main window exists. The output
// device index of the playback state starts at -1 (the device is resolved
// from DeviceName when the audio library starts), so it is not touched here.
void LoadSettings();

// Writes every key from g_Settings as it stands, without clamping, then
// calls the tail writer when one is set.
void SaveSettings();
// The writer of the sections other folders keep in the file ([DSPEffects]
// and [DSPParams]), run at the end of every SaveSettings; null for none.
void SetSaveSettingsTail(void (*writer)());

// The settings file beside a module: modulePath cut after its last '\' or '/',
// followed by "Corvanta.ini" (appended whole when it has no separator).
std::wstring SettingsPathForModule(const std::wstring& modulePath);

// Reads every key from the file at iniPath, which becomes IniPath. This is
// LoadSettings after the path is computed; tests use it to load a file in a
// folder of their own.
void LoadSettingsFromFile(const std::wstring& iniPath);

// The value of key in section of the settings file (IniPath), read whole
// however long it is; byDefault when the key is missing. A path cut short
// could name another file, or a folder.
std::wstring ReadSettingsText(const wchar_t* section, const wchar_t* key, const wchar_t* byDefault);

// Makes sure the settings file is stored as UTF-16 before anything writes to
// it, so the private-profile functions keep every character of paths and
// names: a missing file is created holding only the UTF-16LE byte-order mark,
// an existing ANSI or UTF-8 file is converted. Every writer of the file calls
// it first; LoadSettings and SaveSettings do.
void PrepareSettingsFileForWriting();
