// The mixer: takes each playing channel's buffered frames, converts them to
// the device rate at the channel's BASS_ATTRIB_FREQ, applies its volume and
// adds them into the device block. It also notes which device frames carry
// which stream frames (the heard position) and when a channel's last frame
// has been heard (its end sync).
#include "platform/audio/channel.h"

#include <algorithm>
#include <cmath>

namespace {

// Adds frames of chans channels into the stereo block with a gain ramp.
void AddToStereo(float* out, const float* in, size_t frames, unsigned chans, float g0, float g1) {
    float step = frames ? (g1 - g0) / static_cast<float>(frames) : 0.0f;
    float g = g0;
    for (size_t i = 0; i < frames; ++i, g += step) {
        const float* f = in + i * chans;
        float l, r;
        if (chans == 1) {
            l = r = f[0];
        } else {
            l = f[0];
            r = f[1];
            // Further channels fold in: even ones left, odd ones right.
            for (unsigned c = 2; c < chans; ++c) (c % 2 ? r : l) += 0.7071f * f[c];
        }
        out[2 * i] += g * l;
        out[2 * i + 1] += g * r;
    }
}

// Moves up to count frames from the ring into the resampler.
size_t FeedFromRing(AudioChannel& ch, size_t count) {
    size_t cap = ch.ring.size() / ch.format.chans;
    size_t take = std::min(count, ch.ringFrames);
    size_t done = 0;
    while (done < take) {
        size_t run = std::min(take - done, cap - ch.ringRead);
        ch.resampler.Push(&ch.ring[ch.ringRead * ch.format.chans], run);
        ch.ringRead = (ch.ringRead + run) % cap;
        done += run;
    }
    ch.ringFrames -= take;
    ch.ringStartFrame += take;
    return take;
}

}  // namespace

size_t AudioChannel::RingCapacity() const {
    DWORD ms = std::max<DWORD>(g_AudioConfig.bufferMs, 2 * g_AudioConfig.updatePeriodMs + 100);
    return static_cast<size_t>(static_cast<uint64_t>(format.freq) * ms / 1000) + 1;
}

void AudioDiscardBuffered(AudioChannel& ch, uint64_t frame) {
    ch.ringRead = 0;
    ch.ringFrames = 0;
    ch.ringStartFrame = frame;
    ch.resampler.Reset(ch.format.chans, frame);
    ch.marks.clear();
    ch.endMixed = false;
    ch.endDeviceFrame = 0;
    ch.startedOutput = false;
}

double AudioHeardFrame(const AudioChannel& ch, uint64_t played) {
    double heard = ch.resampler.Position();
    for (const AudioPositionMark& m : ch.marks) {
        if (played < m.device0) {
            heard = m.stream0;
            break;
        }
        if (played < m.device1) {
            double t = static_cast<double>(played - m.device0) / static_cast<double>(m.device1 - m.device0);
            heard = m.stream0 + t * (m.stream1 - m.stream0);
            break;
        }
        heard = m.stream1;
    }
    double last = static_cast<double>(ch.decodeFrame);
    return std::max(0.0, std::min(heard, last));
}

bool AudioMixBlock(float* out, DWORD frames, uint64_t deviceFrame, uint64_t played) {
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::vector<std::shared_ptr<AudioChannel>> channels = AudioPlayedChannels();
    thread_local std::vector<float> made;
    const double deviceFreq = AudioOutputFreq();
    bool wake = false;
    bool playing = false;
    for (const std::shared_ptr<AudioChannel>& chp : channels) {
        AudioChannel& ch = *chp;
        std::lock_guard<std::mutex> guard(ch.lock);
        if (ch.freed) continue;
        if (ch.state == AudioPlayState::Playing) playing = true;
        while (ch.marks.size() > 1 && ch.marks.front().device1 <= played) ch.marks.pop_front();
        if (ch.endMixed) {
            if (ch.state == AudioPlayState::Playing && played >= ch.endDeviceFrame) {
                ch.state = AudioPlayState::Stopped;
                if (!ch.ended) {
                    ch.ended = true;
                    AudioQueueSync(ch.handle, BASS_SYNC_END, 0);
                }
            }
            continue;
        }
        if (ch.state != AudioPlayState::Playing) continue;

        const unsigned chans = ch.format.chans;
        double rate = ch.attribFreq > 0.0f ? ch.attribFreq : static_cast<double>(ch.format.freq);
        double step = rate / deviceFreq;
        size_t need = ch.resampler.InputNeeded(frames, step);
        size_t fed = FeedFromRing(ch, need);
        bool atEnd = ch.sourceEnded && ch.ringFrames == 0;
        if (fed < need && atEnd) ch.resampler.PushSilence(need - fed);  // lets the last frames out

        double pos0 = ch.resampler.Position();
        made.resize(static_cast<size_t>(frames) * chans);
        size_t n = ch.resampler.Pull(made.data(), frames, step);
        if (atEnd) {
            // Stop at the stream's last frame: output frames past it are silence.
            double endFrame = static_cast<double>(ch.ringStartFrame);
            double left = (endFrame - pos0) / step;
            size_t allowed = left <= 0.0 ? 0 : static_cast<size_t>(std::ceil(left - 1e-9));
            if (n >= allowed) {
                n = allowed;
                ch.endMixed = true;
                ch.endDeviceFrame = deviceFrame + n;
            }
        } else if (n < frames) {
            wake = true;  // ran dry: ask for data now
        }

        float target = AudioVolumeGain(ch.attribVol);
        if (ch.currentGain < 0.0f) ch.currentGain = target;
        AddToStereo(out, made.data(), n, chans, ch.currentGain, target);
        ch.currentGain = target;
        if (n) {
            ch.marks.push_back({deviceFrame, deviceFrame + n, pos0, pos0 + static_cast<double>(n) * step});
            ch.startedOutput = true;
        }
        if (!ch.sourceEnded && ch.ringFrames * 2 < (ch.ring.size() / chans) * std::max(ch.attribBuffer, 0.1f))
            wake = true;
    }
    if (wake) AudioUpdateWake();
    return playing;
}
