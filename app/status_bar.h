// What the main window shows of the track for sighted users and for
// screen-reader review: the three-part status bar (position and length,
// volume, transport state with the recording mark) and the window title,
// which names the track. GUI thread only.
#pragma once

#include <windows.h>

#include <string>

// Makes the status bar along the main window's bottom edge, its parts
// ending at 200 and 300 pixels and at the right border. Without one (its
// creation failed) every status refresh does nothing.
void CreateStatusBar(HWND mainWindow, HINSTANCE instance);

// Rewrites the three parts from the stream that plays and the volume. Does
// nothing while a stream is being opened or a track change runs: the texts
// shown before stay.
void UpdateStatusBar();

// "Corvanta - " and the track's title text (its file name when it has no
// title), or "Corvanta" alone with ShowTitleInWindow off or without a
// current entry.
void UpdateWindowTitle();

// The texts, from plain values.

// "m:ss / m:ss" (or h:mm:ss) when the length is known and above 0, else
// "--:-- / --:--".
std::wstring StatusPositionText(bool known, double position, double length);
// "Vol: 100%" for 1.0: the volume in percent, rounded half up.
std::wstring StatusVolumeText(float volume);
// "Playing", "Paused", "Stopped" or empty for the audio library's channel
// state; with a recording running " | REC" after it, or "REC" alone.
std::wstring StatusStateText(DWORD activeState, bool recording);
// The window title for the setting, whether the playlist's current entry
// is valid, the title text and the entry.
std::wstring WindowTitleText(bool showTitle, bool hasEntry, const std::wstring& titleText, const std::wstring& entry);
