// Streams filled by the caller's STREAMPROC.
#include "platform/audio/internal.h"

namespace {

// Hands each read to the caller's procedure, passing the handle SetHandle stored (0 until it is
// called).
class UserSource : public AudioSource {
  public:
    UserSource(STREAMPROC* proc, void* user, DWORD frameBytes) : proc_(proc), user_(user), frameBytes_(frameBytes) {}
    void SetHandle(DWORD handle) override { handle_ = handle; }
    // The request is cut to whole frames before the call, and the answer is cut again after it:
    // with 4-byte frames, asking for 10 bytes calls the procedure with 8, and a reply of
    // BASS_STREAMPROC_END|6 marks the end and returns 4.
    DWORD Read(void* buffer, DWORD bytes, bool* ended) override {
        bytes -= bytes % frameBytes_;  // the procedure is asked for whole frames
        if (bytes == 0) return 0;
        DWORD r = proc_(handle_, buffer, bytes, user_);
        if (r & BASS_STREAMPROC_END) *ended = true;
        r &= ~BASS_STREAMPROC_END;
        if (r > bytes) r = bytes;
        return r - r % frameBytes_;
    }

  private:
    STREAMPROC* proc_;
    void* user_;
    DWORD frameBytes_;
    DWORD handle_ = 0;
};

}  // namespace

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user) {
    if (!proc) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    if (flags & BASS_SAMPLE_8BITS) return AudioFail(BASS_ERROR_FORMAT, 0u);
    // Anything outside 100 Hz to 1 MHz, or 1 to 32 channels, is refused before a source is made.
    if (freq < 100 || freq > 1000000 || chans < 1 || chans > 32) return AudioFail(BASS_ERROR_FORMAT, 0u);
    AudioFormat format;
    format.freq = freq;
    format.chans = chans;
    format.isFloat = (flags & BASS_SAMPLE_FLOAT) != 0;
    AudioStreamInfo info;
    info.ctype = BASS_CTYPE_STREAM;
    info.origres = format.isFloat ? 32 : 16;
    return AudioCreateStream(std::make_unique<UserSource>(proc, user, format.FrameBytes()), format,
                             flags & BASS_STREAM_DECODE, info);
}
