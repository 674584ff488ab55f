// The FLAC encoder DLL over libFLAC: 16-bit samples from 16-bit sources or
// with 16-bit output asked for, else 24-bit; compression "-0".."-8"
// (default 5). STREAMINFO (length, MD5) is rewritten when it is finished.
#include "platform/audio/encoders/encoder_dll.h"
#include "platform/audio/encoders/options.h"
#include "platform/audio/dsp/fast_math.h"

#include <FLAC/stream_encoder.h>

#include <vector>

namespace {

// One open encoder: the libFLAC encoder, the host's output callbacks, the sample depth, the byte
// position the callbacks track, and a reusable buffer of converted samples.
struct FlacEncoder {
    FLAC__StreamEncoder* flac = nullptr;
    CorvantaEncodeOutput out{};
    uint32_t chans = 0;
    int bits = 16;
    uint64_t position = 0;
    std::vector<FLAC__int32> ints;
};

// An empty option string gives level 5. Otherwise the string must be exactly one word of two
// characters, a '-' and a digit the parser accepts in 0..8, such as "-8"; anything else fails.
bool ParseOptions(const wchar_t* text, long* level) {
    std::vector<std::wstring> w = encoder_options::Words(text);
    *level = 5;
    if (w.empty()) return true;
    return w.size() == 1 && w[0].size() == 2 && w[0][0] == L'-' && encoder_options::Number(w[0].substr(1), 0, 8, level);
}

FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                          uint32_t, void* context) {
    auto* e = static_cast<FlacEncoder*>(context);
    // A failed host write reports a fatal error, which makes the current process call fail and so
    // makes the writer's Write return 0.
    if (!e->out.write(e->out.context, buffer, static_cast<uint32_t>(bytes)))
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    e->position += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus SeekBytes(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* context) {
    auto* e = static_cast<FlacEncoder*>(context);
    // libFLAC seeks back when finishing to rewrite STREAMINFO; position follows the seek so that
    // later tell answers stay right.
    if (!e->out.seek(e->out.context, offset)) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    e->position = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus TellBytes(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* context) {
    *offset = static_cast<FlacEncoder*>(context)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// Full scale is 2^15 for 16-bit and 2^23 for 24-bit: 0.5 becomes 16384 or 4194304.
FLAC__int32 ToInt(float s, int bits) { return fast_math::ScaleToInt(s, bits == 16 ? 32768.0 : 8388608.0); }

}  // namespace

CORVANTA_ENCODER_EXPORT void* CorvantaEncoderOpen(const wchar_t* options, uint32_t freq, uint32_t chans, int sixteenBit,
                                                  const CorvantaEncodeOutput* output, int* result) {
    long level = 0;
    if (!ParseOptions(options, &level)) {
        *result = kCorvantaEncodeBadOptions;
        return nullptr;
    }
    // FLAC streams carry one to eight channels.
    if (chans < 1 || chans > 8) {
        *result = kCorvantaEncodeBadFormat;
        return nullptr;
    }
    auto* e = new FlacEncoder;
    e->out = *output;
    e->chans = chans;
    e->bits = sixteenBit ? 16 : 24;
    e->flac = FLAC__stream_encoder_new();
    // All settings must be made before init_stream; no metadata callback is passed.
    bool ok = e->flac && FLAC__stream_encoder_set_channels(e->flac, chans) &&
              FLAC__stream_encoder_set_bits_per_sample(e->flac, static_cast<uint32_t>(e->bits)) &&
              FLAC__stream_encoder_set_sample_rate(e->flac, freq) &&
              FLAC__stream_encoder_set_compression_level(e->flac, static_cast<uint32_t>(level)) &&
              FLAC__stream_encoder_init_stream(e->flac, WriteBytes, SeekBytes, TellBytes, nullptr, e) ==
                  FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (!ok) {
        // On any failure the half-built encoder is freed here, so the caller gets null and has
        // nothing to close.
        if (e->flac) FLAC__stream_encoder_delete(e->flac);
        delete e;
        *result = kCorvantaEncodeBadFormat;
        return nullptr;
    }
    *result = kCorvantaEncodeOk;
    return e;
}

CORVANTA_ENCODER_EXPORT int CorvantaEncoderWrite(void* encoder, const float* samples, uint32_t frames) {
    auto* e = static_cast<FlacEncoder*>(encoder);
    // count is samples across all channels, while process_interleaved takes frames per channel:
    // 100 stereo frames are 200 ints.
    const size_t count = size_t(frames) * e->chans;
    e->ints.resize(count);
    for (size_t i = 0; i < count; ++i) e->ints[i] = ToInt(samples[i], e->bits);
    return FLAC__stream_encoder_process_interleaved(e->flac, e->ints.data(), frames) ? 1 : 0;
}

CORVANTA_ENCODER_EXPORT int CorvantaEncoderClose(void* encoder) {
    auto* e = static_cast<FlacEncoder*>(encoder);
    // finish flushes the last block and rewrites STREAMINFO through the seek callback; the encoder
    // is freed whatever finish returns.
    bool ok = FLAC__stream_encoder_finish(e->flac) != 0;
    FLAC__stream_encoder_delete(e->flac);
    delete e;
    return ok ? 1 : 0;
}
