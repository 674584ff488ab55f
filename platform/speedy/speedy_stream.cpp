// The Speedy stream over a Sonic stream. With the nonlinear speedup on,
// written audio is held until its block of about a second has been
// measured and planned; then it goes to Sonic segment by segment, each with
// its own speed.
#include "platform/speedy/speedy.h"
#include "platform/speedy/speedy_testing.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/speedy/sonic_core.h"
#include "platform/speedy/spectral_flux.h"
#include "platform/speedy/speed_plan.h"

namespace {

bool g_failNextStream = false;

// Interleaved samples taken from the front without moving the rest each
// time: the consumed part is dropped once it is the larger half.
struct SampleQueue {
    std::vector<float> data;
    size_t offset = 0;
    size_t size() const { return data.size() - offset; }
    const float* front() const { return data.data() + offset; }
    void append(const float* s, size_t n) { data.insert(data.end(), s, s + n); }
    void drop(size_t n) {
        offset += std::min(n, size());
        if (offset > data.size() / 2) {
            data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(offset));
            offset = 0;
        }
    }
    void clear() {
        data.clear();
        offset = 0;
    }
};

struct PlannedSegment {
    std::shared_ptr<SpeedPlanBlock> block;
    size_t index;
};

int PowerOfTwoAtMost(int n) {
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

}  // namespace

struct SpeedyStream {
    sonic_core::Stream* core = nullptr;
    int rate = 0;
    int channels = 0;
    float speed = 1.0f;
    float pitch = 1.0f;
    float strength = 0.0f;  // 0: the nonlinear speedup is off

    // The pitch change. Sonic 0.2 shifts pitch by resampling its output,
    // but on more than one channel it reads the wrong samples for it; so
    // Sonic only changes the speed (by speed / pitch) and the output is
    // resampled here by the pitch factor.
    bool resampling = false;
    AudioResampler resampler;
    std::vector<float> coreOutput;
    double expectedFrames = 0.0;  // resampled frames the input so far makes
    long long givenFrames = 0;    // resampled frames handed out
    bool flushed = false;
    bool tailPushed = false;

    // The nonlinear speedup's state, counted from when it was turned on.
    int hop = 0;            // frames per segment
    int blockSegments = 0;  // segments planned together (about a second)
    int lagSegments = 0;    // how far Sonic's processing trails what it was given
    std::unique_ptr<SpectralFlux> flux;
    SampleQueue held;  // input from segment nextWrite on, not yet given to Sonic
    SampleQueue mono;  // mono mix from frame monoStart on, for the measurement
    long long monoStart = 0;
    long long received = 0;  // frames written
    long long nextAnalyse = 0;
    std::vector<float> blockFlux;
    std::deque<PlannedSegment> planned;  // segments from plannedBase on
    long long plannedBase = 0;
    long long nextWrite = 0;
    float lastSpeed = 1.0f;
    // Sonic realises a speed that changes every few milliseconds only on
    // the whole: it takes each new speed at its next pitch period. So the
    // output it made is weighed against the output the plan asked for, both
    // over the last few seconds, and the speeds are corrected by the ratio.
    long long coreFramesOut = 0;  // frames read from Sonic
    double madeRecently = 0.0;
    double plannedRecently = 0.0;
    long long madeBefore = 0;

    bool nonlinear() const { return strength > 0.0f; }

    void StartNonlinear() {
        hop = PowerOfTwoAtMost(std::max(rate / 100, 16));
        blockSegments = std::max(1, (rate + hop / 2) / hop);
        // Sonic keeps about its held-back frames, less a typical pitch
        // period, unprocessed: what it processes while a segment is written
        // lies that far back, so it gets the speed planned for back there.
        const int lagFrames = std::max(0, sonic_core::HeldBackFrames(rate) - rate / 200);
        lagSegments = (lagFrames + hop / 2) / hop;
        flux = std::make_unique<SpectralFlux>(2 * hop);
        held.clear();
        mono.clear();
        // Segment k is measured over [k hop - hop/2, k hop + 3 hop/2): the
        // first window starts before the audio, in silence.
        monoStart = -hop / 2;
        std::vector<float> lead(hop / 2, 0.0f);
        mono.append(lead.data(), lead.size());
        received = nextAnalyse = nextWrite = plannedBase = 0;
        madeRecently = plannedRecently = 0.0;
        madeBefore = coreFramesOut + sonic_core::Available(core);
        blockFlux.clear();
        planned.clear();
    }

