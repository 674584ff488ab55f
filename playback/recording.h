// Recording what is heard: R starts an encoder on the playback stream
// (after the tempo processor and the effects, ahead of the volume) and R
// again stops it. The file goes to AppSettings::RecordingPath (the Music
// folder when empty) under a name from AppSettings::RecordingTemplate, as
// WAV, MP3, OGG or FLAC by AppSettings::RecordingFormat. GUI thread only.
#pragma once

#include <ctime>
#include <string>

// The folder recordings go to: AppSettings::RecordingPath, or when that is
// empty the user's music folder (the working folder when even that cannot
// be had).
std::wstring RecordingFolder();

// Starts a recording, or stops the one that runs.
void ToggleRecording();
// Stops the recording that runs, if any.
void StopRecording();
// The playback stream was freed and its encoder ended with it: the
// recording is over without a word, so the next R starts a new one.
void ForgetEndedRecording();

// The file name (no folder) for the current local time.
std::wstring MakeRecordingFileName();
// The file name for a time and a format (0 WAV, 1 MP3, 2 OGG, 3 FLAC, any
// other WAV) from a template: only the conversions the C runtime knows
// are expanded (any other '%' stays as it is), characters a file name
// cannot hold become '-', and the name is cut to 255 characters with its
// extension kept. A name Windows takes for a device ("NUL.wav") gets a '-'
// before it.
std::wstring MakeRecordingFileNameAt(const std::wstring& pattern, const std::tm& time, int format);
// folder + name, or with " (2)", " (3)"... before the extension the first
// that names no file yet. folder ends with a separator or is empty.
std::wstring FreeRecordingPath(const std::wstring& folder, const std::wstring& name);
