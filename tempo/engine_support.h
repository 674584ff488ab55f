// Helpers shared by the engines: positions in seconds, and for those whose
// playback stream is a user stream fed from a queue (Rubber Band, Speedy)
// the queue and the freeing of the stream.
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>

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

// One fill of a playback stream from an engine's queue (lock held): moves
// queued samples into out, calling more() whenever the queue is empty until
// it says nothing more can come; the rest of the fill is then silence.
// Gives the bytes written (always the whole length).
template <typename More>
DWORD FillFromQueue(std::deque<float>& queue, void* buffer, DWORD length, More more) {
    float* out = static_cast<float*>(buffer);
    const size_t wanted = length / 4;
    size_t written = 0;
    while (written < wanted) {
        if (!queue.empty()) {
            written += TakeQueued(queue, out + written, wanted - written);
            continue;
        }
        if (more()) continue;
        if (!queue.empty()) continue;
        std::fill(out + written, out + wanted, 0.0f);
        written = wanted;
    }
    return static_cast<DWORD>(written * 4);
}

// Release of a stream-procedure engine. BASS_StreamFree waits for a fill in
// progress, and the fill waits for the engine's mutex: so the handle is
// taken and zeroed under the mutex, the stream freed outside it, and then
// freeEngine runs under the mutex again.
template <typename FreeEngine>
void ReleaseOutsideMutex(std::mutex& mutex, HSTREAM& outputStream, FreeEngine freeEngine) {
    HSTREAM stream;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stream = outputStream;
        outputStream = 0;
    }
    // A handle the playback engine has already freed answers with an error:
    // handles are never handed out again, so this cannot reach a newer stream.
    if (stream != 0) BASS_StreamFree(stream);
    std::lock_guard<std::mutex> lock(mutex);
    freeEngine();
}
