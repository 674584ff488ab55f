/*
 * Brings BASS audio up and down: InitAudio applies buffer settings, opens the saved output device
 * or falls back to the default, then loads the plugins, the sound font and the network settings,
 * reporting each stage through StartupStep. Plugin outcomes go into the playback state for the
 * report box; ShutdownAudio frees the streams before BASS itself.
 */
#include "playback/audio_startup.h"

#include "core/core.h"
#include "playback/playback_state.h"
#include "playback/recording.h"
#include "settings/settings.h"

// Each name is tried first in the program's lib folder, then beside the program, and is recorded
// as loaded or failed in this order.
const wchar_t* const PluginFileNames[PluginFileCount] = {
    L"bassflac.dll", L"bassopus.dll", L"basswma.dll", L"basswv.dll",  L"bassape.dll", L"bassalac.dll",
    L"bassmidi.dll", L"basscd.dll",   L"bassdsd.dll", L"basshls.dll", L"bassmix.dll", L"bass_aac.dll",
};

namespace {

const char kNetAgent[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

void ShowInitFailure(HWND mainWindow) {
    MessageBoxW(mainWindow, L"Failed to initialize BASS audio library.", AppTitle, MB_ICONERROR);
}

std::wstring JoinNames(const std::vector<std::wstring>& names) {
    if (names.empty()) return L"(none)";
    std::wstring text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) text += L", ";
        text += names[i];
    }
    return text;
}

}  // namespace

int FindOutputDeviceByName(const std::wstring& name) {
    // To BASS_Init, -1 means the default device, so an empty saved name selects the default.
    if (name.empty()) return -1;
    BASS_DEVICEINFO info;
    // Device 0 is BASS's no-sound device, so the search starts at 1; disabled devices are skipped
    // even when their name matches.
    for (DWORD device = 1; BASS_GetDeviceInfo(device, &info); ++device) {
        if (!(info.flags & BASS_DEVICE_ENABLED)) continue;
        if (AnsiToWide(info.name) == name) return int(device);
    }
    return -1;
}

void LoadPluginsFromFolder(const std::wstring& programFolder) {
    for (const wchar_t* name : PluginFileNames) {
        std::wstring inLib = programFolder + L"lib\\" + name;
        HPLUGIN plugin = BASS_PluginLoad(inLib.c_str(), BASS_UNICODE);
        if (plugin == 0) {
            std::wstring beside = programFolder + name;
            plugin = BASS_PluginLoad(beside.c_str(), BASS_UNICODE);
        }
        (plugin != 0 ? g_Playback.LoadedPlugins : g_Playback.FailedPlugins).push_back(name);
    }
}

void LoadPlugins() { LoadPluginsFromFolder(ProgramFolder()); }

void LoadSoundFont() {
    // A font loaded earlier is freed first, so calling this again after the settings change swaps
    // fonts without keeping the old handle.
    if (g_Playback.SoundFontHandle != 0) {
        BASS_MIDI_FontFree(g_Playback.SoundFontHandle);
        g_Playback.SoundFontHandle = 0;
    }
    BASS_SetConfig(BASS_CONFIG_MIDI_VOICES, DWORD(g_Settings.MaxVoices));
    if (!g_Settings.SoundFont.empty()) {
        // The default font of every MIDI stream; one that fails to load is
        // not reported.
        g_Playback.SoundFontHandle = BASS_MIDI_FontInit(g_Settings.SoundFont.c_str(), BASS_UNICODE);
        if (g_Playback.SoundFontHandle != 0) {
            // Preset -1 with bank 0 uses all of the font's presets.
            BASS_MIDI_FONT font = {g_Playback.SoundFontHandle, -1, 0};
            BASS_MIDI_StreamSetFonts(0, &font, 1);
        }
    }
}

bool InitAudio(HWND mainWindow) {
    BASS_SetConfig(BASS_CONFIG_BUFFER, DWORD(g_Settings.BufferSize));
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, DWORD(g_Settings.UpdatePeriod));
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);

    int device = FindOutputDeviceByName(g_Settings.DeviceName);
    g_Playback.OutputDeviceIndex = device;
    if (!BASS_Init(device, 44100, 0, mainWindow, nullptr)) {
        // A saved device that is there but will not start gives way to the
        // default device, and is forgotten.
        if (device == -1 || !BASS_Init(-1, 44100, 0, mainWindow, nullptr)) {
            ShowInitFailure(mainWindow);
            return false;
        }
        // Reached only once the default device has started; if it also fails, the saved name is
        // kept and false returned.
        g_Playback.OutputDeviceIndex = -1;
        g_Settings.DeviceName.clear();
    }
    StartupStep("audio device");

    LoadPlugins();
    StartupStep("audio add-ons");

    LoadSoundFont();

    // Settings for streams opened from URLs: a 30000 ms timeout, a 10000 ms buffer, and playback
    // starting once 50% of it is filled.
    BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, kNetAgent);
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 30000);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 10000);
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 50);
    StartupStep("sound font and network settings");
    return true;
}

std::wstring BuildPluginReport() {
    return L"Loaded: " + JoinNames(g_Playback.LoadedPlugins) + L"\nFailed: " + JoinNames(g_Playback.FailedPlugins);
}

void ShowPluginReport(HWND owner) {
    MessageBoxW(owner, BuildPluginReport().c_str(), L"Loaded Plugins", MB_ICONINFORMATION);
}

void ShutdownAudio() {
    // Each handle is zeroed after freeing, so a second call does not free it again.
    if (g_Playback.PlaybackStream != 0) {
        BASS_StreamFree(g_Playback.PlaybackStream);
        g_Playback.PlaybackStream = 0;
        ForgetEndedRecording();
    }
    if (g_Playback.SourceStream != 0) {
        BASS_StreamFree(g_Playback.SourceStream);
        g_Playback.SourceStream = 0;
    }
    BASS_Free();
}
