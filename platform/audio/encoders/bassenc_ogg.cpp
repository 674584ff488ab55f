// The OGG Vorbis encoder DLL over libvorbis and libogg: an average bitrate
// ("--bitrate N" or "-b N" kbps) or a quality ("-q Q", -1 to 10); by
// default quality 3.
#include "platform/audio/encoders/encoder_dll.h"
#include "platform/audio/encoders/options.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <ctime>

namespace {

// Holds the output callbacks and the channel count used to deinterleave, plus the libogg and
// libvorbis structures that Open initializes in order and Free clears. The ok flag is sticky:
// after one failed write, WritePage stops writing and every later call reports failure.
struct OggEncoder {
    CorvantaEncodeOutput out{};
    uint32_t chans = 0;
    ogg_stream_state stream{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool ok = true;
};

// A kbps of 0 selects quality mode, and quality defaults to 3. Exactly two words are accepted. A
// quality such as "-q -0.5" may be fractional and is divided by 10 at open to give libvorbis'
// scale.
bool ParseOptions(const wchar_t* text, long* kbps, double* quality) {
    std::vector<std::wstring> w = encoder_options::Words(text);
    *kbps = 0;
    *quality = 3.0;
    if (w.empty()) return true;
    if (w.size() != 2) return false;
    if (w[0] == L"--bitrate" || w[0] == L"-b") return encoder_options::Number(w[1], 1, 9999, kbps);
    if (w[0] == L"-q" || w[0] == L"--quality") return encoder_options::Decimal(w[1], -1.0, 10.0, quality);
    return false;
}

// The header is written before the body. The && stops at the first failure, so no later page is
// written once ok is false.
void WritePage(OggEncoder* e, const ogg_page& page) {
    e->ok = e->ok && e->out.write(e->out.context, page.header, static_cast<uint32_t>(page.header_len)) &&
            e->out.write(e->out.context, page.body, static_cast<uint32_t>(page.body_len));
}

// Moves what the analysis has ready into pages and out.
void Drain(OggEncoder* e, bool flushAll) {
    // blockout returns 1 while a block is ready. Each block is analysed and handed to the bitrate
    // manager, which gives back zero or more packets. pageout returns only full pages, so a partly
    // filled page waits for more audio or for the final flush.
    while (vorbis_analysis_blockout(&e->dsp, &e->block) == 1) {
        // The packet argument is null because packets come out through vorbis_bitrate_flushpacket.
        vorbis_analysis(&e->block, nullptr);
        vorbis_bitrate_addblock(&e->block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&e->dsp, &packet)) {
            ogg_stream_packetin(&e->stream, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&e->stream, &page)) WritePage(e, page);
        }
    }
    // Only Close passes true; ogg_stream_flush then forces out the last, partly filled page.
    if (flushAll) {
        ogg_page page;
        while (ogg_stream_flush(&e->stream, &page)) WritePage(e, page);
    }
}

// Frees an encoder whose analysis has been set up.
void Free(OggEncoder* e) {
    // Each structure is cleared, with info cleared last after the dsp and block that were set up
    // from it.
    ogg_stream_clear(&e->stream);
    vorbis_block_clear(&e->block);
    vorbis_dsp_clear(&e->dsp);
    vorbis_comment_clear(&e->comment);
    vorbis_info_clear(&e->info);
    delete e;
}

}  // namespace

CORVANTA_ENCODER_EXPORT void* CorvantaEncoderOpen(const wchar_t* options, uint32_t freq, uint32_t chans, int,
                                                  const CorvantaEncodeOutput* output, int* result) {
    long kbps = 0;
    double quality = 0;
    if (!ParseOptions(options, &kbps, &quality)) {
        *result = kCorvantaEncodeBadOptions;
        return nullptr;
    }
    // Up to 8 channels are accepted, against 2 for MP3.
    if (chans < 1 || chans > 8) {
        *result = kCorvantaEncodeBadFormat;
        return nullptr;
    }
    auto* e = new OggEncoder;
    e->out = *output;
    e->chans = chans;
    vorbis_info_init(&e->info);
    // libvorbis refuses a bitrate outside what its modes give at this rate
    // and channel count; that start fails rather than changing the rate.
    int setup =
        kbps ? vorbis_encode_init(&e->info, static_cast<long>(chans), static_cast<long>(freq), -1, kbps * 1000, -1)
             : vorbis_encode_init_vbr(&e->info, static_cast<long>(chans), static_cast<long>(freq),
                                      static_cast<float>(quality / 10.0));
    // Only info has been initialized at this point, so only it is cleared. A refused bitrate is
    // reported as bad options; a refused quality setup means the rate or channel count cannot be
    // encoded, so it is reported as bad format.
    if (setup != 0) {
        vorbis_info_clear(&e->info);
        delete e;
        *result = kbps ? kCorvantaEncodeBadOptions : kCorvantaEncodeBadFormat;
        return nullptr;
    }
    vorbis_comment_init(&e->comment);
    vorbis_analysis_init(&e->dsp, &e->info);
    vorbis_block_init(&e->dsp, &e->block);
    // The Ogg stream serial number is drawn from rand, seeded with the current time.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ogg_stream_init(&e->stream, std::rand());
    // The identification, comment and codebook header packets must enter the stream before any
    // audio. The flush below puts them on their own pages, so audio starts on a fresh page.
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&e->dsp, &e->comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&e->stream, &id);
    ogg_stream_packetin(&e->stream, &comments);
    ogg_stream_packetin(&e->stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&e->stream, &page)) WritePage(e, page);
    // A failed header write undoes the whole setup through Free, because the analysis structures
    // are already initialized.
    if (!e->ok) {
        Free(e);
        *result = kCorvantaEncodeFailed;
        return nullptr;
    }
    *result = kCorvantaEncodeOk;
    return e;
}

CORVANTA_ENCODER_EXPORT int CorvantaEncoderWrite(void* encoder, const float* samples, uint32_t frames) {
    auto* e = static_cast<OggEncoder*>(encoder);
    // Zero frames return early without touching the analysis, because vorbis_analysis_wrote with 0
    // would mark the end of the stream.
    if (!frames) return e->ok ? 1 : 0;
    // The analysis buffer has one plane per channel, and the loop deinterleaves into it. For
    // stereo, frame f comes from samples[2f] and samples[2f+1].
    float** planes = vorbis_analysis_buffer(&e->dsp, static_cast<int>(frames));
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < e->chans; ++c) planes[c][f] = samples[size_t(f) * e->chans + c];
    vorbis_analysis_wrote(&e->dsp, static_cast<int>(frames));
    Drain(e, false);
    return e->ok ? 1 : 0;
}

CORVANTA_ENCODER_EXPORT int CorvantaEncoderClose(void* encoder) {
    auto* e = static_cast<OggEncoder*>(encoder);
    vorbis_analysis_wrote(&e->dsp, 0);  // end of stream
    // Passing true writes the pages still held, including the final one marked end of stream.
    Drain(e, true);
    // ok is copied first because Free deletes e.
    bool ok = e->ok;
    Free(e);
    return ok ? 1 : 0;
}
