/*
 * Adapters that the audio library calls once per buffer, where length is in bytes. Each checks the
 * channel's format, reads its current parameter values, and hands the samples to its effect core
 * in place. The stereo-width, centre-cancel and convolution procedures return early on any channel
 * that is not stereo. A 16-bit buffer goes to the convolution reverb through a float scratch, and
 * the volume procedure works on any channel count.
 */
#include "effects/dsp_procs.h"

#include <algorithm>
#include <cstdint>

#include "effects/center_canceller.h"
#include "effects/convolution_reverb.h"
#include "effects/effects.h"
#include "effects/stereo_volume.h"
#include "playback/playback_state.h"
#include "settings/settings.h"

namespace {

// Frames converted per piece when a 16-bit buffer goes through a float core.
const size_t kScratchFrames = 512;

// A value the GUI thread writes whole while this thread reads it.
template <class T>
T LoadRelaxed(const T& value) {
    // Reads the whole value in one atomic load, so a concurrent write from the GUI thread is never
    // seen half done.
    T out;
    __atomic_load(&value, &out, __ATOMIC_RELAXED);
    return out;
}

// False when the query fails or the channel count is not 2; isFloat is set only on success.
bool StereoInfo(DWORD channel, bool& isFloat) {
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(channel, &info) || info.chans != 2) return false;
    isFloat = (info.flags & BASS_SAMPLE_FLOAT) != 0;
    return true;
}

}  // namespace

void CALLBACK StereoWidthDspProc(HDSP, DWORD channel, void* buffer, DWORD length, void*) {
    bool isFloat = false;
    if (!StereoInfo(channel, isFloat)) return;
    const float width = GetParameterValue(ParamStereoWidth) / 100.0f;
    // A stereo float frame is 8 bytes and a 16-bit one is 4, so 4096 bytes give 512 or 1024
    // frames.
    if (isFloat) ApplyStereoWidth(static_cast<float*>(buffer), length / 8, width);
    else ApplyStereoWidth16(static_cast<int16_t*>(buffer), length / 4, width);
}

void CALLBACK CenterCancelDspProc(HDSP, DWORD channel, void* buffer, DWORD length, void*) {
    bool isFloat = false;
    if (!StereoInfo(channel, isFloat)) return;
    CenterCanceller* canceller = GetCenterCanceller();
    if (!canceller || !canceller->ready) return;
    canceller->amount = GetParameterValue(ParamCenterCancel) / 100.0f;
    int produced = 0;
    if (isFloat) {
        float* frames = static_cast<float*>(buffer);
        canceller->ProcessFloat(frames, static_cast<int>(length / 8), frames, produced);
    } else {
        int16_t* frames = static_cast<int16_t*>(buffer);
        canceller->Process16(frames, static_cast<int>(length / 4), frames, produced);
    }
}

void CALLBACK ConvolutionDspProc(HDSP, DWORD channel, void* buffer, DWORD length, void*) {
    bool isFloat = false;
    if (!StereoInfo(channel, isFloat)) return;
    ConvolutionReverb* reverb = GetConvolutionReverb();
    // Copied before every buffer, so a change takes effect from the next buffer.
    reverb->mix = GetParameterValue(ParamConvMix);
    reverb->gainDb = GetParameterValue(ParamConvGain);
    if (isFloat) {
        reverb->PrepareAndProcess(static_cast<float*>(buffer), length / 8);
        return;
    }
    // 16-bit: through a fixed scratch, piece by piece; the conversion is
    // applied even when the reverb passes the sound through.
    int16_t* samples = static_cast<int16_t*>(buffer);
    const size_t frames = length / 4;
    // Lives on the stack (1024 floats) so this thread never allocates; 1500 frames run as pieces
    // of 512, 512 and 476.
    float scratch[2 * kScratchFrames];
    for (size_t done = 0; done < frames;) {
        const size_t piece = std::min(kScratchFrames, frames - done);
        for (size_t i = 0; i < 2 * piece; ++i) scratch[i] = Sample16ToFloat(samples[2 * done + i]);
        reverb->PrepareAndProcess(scratch, piece);
        for (size_t i = 0; i < 2 * piece; ++i) samples[2 * done + i] = FloatToSample16(scratch[i]);
        done += piece;
    }
}

void CALLBACK VolumeDspProc(HDSP, DWORD channel, void* buffer, DWORD length, void*) {
    float gain = 1.0f;
    if (!VolumeDspGain(LoadRelaxed(g_Settings.Volume), g_Playback.Muted, LoadRelaxed(g_Settings.LegacyVolume), gain))
        return;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(channel, &info)) return;
    // Counts samples, not frames (4 or 2 bytes each), so every channel is scaled.
    if (info.flags & BASS_SAMPLE_FLOAT) ApplyGain(static_cast<float*>(buffer), length / 4, gain);
    else ApplyGain16(static_cast<int16_t*>(buffer), length / 2, gain);
}
