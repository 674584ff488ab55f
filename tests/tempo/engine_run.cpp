/*
 * Drives a tempo engine's stream procedure in a tight loop to collect everything it produces, and
 * builds engines to drive. BuildEngine makes a processor and its stream over a decoding source.
 * RunEngine picks the procedure through EngineStreamProc and calls it with that stream and
 * processor, dropping the trailing silence of the final fill. LeadingQuietFrames then measures the
 * start delay in the result.
 */
#include "tests/tempo/engine_run.h"

#include <algorithm>
#include <cmath>

#include "tempo/rubberband_processor.h"
#include "tempo/speedy_processor.h"

STREAMPROC* EngineStreamProc(int algorithm) {
    switch (algorithm) {
        case TempoAlgorithmRubberBandFaster:
        case TempoAlgorithmRubberBandFiner: return RubberBandProcessor::StreamProc;
        case TempoAlgorithmSpeedy: return SpeedyProcessor::StreamProc;
        // Any other algorithm number gives nullptr.
        default: return nullptr;
    }
}

EngineRun RunEngine(int algorithm, HSTREAM stream, TempoProcessor* processor, DWORD channels, size_t maxFrames,
                    size_t fillFrames) {
    EngineRun run;
    STREAMPROC* proc = EngineStreamProc(algorithm);
    std::vector<float> fill(fillFrames * channels);
    // The limit is checked only before each call, so the result can pass maxFrames by up to one
    // fill.
    while (run.samples.size() < maxFrames * channels) {
        DWORD r = proc(stream, fill.data(), static_cast<DWORD>(fill.size() * 4), processor);
        // The result is a byte count with the end flag OR'ed in; dividing by 4 turns bytes into
        // float samples.
        const size_t got = (r & ~BASS_STREAMPROC_END) / 4;
        if (r & BASS_STREAMPROC_END) {
            // The fill that ends the stream is silence after the last sample.
            size_t last = got;
            while (last > 0 && fill[last - 1] == 0.0f) --last;
            // Rounds the kept length up to whole frames: with 2 channels and 5 non-zero samples,
            // last becomes 6, so a frame whose second sample is exactly 0 is not cut.
            last += (channels - last % channels) % channels;
            run.samples.insert(run.samples.end(), fill.begin(), fill.begin() + static_cast<std::ptrdiff_t>(last));
            run.ended = true;
            break;
        }
        run.samples.insert(run.samples.end(), fill.begin(), fill.begin() + static_cast<std::ptrdiff_t>(got));
    }
    if (run.ended) {
        // An ended engine keeps saying so.
        DWORD again = proc(stream, fill.data(), static_cast<DWORD>(fill.size() * 4), processor);
        if (again & BASS_STREAMPROC_END) ++run.fillsAfterEnd;
    }
    return run;
}

size_t LeadingQuietFrames(const std::vector<float>& samples, DWORD channels) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.05f) return i / channels;
    return samples.size() / channels;
}

HSTREAM OpenDecodingSource(const std::wstring& path) {
    return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
}

BuiltEngine BuildEngine(int algorithm, HSTREAM source, float tempo, float pitch) {
    BuiltEngine e;
    e.processor = CreateTempoProcessor(algorithm);
    if (!e.processor) return e;
    // Tempo and pitch are set before Create, and Create gets the source's sample rate as a float.
    e.processor->SetTempo(tempo);
    e.processor->SetPitch(pitch);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(source, &info);
    e.stream = e.processor->Create(source, static_cast<float>(info.freq));
    return e;
}
