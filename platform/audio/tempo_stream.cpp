// Tempo streams: BASS_FX_TempoCreate runs a decoding channel through the
// SoundTouch time-stretch. The stream has the source's rate and channel
// count; its tempo, pitch and playback rate change through attributes.
//
// The stream's timeline is its source's: the length is the source's, a
// position names the source frame that is heard (or delivered, for a
// decoding tempo stream), and a seek moves the source and clears what
// SoundTouch had buffered. Tags, bitrate and channel information are the
// source's too.
#include "platform/audio/internal.h"
#include "platform/audio/samples.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD kInputFrames = 2048;  // frames read from the source at a time
constexpr DWORD kMaxChannels = 16;    // what SoundTouch handles
constexpr DWORD kMaxRate = 192000;
constexpr size_t kMaxSegments = 256;  // speed changes remembered for positions
constexpr double kClickFadeSeconds = 0.005;

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The values the attributes set, held as the user gave them (clamped to
// what SoundTouch accepts). Every value from a settings file is made safe
// here: SoundTouch asserts or throws on some (a filter length that is not a
// multiple of 8, a sequence shorter than two overlaps).
struct TempoParams {
    float tempo = 0.0f;  // percent
    float pitch = 0.0f;  // semitones
    float freq = 0.0f;   // Hz, the source's rate unless changed
    bool aaFilter = true;
    int aaLength = 64;  // taps, a multiple of 8 in [8, 128]
    bool quick = false;
    int sequenceMs = 0;    // 0: chosen by SoundTouch from the tempo
    int seekWindowMs = 0;  // 0: likewise
    int overlapMs = 8;
    bool preventClick = false;
};

int RoundFilterLength(float v) {
    int n = static_cast<int>(std::lround(Clamp(v, 8.0f, 128.0f) / 8.0f)) * 8;
    return std::min(std::max(n, 8), 128);
}

// Where a stretch of output frames came from: from core frame `frame` on,
// each output frame moves `speed` frames along the source.
struct Segment {
    uint64_t frame;
    double source;
    double speed;
};

class TempoSource : public AudioSource {
  public:
    TempoSource(DWORD source, const BASS_CHANNELINFO& info, const AudioFormat& format, bool freeSource)
        : source_(source),
          sourceFrameBytes_(info.chans * ((info.flags & BASS_SAMPLE_FLOAT) ? 4 : 2)),
          sourceRate_(static_cast<double>(info.freq)),
          format_(format),
          wantFreeSource_(freeSource) {
        params_.freq = static_cast<float>(info.freq);
        applied_.freq = params_.freq;
        touch_.setSampleRate(info.freq);
        touch_.setChannels(info.chans);
        input_.resize(static_cast<size_t>(kInputFrames) * format_.chans);
        segments_.push_back({0, 0.0, 1.0});
    }

    ~TempoSource() override {
        if (freeSource_) BASS_StreamFree(source_);
    }

    // The stream exists: from now on freeing it frees the source. A stream
    // that could not be made leaves the source to its owner.
    void SetHandle(DWORD) override { freeSource_ = wantFreeSource_; }

    DWORD Read(void* buffer, DWORD bytes, bool* ended) override;
    bool Seek(QWORD bytePos) override;

    QWORD Length() override {
        QWORD length = BASS_ChannelGetLength(source_, BASS_POS_BYTE);
        if (length == static_cast<QWORD>(-1)) return length;
        return length / sourceFrameBytes_ * format_.FrameBytes();
    }

    uint64_t TimelineFrame(uint64_t streamFrame) override;

    float Bitrate() override {
        float kbps = 0.0f;
        return BASS_ChannelGetAttribute(source_, BASS_ATTRIB_BITRATE, &kbps) ? kbps : 0.0f;
    }

    const char* Tags(DWORD kind, DWORD* length) override {
        const char* block = BASS_ChannelGetTags(source_, kind);
        if (block && length) *length = AudioChannelGetTagsLength(source_, kind);
        return block;
    }

    bool SetAttribute(DWORD attrib, float value) override;
    bool GetAttribute(DWORD attrib, float* value) override;

  private:
    void ApplyParams();
    double Speed() const { return (1.0 + applied_.tempo / 100.0) * (applied_.freq / sourceRate_); }
    void StartSegment(uint64_t frame, double source, double speed);
    double SourceFrameAt(uint64_t frame) const;  // mapLock_ held
    void FadeIn(float* samples, size_t frames);

    const DWORD source_;
    const DWORD sourceFrameBytes_;
    const double sourceRate_;
    const AudioFormat format_;
    const bool wantFreeSource_;
    std::atomic<bool> freeSource_{false};

    // Set from any thread, taken over by Read.
    std::mutex paramLock_;
    TempoParams params_;
    bool paramsChanged_ = true;

    // Read and Seek only (the stream's callback lock serialises them).
    soundtouch::SoundTouch touch_;
    TempoParams applied_;
    bool firstApply_ = true;
    std::vector<float> input_;
    std::vector<float> output_;  // float output of a 16-bit stream
    bool sourceEnded_ = false;
    bool flushed_ = false;
    uint64_t frame_ = 0;  // the core's count of the next frame
    size_t fadeFrames_ = 0, fadeDone_ = 0;

    // The timeline, read from any thread.
    mutable std::mutex mapLock_;
    std::deque<Segment> segments_;
};

bool TempoSource::SetAttribute(DWORD attrib, float value) {
    std::lock_guard<std::mutex> lock(paramLock_);
    TempoParams& p = params_;
    switch (attrib) {
        case BASS_ATTRIB_TEMPO: p.tempo = Clamp(value, -95.0f, 5000.0f); break;
        case BASS_ATTRIB_TEMPO_PITCH: p.pitch = Clamp(value, -60.0f, 60.0f); break;
        case BASS_ATTRIB_TEMPO_FREQ: {
            float rate = static_cast<float>(sourceRate_);
            p.freq = value <= 0.0f ? rate : Clamp(value, rate * 0.05f, rate * 50.0f);
            break;
        }
        case BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER: p.aaFilter = value != 0.0f; break;
        case BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH: p.aaLength = RoundFilterLength(value); break;
        case BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO: p.quick = value != 0.0f; break;
        case BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS: p.sequenceMs = static_cast<int>(Clamp(value, 0.0f, 500.0f)); break;
        case BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS:
            p.seekWindowMs = static_cast<int>(Clamp(value, 0.0f, 200.0f));
            break;
        // SoundTouch keeps its old overlap for 0, so 0 asks for the shortest.
        case BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS: p.overlapMs = static_cast<int>(Clamp(value, 1.0f, 100.0f)); break;
        case BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK: p.preventClick = value != 0.0f; break;
        default: return false;
    }
    paramsChanged_ = true;
    return true;
}

bool TempoSource::GetAttribute(DWORD attrib, float* value) {
    std::lock_guard<std::mutex> lock(paramLock_);
    const TempoParams& p = params_;
    switch (attrib) {
        case BASS_ATTRIB_TEMPO: *value = p.tempo; break;
        case BASS_ATTRIB_TEMPO_PITCH: *value = p.pitch; break;
        case BASS_ATTRIB_TEMPO_FREQ: *value = p.freq; break;
        case BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER: *value = p.aaFilter ? 1.0f : 0.0f; break;
        case BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH: *value = static_cast<float>(p.aaLength); break;
        case BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO: *value = p.quick ? 1.0f : 0.0f; break;
        case BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS: *value = static_cast<float>(p.sequenceMs); break;
        case BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS: *value = static_cast<float>(p.seekWindowMs); break;
        case BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS: *value = static_cast<float>(p.overlapMs); break;
        case BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK: *value = p.preventClick ? 1.0f : 0.0f; break;
        default: return false;
    }
    return true;
}

// Hands the attribute values to SoundTouch, each only when it changed.
void TempoSource::ApplyParams() {
    TempoParams p;
    {
        std::lock_guard<std::mutex> lock(paramLock_);
        if (!paramsChanged_) return;
        paramsChanged_ = false;
        p = params_;
    }
    const bool all = firstApply_;
    TempoParams& a = applied_;
    double oldSpeed = Speed();
    if (all || p.aaFilter != a.aaFilter) touch_.setSetting(SETTING_USE_AA_FILTER, p.aaFilter ? 1 : 0);
    if (all || p.aaLength != a.aaLength) touch_.setSetting(SETTING_AA_FILTER_LENGTH, p.aaLength);
    if (all || p.quick != a.quick) touch_.setSetting(SETTING_USE_QUICKSEEK, p.quick ? 1 : 0);
    if (all || p.sequenceMs != a.sequenceMs) touch_.setSetting(SETTING_SEQUENCE_MS, p.sequenceMs);
    if (all || p.seekWindowMs != a.seekWindowMs) touch_.setSetting(SETTING_SEEKWINDOW_MS, p.seekWindowMs);
    if (all || p.overlapMs != a.overlapMs) touch_.setSetting(SETTING_OVERLAP_MS, p.overlapMs);
    if (all || p.tempo != a.tempo) touch_.setTempoChange(p.tempo);
    if (all || p.pitch != a.pitch) touch_.setPitchSemiTones(p.pitch);
    if (all || p.freq != a.freq) touch_.setRate(p.freq / sourceRate_);
    a = p;
    firstApply_ = false;
    double speed = Speed();
    if (speed != oldSpeed) {
        std::lock_guard<std::mutex> lock(mapLock_);
        StartSegment(frame_, SourceFrameAt(frame_), speed);
    }
}

void TempoSource::StartSegment(uint64_t frame, double source, double speed) {
    if (!segments_.empty() && segments_.back().frame == frame) segments_.pop_back();
    segments_.push_back({frame, source, speed});
    while (segments_.size() > kMaxSegments) segments_.pop_front();
}

double TempoSource::SourceFrameAt(uint64_t frame) const {
    // The newest segment that starts at or before the frame; a frame older
    // than every remembered segment is placed at the oldest one's start.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), frame,
                               [](uint64_t f, const Segment& s) { return f < s.frame; });
    if (it == segments_.begin()) return segments_.front().source;
    const Segment& s = *(it - 1);
    return s.source + static_cast<double>(frame - s.frame) * s.speed;
}

