// The MP3 encoder DLL over LAME: constant bitrate ("--preset cbr N" or
// "-b N", default 128 kbps), with the Info tag written over the first
// frame when the stream is finished so players know its exact length.
#include "platform/audio/encoders/encoder_dll.h"
#include "platform/audio/encoders/options.h"

#include <lame/lame.h>

#include <vector>

namespace {

// Per-stream state shared by the three exports: the LAME handle, a copy of the caller's output
// callbacks, the channel count that picks the interleaved or mono encode call, and a byte buffer
// that is resized before each encode to hold what LAME produces.
struct Mp3Encoder {
    lame_t lame = nullptr;
    CorvantaEncodeOutput out{};
    uint32_t chans = 0;
    std::vector<float> left, right;
    std::vector<unsigned char> bytes;
};

// Accepts only the bitrates in this table, so 128 passes but 130 fails, even though 130 is inside
// the 1 to 9999 range the option parser allows.
bool IsMp3Bitrate(long kbps) {
    static const long rates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320};
    for (long r : rates)
        if (r == kbps) return true;
    return false;
}

// Null or blank text gives 128 kbps. Otherwise exactly "--preset cbr N" or "-b N" is accepted,
// with N a bitrate from the table; any other word count or spelling returns false.
bool ParseOptions(const wchar_t* text, long* kbps) {
    std::vector<std::wstring> w = encoder_options::Words(text);
    *kbps = 128;
    if (w.empty()) return true;
    long n = 0;
    // The empty branches exist only because Number fills n as part of the condition.
    if (w.size() == 3 && w[0] == L"--preset" && w[1] == L"cbr" && encoder_options::Number(w[2], 1, 9999, &n)) {
    } else if (w.size() == 2 && w[0] == L"-b" && encoder_options::Number(w[1], 1, 9999, &n)) {
    } else {
        return false;
    }
    if (!IsMp3Bitrate(n)) return false;
    *kbps = n;
    return true;
}

// n is LAME's byte count. A negative n is an encode error. Zero means LAME kept every sample back,
// so nothing is written and the call succeeds. A positive n sends that many buffer bytes to the
// writer.
bool Emit(Mp3Encoder* e, int n) { return n >= 0 && (n == 0 || e->out.write(e->out.context, e->bytes.data(), n)); }

}  // namespace

CORVANTA_ENCODER_EXPORT void* CorvantaEncoderOpen(const wchar_t* options, uint32_t freq, uint32_t chans, int,
                                                  const CorvantaEncodeOutput* output, int* result) {
    long kbps = 0;
    if (!ParseOptions(options, &kbps)) {
        *result = kCorvantaEncodeBadOptions;
        return nullptr;
    }
    if (chans < 1 || chans > 2) {
        *result = kCorvantaEncodeBadFormat;
        return nullptr;
    }
    auto* e = new Mp3Encoder;
    e->out = *output;
    e->chans = chans;
    e->lame = lame_init();
    bool ok = e->lame != nullptr;
    if (ok) {
        lame_set_in_samplerate(e->lame, static_cast<int>(freq));
        lame_set_num_channels(e->lame, static_cast<int>(chans));
        if (chans == 1) lame_set_mode(e->lame, MONO);
        lame_set_VBR(e->lame, vbr_off);
        lame_set_brate(e->lame, static_cast<int>(kbps));
        // A placeholder Info frame is reserved at the start for Close to overwrite, and LAME
        // writes no ID3 tag bytes of its own.
        lame_set_bWriteVbrTag(e->lame, 1);
        lame_set_write_id3tag_automatic(e->lame, 0);
        ok = lame_init_params(e->lame) >= 0 && lame_get_brate(e->lame) == kbps;
        // LAME picks the nearest allowed rate for the output sample rate;
        // a bitrate it cannot give at this rate is refused, not changed.
        if (!ok) *result = kCorvantaEncodeBadOptions;
    } else {
        *result = kCorvantaEncodeFailed;
    }
    // This covers both failure paths; lame may be null when lame_init failed.
    if (!ok) {
        if (e->lame) lame_close(e->lame);
        delete e;
        return nullptr;
    }
    *result = kCorvantaEncodeOk;
    return e;
}

CORVANTA_ENCODER_EXPORT int CorvantaEncoderWrite(void* encoder, const float* samples, uint32_t frames) {
    auto* e = static_cast<Mp3Encoder*>(encoder);
    // The buffer size follows LAME's worst case of 1.25 bytes per sample plus 7200. For example,
    // 1152 frames give 1440 + 7200 = 8640 bytes.
    e->bytes.resize(size_t(frames) * 5 / 4 + 7200);
    int n;
    if (e->chans == 2) {
        n = lame_encode_buffer_interleaved_ieee_float(e->lame, samples, static_cast<int>(frames), e->bytes.data(),
                                                      static_cast<int>(e->bytes.size()));
    } else {
        // For mono, the right plane is null and samples is read as the single channel.
        n = lame_encode_buffer_ieee_float(e->lame, samples, nullptr, static_cast<int>(frames), e->bytes.data(),
                                          static_cast<int>(e->bytes.size()));
    }
    return Emit(e, n) ? 1 : 0;
}

CORVANTA_ENCODER_EXPORT int CorvantaEncoderClose(void* encoder) {
    auto* e = static_cast<Mp3Encoder*>(encoder);
    // 7200 bytes is the buffer size LAME asks for when flushing.
    e->bytes.resize(7200);
    bool ok = Emit(e, lame_encode_flush(e->lame, e->bytes.data(), static_cast<int>(e->bytes.size())));
    if (ok) {
        std::vector<unsigned char> tag(8192);
        const size_t size = lame_get_lametag_frame(e->lame, tag.data(), tag.size());
        // The Info frame is complete only after the flush. It is written over the stream's first
        // bytes through a seek to offset 0. A size of 0, or one larger than the 8192-byte buffer,
        // counts as failure.
        ok = size > 0 && size <= tag.size() && e->out.seek(e->out.context, 0) &&
             e->out.write(e->out.context, tag.data(), static_cast<uint32_t>(size));
    }
    // The encoder is closed and freed whether or not the tag was written, so the handle must not
    // be used after Close.
    lame_close(e->lame);
    delete e;
    return ok ? 1 : 0;
}
