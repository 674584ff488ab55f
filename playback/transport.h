// Moving through the playlist and within the track that plays: play an
// entry (with retries and the spoken announcement), next, previous, play,
// pause, stop, shuffle, seeking by time or by tracks, and the position.
//
// The transport state (playing, paused, stopped) is the audio library's
// state of the playback stream; nothing here keeps a copy. GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "playback/playlist.h"
#include "tempo/tempo.h"
#include "trackinfo/now_playing.h"

// Plays entry index of the playlist. When it cannot be opened and the list
// has two or more entries, the following entries are tried, ten attempts
// in all, never wrapping to the start; the current index then stays on the
// last entry tried. With a single entry the open shows its error box. When
// track changes are spoken, the entry that plays is announced. Does nothing
// for an index outside the list. Asked for while another PlayTrack runs
// (from a message an error box lets through, such as a hand-over that
// replaced the list), the entry is played by the running one once its open
// returns, in place of the entries it was trying.
void PlayTrack(int index);

// Makes entries the playlist and plays entry index as PlayTrack does. The
// position of the entry being left is stored first, while its stream is
// still the one opened for it; nothing is stored under an entry of the new
// list. Every command that replaces the playlist and plays comes here.
void ReplacePlaylistAndPlay(std::vector<std::wstring> entries, int index);

// The next entry, or a random other one with shuffle on and two or more
// entries. After the last entry playback stops at the start of the track
// and the current index stays. Posted also when a stream ends.
void PlayNextTrack();

// More than 3 seconds into the track: back to its start. Otherwise the
// previous entry (entry 0 again at the top of the list).
void PlayPreviousTrack();

// Pauses a playing stream, resumes any other; without a stream the first
// entry plays.
void TogglePlayPause();
// Restarts a playing track from its start, resumes a paused or stopped one;
// without a stream the first entry plays.
void StartPlayback();
void PausePlayback();
// Stops and goes back to the start of the track.
void StopPlayback();

// Moves the position by seconds (negative backwards), held within the
// track. Nothing for a stream without a known length, while an entry is
// being opened, or during PlayTrack.
void SeekBy(double seconds);
// Goes to seconds from the start, held within the track.
void SeekTo(double seconds);
// Plays the entry count places away (negative backwards), held within the
// list; nothing when that is the current entry.
void SkipTracks(int count);

// The seek keys (direction -1 backward, +1 forward) by the current seek
// amount: chapters, seconds, or tracks, a track step in a list of fewer
// than two entries falling back to the first enabled time step.
void SeekInDirection(int direction);

// Whether the stream plays as far as the user is concerned: one that waits
// for data (an internet stream buffering) counts, so the toggle pauses it.
bool IsPlaying(HSTREAM stream);

// The position in the track that plays, seconds; 0 when nothing plays.
double GetPositionSeconds();

// The channel whose tags describe the track: the source stream when there
// is one, otherwise the playback stream (a SoundTouch tempo stream answers
// for the source it owns); 0 when nothing is open.
DWORD CurrentTagChannel();

// The chapter keys (the seek keys while the seek amount is "1 chapter"):
// to the next chapter's start, or back to the current or previous one,
// speaking "Chapter N: title" ("Beginning" before the first). Next is false
// when no chapter starts ahead; both are false without chapters or a stream.
bool GoToNextChapter();
bool GoToPreviousChapter();

// The tempo processor while it holds the playback stream; null when there is
// no playback stream or the processor holds none.
TempoProcessor* ReadyTempoProcessor();

// What plays now, for the readouts and the track announcement.
NowPlaying CurrentNowPlaying();