uint64_t TempoSource::TimelineFrame(uint64_t streamFrame) {
    double source;
    {
        std::lock_guard<std::mutex> lock(mapLock_);
        source = SourceFrameAt(streamFrame);
    }
    uint64_t frame = source > 0.0 ? static_cast<uint64_t>(source + 0.5) : 0;
    QWORD length = BASS_ChannelGetLength(source_, BASS_POS_BYTE);
    if (length != static_cast<QWORD>(-1)) frame = std::min<uint64_t>(frame, length / sourceFrameBytes_);
    return frame;
}

void TempoSource::FadeIn(float* samples, size_t frames) {
    const DWORD chans = format_.chans;
    for (size_t i = 0; i < frames && fadeDone_ < fadeFrames_; ++i, ++fadeDone_) {
        float gain = static_cast<float>(fadeDone_) / static_cast<float>(fadeFrames_);
        for (DWORD c = 0; c < chans; ++c) samples[i * chans + c] *= gain;
    }
}

DWORD TempoSource::Read(void* buffer, DWORD bytes, bool* ended) {
    const DWORD chans = format_.chans;
    const size_t wanted = bytes / format_.FrameBytes();
    float* out = static_cast<float*>(buffer);
    if (!format_.isFloat) {
        output_.resize(wanted * chans);
        out = output_.data();
    }
    size_t done = 0;
    try {
        ApplyParams();
        while (done < wanted) {
            done += touch_.receiveSamples(out + done * chans, static_cast<unsigned>(wanted - done));
            if (done >= wanted) break;
            if (flushed_) {
                if (touch_.numSamples() == 0) *ended = true;
                break;
            }
            if (sourceEnded_) {
                // Pushes the last samples out, as many as the stretch of
                // the whole input should give.
                touch_.flush();
                flushed_ = true;
                continue;
            }
            DWORD got = BASS_ChannelGetData(source_, input_.data(),
                                            static_cast<DWORD>(input_.size() * sizeof(float)) | BASS_DATA_FLOAT);
            if (got == static_cast<DWORD>(-1)) {
                // Ended, freed or failing: a failed read is the end.
                sourceEnded_ = true;
                continue;
            }
            if (got == 0) {
                // Nothing now: an internet source waiting for data stalls
                // the stream rather than ending it.
                if (BASS_ChannelIsActive(source_) == BASS_ACTIVE_STOPPED) {
                    sourceEnded_ = true;
                    continue;
                }
                break;
            }
            touch_.putSamples(input_.data(), got / (sizeof(float) * chans));
        }
    } catch (const std::exception&) {
        // SoundTouch refused a setting or ran out of memory: the stream ends
        // with what it has rather than taking the program down.
        *ended = true;
    }
    if (fadeDone_ < fadeFrames_) FadeIn(out, done);
    if (!format_.isFloat) AudioFloatToS16(out, static_cast<int16_t*>(buffer), done * chans);
    frame_ += done;
    return static_cast<DWORD>(done * format_.FrameBytes());
}

