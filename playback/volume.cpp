/*
 * Level and mute changes take the same path: the value is stored, then ApplyLegacyVolume pushes it
 * to the playback stream's attribute, but only when the legacy volume is on and a stream is open,
 * and RefreshStatus runs last so the status shows the stored value.
 */
#include "playback/volume.h"

#include <cstdio>

#include "core/speech.h"
#include "playback/playback_state.h"
#include "settings/setting_text.h"
#include "settings/settings.h"

namespace {

void ApplyLegacyVolume() {
    if (g_Settings.LegacyVolume && g_Playback.PlaybackStream)
        BASS_ChannelSetAttribute(g_Playback.PlaybackStream, BASS_ATTRIB_VOL,
                                 LegacyVolumeAttribute(g_Settings.Volume, g_Playback.Muted));
}

}  // namespace

void StoreVolume(float level) { __atomic_store(&g_Settings.Volume, &level, __ATOMIC_RELAXED); }

// Squaring keeps the attribute small at low levels: a level of 0.5 gives 0.25, and 2 with
// amplification gives 4.
float LegacyVolumeAttribute(float level, bool muted) { return muted ? 0.0f : level * level; }

void SetVolume(float level) {
    const float bound = g_Settings.AllowAmplify ? 4.0f : 1.0f;
    if (!(level >= 0.0f)) level = 0.0f;  // a negative level, or one that is not a number
    if (level > bound) level = bound;
    StoreVolume(level);
    ApplyLegacyVolume();
    if (g_Settings.SpeakVolume) {
        char text[32];
        std::snprintf(text, sizeof text, "Volume %d%%", PercentOf(level));
        SpeakText(text);
    }
    RefreshStatus();
}

void StepVolume(int direction) { SetVolume(g_Settings.Volume + static_cast<float>(direction) * g_Settings.VolumeStep); }

void SetMuted(bool muted) {
    g_Playback.Muted = muted;
    ApplyLegacyVolume();
    RefreshStatus();
}

void ToggleMute() {
    SetMuted(!g_Playback.Muted);
    SpeakText(g_Playback.Muted ? "Muted" : "Unmuted");
}
