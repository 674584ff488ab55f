// Helpers shared by the engines: positions in seconds, and for those whose
// playback stream is a user stream fed from a queue (Rubber Band, Speedy)
// the queue and the freeing of the stream.
#pragma once

#include <deque>

#include "platform/audio/audio_library.h"

// Samples of one block read from the source: channels x 2048 frames.
constexpr DWORD kEngineBlockFrames = 2048;

// A byte count of a channel in seconds; 0.0 for the audio library's error
// value (-1).
double ChannelBytesToSeconds(DWORD channel, QWORD bytes);
// Length and decoding position of a source channel in seconds; 0.0 without
// a channel or when the audio library reports an error.
double SourceLengthSeconds(DWORD source);
double SourcePositionSeconds(DWORD source);

// Moves up to count samples from the front of the queue to out; gives how
// many it moved.
size_t TakeQueued(std::deque<float>& queue, float* out, size_t count);

// Frees a playback stream outside the engine's mutex. BASS_StreamFree waits
// for a fill in progress, and the fill waits for the mutex: the caller takes
// the handle and zeroes its member under the mutex, unlocks, frees the stream
// here, then locks again to free the engine.
void FreePlaybackStream(HSTREAM stream);
