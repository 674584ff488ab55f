// Opening a local file or an internet stream and starting it: the streams
// of what played before are freed, the input becomes a decoding source
// channel, a new tempo processor builds the playback stream over it, the
// effect chain and an end-of-stream sync are attached, and playback starts.
// GUI thread only; the two sync procedures run on the audio library's
// threads and only post messages to the main window.
#pragma once

#include <windows.h>

#include <string>

// The effect chain, which sits above the playback engine: the program hands
// its two operations down once. attach runs when a new playback stream
// exists and its rate is set, remove before a playback stream is freed;
// either may be null (nothing is attached).
struct StreamEffectHooks {
    void (*attach)() = nullptr;
    void (*remove)() = nullptr;
};
void SetStreamEffectHooks(const StreamEffectHooks& hooks);

// Opens and plays a local file (a path that begins with http://, https://
// or ftp:// is handed to OpenAndPlayUrl). False when it cannot be played:
// silently when the playlist has two or more entries (the caller tries the
// next), otherwise after an error box naming the file and the reason.
bool OpenAndPlay(const std::wstring& path);

// Opens and plays an internet stream through the SoundTouch engine. False
// after an error box with the URL, the reason and the library's error code.
bool OpenAndPlayUrl(const std::wstring& url);

// The same, started only when start is true: unstarted, the stream waits
// (stopped, at its remembered position) for its caller to seek and start it.
bool OpenStream(const std::wstring& path, bool start);
bool OpenStreamUrl(const std::wstring& url, bool start);

// Frees the playback stream (its end sync, its effects, a recording on it)
// and the source stream with its metadata sync; both handles become 0.
void FreePlaybackStreams();

// The end-of-stream sync posts WM_COMMAND with CMD_NEXT and, in lParam, the
// playback stream that ended. True when such a message is stale: it names a
// stream other than the one that plays now, because the user opened another
// entry before the message arrived; the window then ignores it so the
// user's choice is not skipped. A CMD_NEXT from a key or menu (lParam 0) is
// never stale.
bool IsStaleEndOfStream(LPARAM lParam);

// The texts of the two error boxes, for a failure code of the audio
// library: "Cannot play file:\n<name>\n\n<reason>" (for a MIDI file no
// font plays, the reason says whether no SoundFont is set, it did not
// load, or it lacks the file's instruments) and "Cannot play
// URL:\n<url, cut to 100 characters and "...">\n\nError: <reason> (code n)".
std::wstring FileErrorText(const std::wstring& path, int errorCode);
std::wstring UrlErrorText(const std::wstring& url, int errorCode);
