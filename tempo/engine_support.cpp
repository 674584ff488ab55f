/*
 * Converts a BASS source channel's length and decoding position to seconds, and moves samples out
 * of an engine's output queue.
 */
#include "tempo/engine_support.h"

#include <algorithm>

double ChannelBytesToSeconds(DWORD channel, QWORD bytes) {
    // -1 is the library's error value, and a negative result is also clamped to 0.0.
    if (bytes == static_cast<QWORD>(-1)) return 0.0;
    double seconds = BASS_ChannelBytes2Seconds(channel, bytes);
    return seconds > 0.0 ? seconds : 0.0;
}

double SourceLengthSeconds(DWORD source) {
    if (source == 0) return 0.0;
    return ChannelBytesToSeconds(source, BASS_ChannelGetLength(source, BASS_POS_BYTE));
}

double SourcePositionSeconds(DWORD source) {
    if (source == 0) return 0.0;
    return ChannelBytesToSeconds(source, BASS_ChannelGetPosition(source, BASS_POS_BYTE));
}

size_t TakeQueued(std::deque<float>& queue, float* out, size_t count) {
    // With 10 samples queued and count 4, it moves 4 and leaves 6; with count 20 it moves all 10.
    size_t n = std::min(count, queue.size());
    std::copy_n(queue.begin(), n, out);
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}
