// The volume keys and the mute key. The level is AppSettings::Volume; it is
// heard through the channel volume attribute with the legacy volume on,
// otherwise through the volume DSP, which reads the level and Muted for
// every buffer. GUI thread only.
#pragma once

// Holds level within 0 and the upper bound (4 with AllowAmplify, else 1),
// stores it, sets the attribute with the legacy volume, and speaks
// "Volume N%" when volume changes are spoken.
void SetVolume(float level);
// Stores the level as it is. The DSP procedures read it on the audio
// thread; one whole atomic 32-bit store keeps every read a value that was
// set. Every writer of AppSettings::Volume while a stream may play uses it.
void StoreVolume(float level);
// The Volume Up and Volume Down keys: one VolumeStep up or down.
void StepVolume(int direction);
// Flips Muted, sets the attribute with the legacy volume, and speaks
// "Muted" or "Unmuted" whatever the speech settings say.
void ToggleMute();
// Sets Muted as ToggleMute does, without a word; for changes the user did
// not make by key.
void SetMuted(bool muted);

// The attribute value for the legacy volume: 0 while muted, else the level
// squared (the library's logarithmic curve shapes it further).
float LegacyVolumeAttribute(float level, bool muted);
