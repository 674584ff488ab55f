// The program's own DSP procedures, as the effect chain sets them on the
// playback stream. Each is a thin adapter: it reads its settings for every
// buffer, checks the channel's format and hands the buffer to its core.
// They run on the audio library's update thread, take no lock and never
// allocate; a buffer they cannot work on passes unchanged.
#pragma once

#include "platform/audio/audio_library.h"

// Stereo width (Stereo Width, percent); stereo channels only.
void CALLBACK StereoWidthDspProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
// Centre cancel (Center Cancel, percent); stereo channels only. Works on the
// canceller the chain made before setting it; without one, passes through.
void CALLBACK CenterCancelDspProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
// Convolution reverb (Conv Mix, Conv Gain); stereo channels only.
void CALLBACK ConvolutionDspProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
// The software volume (AppSettings::Volume, Muted), every channel count;
// does nothing with the legacy volume on.
void CALLBACK VolumeDspProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