    void Receive(const float* samples, int frames) {
        held.append(samples, static_cast<size_t>(frames) * channels);
        const size_t at = mono.data.size();
        mono.data.resize(at + static_cast<size_t>(frames));
        float* out = mono.data.data() + at;
        if (channels == 2) {
            for (int i = 0; i < frames; ++i) out[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5f;
        } else {
            for (int i = 0; i < frames; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c) sum += samples[i * channels + c];
                out[i] = sum / static_cast<float>(channels);
            }
        }
        received += frames;
    }

    // Measures every segment whose window is complete (or, at the end, every
    // segment that has audio, its window made up with silence).
    void Analyse(bool atEnd) {
        for (;;) {
            const long long windowStart = nextAnalyse * hop - hop / 2;
            const long long windowEnd = windowStart + 2 * hop;
            if (nextAnalyse * hop >= received) break;
            if (windowEnd > received) {
                if (!atEnd) break;
                const long long have = monoStart + static_cast<long long>(mono.size());
                std::vector<float> silence(static_cast<size_t>(windowEnd - have), 0.0f);
                mono.append(silence.data(), silence.size());
            }
            const float change = flux->Next(mono.front() + (windowStart - monoStart));
            // The first frame has nothing to differ from: it takes the
            // second one's flux.
            if (nextAnalyse == 1) blockFlux.push_back(change);
            if (nextAnalyse >= 1) blockFlux.push_back(change);
            ++nextAnalyse;
            const long long keepFrom = nextAnalyse * hop - hop / 2;
            mono.drop(static_cast<size_t>(keepFrom - monoStart));
            monoStart = keepFrom;
            if (static_cast<int>(blockFlux.size()) >= blockSegments) Plan();
        }
        if (atEnd && nextAnalyse == 1 && blockFlux.empty() && planned.empty()) blockFlux.push_back(0.0f);
        if (atEnd && !blockFlux.empty()) Plan();
    }

    void Plan() {
        std::shared_ptr<SpeedPlanBlock> block = PlanSpeedBlock(blockFlux, strength);
        for (size_t i = 0; i < blockFlux.size(); ++i) planned.push_back({block, i});
        blockFlux.clear();
    }

    // Gives Sonic every planned segment, each at the speed of the segment
    // Sonic is processing meanwhile.
    bool WritePlanned() {
        while (nextWrite < plannedBase + static_cast<long long>(planned.size()) && held.size() > 0) {
            const long long at = std::max(plannedBase, nextWrite - lagSegments);
            PlannedSegment& p = planned[static_cast<size_t>(at - plannedBase)];
            lastSpeed = p.block->SpeedOf(p.index, speed);
            const double sonicSpeed = lastSpeed / pitch;  // Sonic's speed: the pitch is resampled here
            const long long made = coreFramesOut + sonic_core::Available(core);
            const double forget = 1.0 - static_cast<double>(hop) / (3.0 * rate);
            madeRecently = madeRecently * forget + static_cast<double>(made - madeBefore);
            madeBefore = made;
            double correction = 1.0;
            // What Sonic still holds back is output to come.
            const double owed = lagSegments * static_cast<double>(hop) / sonicSpeed;
            if (speed != 1.0f && plannedRecently > rate)
                correction = std::min(std::max((madeRecently + owed) / plannedRecently, 0.8), 1.25);
            sonic_core::SetSpeed(core, static_cast<float>(sonicSpeed * correction));
            plannedRecently = plannedRecently * forget + hop / sonicSpeed;
            const size_t frames = std::min(static_cast<size_t>(hop), held.size() / channels);
            if (!sonic_core::Write(core, held.front(), static_cast<int>(frames))) return false;
            held.drop(frames * channels);
            ++nextWrite;
            while (plannedBase < nextWrite - lagSegments) {
                planned.pop_front();
                ++plannedBase;
            }
        }
        return true;
    }

    // Moves what Sonic has ready into the interpolator.
    int PullCore() {
        coreOutput.resize(static_cast<size_t>(channels) * 4096);
        const int got = sonic_core::Read(core, coreOutput.data(), 4096);
        if (got > 0) coreFramesOut += got;
        if (got > 0) {
            resampler.Push(coreOutput.data(), static_cast<size_t>(got));
            expectedFrames += got / pitch;
        }
        return got;
    }

