// Reading an impulse-response file through the audio library's decoding
// float stream (WAV, FLAC, OGG, MP3 and everything else it decodes).
#include "effects/convolution_reverb.h"

#include <algorithm>
#include <new>

#include "platform/audio/audio_library.h"

namespace {

// Frames read per call, so no copy of the whole file in all its channels
// is ever held beside the two sides.
const size_t kReadFrames = 4096;

// Left is channel 0 and right channel 1; a mono file gives both; further
// channels are dropped. The length is what the stream states; the read
// stops there, and a shorter stream leaves the rest zero.
bool DecodeSides(HSTREAM stream, std::vector<float>& left, std::vector<float>& right) {
    BASS_CHANNELINFO info = {};
    if (!BASS_ChannelGetInfo(stream, &info) || info.chans == 0) return false;
    const QWORD bytes = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    if (bytes == static_cast<QWORD>(-1)) return false;
    const size_t channels = info.chans;
    const QWORD frames = bytes / (channels * 4);
    if (frames > kMaxImpulseResponseFrames) return false;
    left.assign(static_cast<size_t>(frames), 0.0f);
    right.assign(static_cast<size_t>(frames), 0.0f);
    std::vector<float> chunk(kReadFrames * channels);
    size_t done = 0;
    while (done < frames) {
        const size_t want = std::min<size_t>(kReadFrames, static_cast<size_t>(frames) - done);
        const DWORD got = BASS_ChannelGetData(stream, chunk.data(), static_cast<DWORD>(want * channels * 4));
        if (got == static_cast<DWORD>(-1)) {
            // Ending exactly where a read began is a shorter read, not a failure.
            if (done > 0 && BASS_ErrorGetCode() == BASS_ERROR_ENDED) break;
            return false;
        }
        const size_t gotFrames = std::min<size_t>(want, got / (channels * 4));
        for (size_t i = 0; i < gotFrames; ++i) {
            left[done + i] = chunk[i * channels];
            right[done + i] = chunk[i * channels + (channels > 1 ? 1 : 0)];
        }
        done += gotFrames;
        if (gotFrames < want) break;
    }
    return true;
}

}  // namespace

bool ConvolutionReverb::LoadImpulseResponse(const std::wstring& path) {
    HSTREAM stream =
        BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!stream) return false;
    std::vector<float> left, right;
    bool decoded = false;
    try {
        decoded = DecodeSides(stream, left, right);
    } catch (const std::bad_alloc&) {
        decoded = false;
    }
    BASS_StreamFree(stream);
    if (!decoded) return false;
    return SetImpulseResponse(left.data(), right.data(), left.size());
}
