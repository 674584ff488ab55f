// The spoken readouts: the digit keys (one piece of information about the
// track each), the elapsed, remaining and total time, now playing, and the
// stream title an internet stream announces. Each handler looks its value
// up afresh, builds one UTF-8 text and speaks it, cutting off whatever is
// being said; a missing value has its own fixed text.
#pragma once

#include <windows.h>

#include <string>

// Ctrl+Shift+E, R and T: the clock text alone ("3:07", "1:02:05"); silent
// when nothing is open.
void SpeakElapsed();
void SpeakRemaining();
void SpeakTotalTime();

// Digit keys 0 to 9; key 1 is also "now playing".
void SpeakLocation();     // 0: "Filename: a.mp3" or "URL: http://..."
void SpeakTitle();        // 1: "Artist - Title", the title, or the artist
void SpeakArtist();       // 2
void SpeakAlbum();        // 3, or the station of an internet stream
void SpeakYear();         // 4
void SpeakTrackNumber();  // 5
void SpeakGenre();        // 6
void SpeakComment();      // 7
void SpeakStreamInfo();   // 8: "128 kbps, 44100 Hz, stereo"
void SpeakDuration();     // 9: "Duration: 1 minutes, 1 seconds"

// A new title on an internet stream: spoken when track changes are, every
// time, also when it is the same title again.
void AnnounceStreamTitle();

// The texts the handlers speak, built from plain values.

// "Duration: ..." for a known length in seconds (fraction dropped).
std::string DurationReadoutText(double lengthSeconds);
// "%d kbps, %d Hz, %s" when the bitrate is above 0, else the sample width
// ("16-bit, 44100 Hz, stereo") from the channel flags.
std::string StreamInfoText(double bitrateKbps, DWORD freq, DWORD chans, DWORD flags);
// "URL: " and the whole entry for a URL, else "Filename: " and its name.
std::string LocationText(const std::wstring& entry);