bool TempoSource::Seek(QWORD bytePos) {
    uint64_t frame = bytePos / format_.FrameBytes();
    if (!BASS_ChannelSetPosition(source_, frame * sourceFrameBytes_, BASS_POS_BYTE | BASS_POS_FLUSH)) return false;
    touch_.clear();
    sourceEnded_ = flushed_ = false;
    frame_ = frame;
    {
        std::lock_guard<std::mutex> lock(mapLock_);
        segments_.clear();
        segments_.push_back({frame, static_cast<double>(frame), Speed()});
    }
    // A jump in the middle of the sound clicks; a few milliseconds of fade
    // hide it when asked to.
    bool fade;
    {
        std::lock_guard<std::mutex> lock(paramLock_);
        fade = params_.preventClick;
    }
    fadeFrames_ = fade ? static_cast<size_t>(kClickFadeSeconds * format_.freq) : 0;
    fadeDone_ = 0;
    return true;
}

}  // namespace

HSTREAM BASS_FX_TempoCreate(DWORD channel, DWORD flags) {
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(channel, &info)) return 0;
    if (!(info.flags & BASS_STREAM_DECODE)) return AudioFail(BASS_ERROR_DECODE, 0u);
    if (info.chans < 1 || info.chans > kMaxChannels || info.freq < 1 || info.freq > kMaxRate)
        return AudioFail(BASS_ERROR_FORMAT, 0u);
    AudioFormat format;
    format.freq = info.freq;
    format.chans = info.chans;
    format.isFloat = (flags & BASS_SAMPLE_FLOAT) != 0;
    AudioStreamInfo streamInfo;
    streamInfo.ctype = info.ctype;
    streamInfo.origres = info.origres;
    streamInfo.plugin = info.plugin;
    if (info.filename) streamInfo.filename = info.filename;
    std::unique_ptr<TempoSource> source;
    try {
        source = std::make_unique<TempoSource>(channel, info, format, (flags & BASS_FX_FREESOURCE) != 0);
    } catch (const std::exception&) {
        return AudioFail(BASS_ERROR_MEM, 0u);
    }
    return AudioCreateStream(std::move(source), format, flags & BASS_STREAM_DECODE, streamInfo);
}