    int Read(float* out, int maxFrames) {
        if (!resampling) {
            const int got = sonic_core::Read(core, out, maxFrames);
            if (got > 0) coreFramesOut += got;
            return got;
        }
        if (flushed) {
            // Everything Sonic still has, then the silence the
            // interpolator's window needs past the last sample.
            while (PullCore() > 0) {
            }
            if (!tailPushed) resampler.PushSilence(2 * AudioResampler::kMaxHalf);
            tailPushed = true;
        }
        int produced = 0;
        for (;;) {
            int room = maxFrames - produced;
            if (flushed)
                room =
                    static_cast<int>(std::min<long long>(room, static_cast<long long>(expectedFrames) - givenFrames));
            if (room <= 0) break;
            const int n = static_cast<int>(resampler.Pull(out + static_cast<size_t>(produced) * channels, room, pitch));
            produced += n;
            givenFrames += n;
            if (n < room && (flushed || PullCore() <= 0)) break;
        }
        return produced;
    }

    void SetPitch(float p) {
        if (p != 1.0f && !resampling) {
            resampling = true;
            resampler.Reset(static_cast<unsigned>(channels), 0);
        }
        pitch = p;
        if (!nonlinear()) sonic_core::SetSpeed(core, speed / pitch);
    }

    // Everything held goes to Sonic as if the input ended here.
    bool DrainPlanner() {
        Analyse(true);
        bool ok = WritePlanned();
        StartNonlinear();
        return ok;
    }
};

void SpeedyFailNextStreamForTesting() { g_failNextStream = true; }

sonicStream sonicCreateStream(int sampleRate, int numChannels) {
    if (g_failNextStream) {
        g_failNextStream = false;
        return nullptr;
    }
    if (sampleRate < 1000 || sampleRate > 768000 || numChannels < 1 || numChannels > 32) return nullptr;
    SpeedyStream* s = new (std::nothrow) SpeedyStream;
    if (!s) return nullptr;
    s->core = sonic_core::Create(sampleRate, numChannels);
    if (!s->core) {
        delete s;
        return nullptr;
    }
    s->rate = sampleRate;
    s->channels = numChannels;
    return s;
}

void sonicDestroyStream(sonicStream stream) {
    if (!stream) return;
    sonic_core::Destroy(stream->core);
    delete stream;
}

void sonicEnableNonlinearSpeedup(sonicStream stream, float strength) {
    if (!stream) return;
    strength = std::min(std::max(strength, 0.0f), 2.0f);
    try {
        if (stream->nonlinear() && strength == 0.0f) {
            // What is held was planned nonlinearly; it goes out that way.
            stream->DrainPlanner();
            sonic_core::SetSpeed(stream->core, stream->speed / stream->pitch);
        } else if (!stream->nonlinear() && strength > 0.0f) {
            stream->StartNonlinear();
        }
    } catch (const std::bad_alloc&) {
    }
    stream->strength = strength;
}

void sonicSetSpeed(sonicStream stream, float speed) {
    if (!stream || !(speed > 0.0f)) return;
    stream->speed = speed;
    if (!stream->nonlinear()) sonic_core::SetSpeed(stream->core, speed / stream->pitch);
}

void sonicSetPitch(sonicStream stream, float pitch) {
    if (!stream || !(pitch > 0.0f)) return;
    try {
        stream->SetPitch(pitch);
    } catch (const std::bad_alloc&) {
    }
}

int sonicWriteFloatToStream(sonicStream stream, const float* samples, int numSamples) {
    if (!stream || numSamples < 0 || (numSamples > 0 && !samples)) return 0;
    if (!stream->nonlinear()) return sonic_core::Write(stream->core, samples, numSamples) ? 1 : 0;
    try {
        stream->Receive(samples, numSamples);
        stream->Analyse(false);
        return stream->WritePlanned() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int sonicReadFloatFromStream(sonicStream stream, float* samples, int maxSamples) {
    if (!stream || !samples || maxSamples <= 0) return 0;
    try {
        return stream->Read(samples, maxSamples);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int sonicFlushStream(sonicStream stream) {
    if (!stream) return 0;
    bool ok = true;
    if (stream->nonlinear()) {
        try {
            ok = stream->DrainPlanner();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    stream->flushed = true;
    return sonic_core::Flush(stream->core) && ok ? 1 : 0;
}
