// BASS_SetConfig / BASS_SetConfigPtr / BASS_GetConfig. The values live for
// the whole process, across BASS_Free and BASS_Init.
#include "platform/audio/channel.h"

#include <algorithm>
#include <cmath>

// Allocated once and never destroyed, so the values remain readable by code that runs during
// static destruction.
AudioConfig& g_AudioConfig = *new AudioConfig;

namespace {
DWORD Clamp(DWORD v, DWORD lo, DWORD hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    switch (option) {
        // Out-of-range values are clamped rather than rejected: 2 becomes 10 and 9000 becomes
        // 5000.
        case BASS_CONFIG_BUFFER: g_AudioConfig.bufferMs = Clamp(value, 10, 5000); break;
        case BASS_CONFIG_UPDATEPERIOD: g_AudioConfig.updatePeriodMs = Clamp(value, 5, 500); break;
        // Any nonzero value is stored as 1.
        case BASS_CONFIG_CURVE_VOL: g_AudioConfig.curveVol = value ? 1 : 0; break;
        case BASS_CONFIG_NET_TIMEOUT: g_AudioConfig.netTimeoutMs = value; break;
        // Clamped to between 1 second and 5 minutes.
        case BASS_CONFIG_NET_BUFFER: g_AudioConfig.netBufferMs = Clamp(value, 1000, 5 * 60 * 1000); break;
        case BASS_CONFIG_NET_PREBUF: g_AudioConfig.netPrebuf = Clamp(value, 0, 100); break;
        case BASS_CONFIG_MIDI_VOICES: g_AudioConfig.midiVoices = Clamp(value, 1, 1000); break;
        case BASS_CONFIG_DSD_FREQ:
            // Only these three rates are accepted; any other value fails and leaves the stored
            // rate unchanged.
            if (value != 88200 && value != 176400 && value != 352800) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
            g_AudioConfig.dsdFreq = value;
            break;
        default: return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
    }
    AudioSetError(BASS_OK);
    return TRUE;
}

DWORD BASS_GetConfig(DWORD option) {
    DWORD v;
    switch (option) {
        case BASS_CONFIG_BUFFER: v = g_AudioConfig.bufferMs; break;
        case BASS_CONFIG_UPDATEPERIOD: v = g_AudioConfig.updatePeriodMs; break;
        case BASS_CONFIG_CURVE_VOL: v = g_AudioConfig.curveVol; break;
        case BASS_CONFIG_NET_TIMEOUT: v = g_AudioConfig.netTimeoutMs; break;
        case BASS_CONFIG_NET_BUFFER: v = g_AudioConfig.netBufferMs; break;
        case BASS_CONFIG_NET_PREBUF: v = g_AudioConfig.netPrebuf; break;
        case BASS_CONFIG_MIDI_VOICES: v = g_AudioConfig.midiVoices; break;
        case BASS_CONFIG_DSD_FREQ: v = g_AudioConfig.dsdFreq; break;
        // An unknown option returns -1 with BASS_ERROR_ILLTYPE.
        default: return AudioFail(BASS_ERROR_ILLTYPE, static_cast<DWORD>(-1));
    }
    AudioSetError(BASS_OK);
    return v;
}

BOOL BASS_SetConfigPtr(DWORD option, const void* value) {
    if (option != BASS_CONFIG_NET_AGENT) return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
    std::lock_guard<std::mutex> guard(g_AudioConfig.agentLock);
    // A null pointer stores an empty agent.
    g_AudioConfig.netAgent = value ? static_cast<const char*>(value) : "";
    AudioSetError(BASS_OK);
    return TRUE;
}

// The logarithmic curve spans 40 dB: 1 is full level, 0.5 is -20 dB, and
// 0 is silence.
float AudioVolumeGain(float volume) {
    if (volume <= 0.0f) return 0.0f;
    // In linear mode the volume is the gain.
    if (!g_AudioConfig.curveVol) return volume;
    // Values at or above 1 pass through unchanged, so any boost above full level is linear.
    if (volume >= 1.0f) return volume;
    // For example, 0.5 gives 10^(2 × -0.5) = 0.1 in amplitude, which is -20 dB.
    return static_cast<float>(std::pow(10.0, 2.0 * (volume - 1.0)));
}
