// Audio start-up and shutdown: the library on the saved output device, the
// format plug-ins from the "lib" folder, the MIDI SoundFont, the network
// settings, and the report of which plug-ins loaded.
#pragma once

#include <windows.h>

#include <string>

// The plug-in DLLs in load order.
constexpr int PluginFileCount = 12;
extern const wchar_t* const PluginFileNames[PluginFileCount];

// Starts the library while the main window is created; false (after an
// error box) when no output device can be started, which makes window
// creation fail.
bool InitAudio(HWND mainWindow);

// Frees the SoundFont in use, hands the library AppSettings::MaxVoices and
// loads AppSettings::SoundFont as the default font of every MIDI stream
// (none when it is empty or does not load). At start, and again when the
// Options dialog changes either.
void LoadSoundFont();

// The enabled device whose name equals name exactly, the lowest index when
// several do; -1 for an empty name or when none does.
int FindOutputDeviceByName(const std::wstring& name);

// Loads every plug-in of PluginFileNames from the "lib" folder beside the
// program, or from beside the program itself, recording each name as
// loaded or failed.
void LoadPlugins();

// The same from another program folder (which ends with a backslash).
void LoadPluginsFromFolder(const std::wstring& programFolder);

// "Loaded: a, b\nFailed: c" with "(none)" for an empty list.
std::wstring BuildPluginReport();

// The Loaded Plugins command: the report in an information box.
void ShowPluginReport(HWND owner);

// Restarts the library on another output device (as the library numbers
// them, -1 the system default) and opens the playlist's current entry again
// at its position, playing or paused as it was; AppSettings::DeviceName
// becomes the device's name (empty for the default). True when the device
// started; otherwise the default device is started in its place when it
// can be, and nothing is opened again.
bool SelectOutputDevice(int device);

// Frees both streams and the library, while the main window is destroyed.
void ShutdownAudio();
