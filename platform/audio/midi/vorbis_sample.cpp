/*
 * Decodes one Ogg Vorbis stream held in memory into 16-bit frames of its first channel. The whole
 * input is handed to the Ogg sync layer at once. Pages are fed to one logical stream set up from
 * the first page's serial number. The first three packets are Vorbis headers, and the rest are
 * synthesized and drained as float samples. VorbisDecoder owns the library state, and its flags
 * tell the destructor which parts were initialized. Frames collect in a local vector and reach out
 * only when the whole decode succeeds.
 */
#include "platform/audio/midi/vorbis_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

namespace {

// The decoder's state, freed whatever way decoding ends.
struct VorbisDecoder {
    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    // Each flag is set only after its init call succeeds, so the destructor clears only state that
    // was set up.
    bool streamStarted = false, synthesisStarted = false;
    VorbisDecoder() {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisDecoder() {
        if (synthesisStarted) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        if (streamStarted) ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_sync_clear(&sync);
    }
};

}  // namespace

bool DecodeVorbisSample(const uint8_t* bytes, size_t size, size_t maxFrames, std::vector<int16_t>& out) {
    // The size cap keeps the long casts below in range.
    if (!bytes || size == 0 || size > (1u << 30)) return false;
    VorbisDecoder d;
    char* buffer = ogg_sync_buffer(&d.sync, long(size));
    if (!buffer) return false;
    std::memcpy(buffer, bytes, size);
    ogg_sync_wrote(&d.sync, long(size));

    std::vector<int16_t> decoded;
    int headers = 0;
    bool ended = false;
    ogg_int64_t lastGranule = -1;
    ogg_page page;
    while (!ended) {
        int got = ogg_sync_pageout(&d.sync, &page);
        if (got == 0) break;   // no more whole pages
        if (got < 0) return false;  // bytes that are not a page
        if (!d.streamStarted) {
            // The stream takes the first page's serial number; a page of another logical stream
            // makes ogg_stream_pagein fail, which fails the decode.
            if (ogg_stream_init(&d.stream, ogg_page_serialno(&page)) != 0) return false;
            d.streamStarted = true;
        }
        if (ogg_stream_pagein(&d.stream, &page) != 0) return false;
        if (ogg_page_eos(&page)) ended = true;
        // Pages with granule -1 (no packet ending on them) leave the last known position in place.
        if (ogg_page_granulepos(&page) >= 0) lastGranule = ogg_page_granulepos(&page);
        ogg_packet packet;
        int packetResult;
        while ((packetResult = ogg_stream_packetout(&d.stream, &packet)) != 0) {
            if (packetResult < 0) return false;
            // The first three packets must be the identification, comment and setup headers;
            // synthesis can be set up only after the third.
            if (headers < 3) {
                if (vorbis_synthesis_headerin(&d.info, &d.comment, &packet) != 0) return false;
                if (++headers == 3) {
                    if (vorbis_synthesis_init(&d.dsp, &d.info) != 0) return false;
                    vorbis_block_init(&d.dsp, &d.block);
                    d.synthesisStarted = true;
                }
                continue;
            }
            // A packet that does not synthesize is skipped, not treated as an error.
            if (vorbis_synthesis(&d.block, &packet) == 0) vorbis_synthesis_blockin(&d.dsp, &d.block);
            float** pcm;
            int frames;
            while ((frames = vorbis_synthesis_pcmout(&d.dsp, &pcm)) > 0) {
                // Checked before appending, so a stream running past maxFrames fails with out
                // still untouched.
                if (decoded.size() + size_t(frames) > maxFrames) return false;
                for (int i = 0; i < frames; ++i) {
                    // Only channel 0 is kept, clamped to [-1, 1] and scaled: 0.5 becomes
                    // lround(16383.5) = 16384.
                    float v = std::max(-1.0f, std::min(1.0f, pcm[0][i]));
                    decoded.push_back(int16_t(std::lround(v * 32767.0f)));
                }
                vorbis_synthesis_read(&d.dsp, frames);
            }
        }
    }
    // Without all three headers there was no Vorbis stream.
    if (headers < 3) return false;
    // The last page's granule position is the stream's true length.
    if (lastGranule >= 0 && uint64_t(lastGranule) < decoded.size()) decoded.resize(size_t(lastGranule));
    out.insert(out.end(), decoded.begin(), decoded.end());
    return true;
}
