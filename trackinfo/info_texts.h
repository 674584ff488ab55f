// The ten information texts of the current track, one for each of
// Shift+1 to Shift+0, shown in the tag viewer for review character by
// character; the title text also names the track in the window title.
// Each looks its value up afresh and never fails: a missing value gives its
// fixed text, and while nothing plays every text is "Nothing playing"
// (the file name looks only at the playlist's current entry).
// They read the same table of sources as the spoken readouts, and like
// them are handed what plays (CurrentNowPlaying() of playback/).
#pragma once

#include <string>

#include "trackinfo/now_playing.h"

std::wstring GetTitleText(const NowPlaying& now);     // "Artist - Title", the title, the artist, or "No title"
std::wstring GetArtistText(const NowPlaying& now);    // or "No artist"
std::wstring GetAlbumText(const NowPlaying& now);     // the album, an internet stream's station, or "No album"
std::wstring GetYearText(const NowPlaying& now);      // or "No year"
std::wstring GetTrackText(const NowPlaying& now);     // or "No track"
std::wstring GetGenreText(const NowPlaying& now);     // or "No genre"
std::wstring GetCommentText(const NowPlaying& now);   // or "No comment"
std::wstring GetBitrateText(const NowPlaying& now);   // "128 kbps, 44100 Hz, Stereo" or "Unknown bitrate"
std::wstring GetDurationText(const NowPlaying& now);  // "1:02:05" or "Unknown duration"
std::wstring GetFileNameText(const NowPlaying& now);  // the entry's name, or a URL entry whole

// True for the two fixed results of GetTitleText, "No title" and "Nothing
// playing" (exact, case-sensitive), which name no track.
bool IsNamelessTitleText(const std::wstring& text);

// The bitrate and file name texts from plain values.
// "%.0f kbps, %d Hz, %s" with "Mono", "Stereo" or "Multi-channel"; the
// bitrate rounded and held within the int range.
std::wstring BitrateInfoText(double bitrateKbps, unsigned long freq, unsigned long chans);
// The entry's name, or the entry whole when it is a URL.
std::wstring FileNameInfoText(const std::wstring& entry);
