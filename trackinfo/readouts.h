// The spoken readouts: the digit keys (one piece of information about the
// track each), the elapsed, remaining and total time, now playing, and the
// stream title an internet stream announces, and the announcement of a track
// change. Each handler is given what plays at the moment of the key, looks
// its value up afresh, builds one UTF-8 text and speaks it, cutting off
// whatever is being said; a missing value has its own fixed text.
#pragma once

#include <windows.h>

#include <string>

#include "trackinfo/now_playing.h"

// Ctrl+Shift+E, R and T: the clock text alone ("3:07", "1:02:05"); silent
// when nothing is open.
void SpeakElapsed(const NowPlaying& now);
void SpeakRemaining(const NowPlaying& now);
void SpeakTotalTime(const NowPlaying& now);

// Digit keys 0 to 9; key 1 is also "now playing".
void SpeakLocation(const NowPlaying& now);     // 0: "Filename: a.mp3" or "URL: http://..."
void SpeakTitle(const NowPlaying& now);        // 1: "Artist - Title", the title, or the artist
void SpeakArtist(const NowPlaying& now);       // 2
void SpeakAlbum(const NowPlaying& now);        // 3, or the station of an internet stream
void SpeakYear(const NowPlaying& now);         // 4
void SpeakTrackNumber(const NowPlaying& now);  // 5
void SpeakGenre(const NowPlaying& now);        // 6
void SpeakComment(const NowPlaying& now);      // 7
void SpeakStreamInfo(const NowPlaying& now);   // 8: "128 kbps, 44100 Hz, stereo"
void SpeakDuration(const NowPlaying& now);     // 9: "Duration: 1 minutes, 1 seconds"

// A new title on an internet stream: spoken when track changes are, every
// time, also when it is the same title again.
void AnnounceStreamTitle(const NowPlaying& now);

// What is spoken when an entry starts: the stream title, else
// "artist - title" or the title from the tags (the ID3v1 record asked only
// when the tags have no title), else the entry's file name. Empty when
// nothing is open.
std::string TrackAnnouncementText(const NowPlaying& now);

// The texts the handlers speak, built from plain values.

// "Duration: ..." for a known length in seconds (fraction dropped).
std::string DurationReadoutText(double lengthSeconds);
// "%d kbps, %d Hz, %s" when the bitrate is above 0, else the sample width
// ("16-bit, 44100 Hz, stereo") from the channel flags.
std::string StreamInfoText(double bitrateKbps, DWORD freq, DWORD chans, DWORD flags);
// "URL: " and the whole entry for a URL, else "Filename: " and its name.
std::string LocationText(const std::wstring& entry);
