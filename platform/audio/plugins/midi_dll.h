// What bassmidi.dll exports beside its format table: the SoundFont
// synthesizer behind a C interface. The audio library reads the MIDI file
// and feeds each stream's synthesizer its events; the DLL holds the fonts
// and renders.
#pragma once

#include <stdint.h>

extern "C" {

// A font from the file's bytes (copied); null when they are not a SoundFont
// the synthesizer plays, or (*outOfMemory then 1) do not fit in memory. A
// font lives while its handle or a synthesizer given it does. No call
// lets an exception out.
typedef void* (*CorvantaMidiFontLoadFn)(const void* data, uint64_t size, int* outOfMemory);
typedef void (*CorvantaMidiFontReleaseFn)(void* font);
// A synthesizer at rate Hz with at most voices voices; options of the
// flags below (none: linear interpolation, reverb and chorus).
enum { kCorvantaMidiSinc = 1, kCorvantaMidiNoEffects = 2 };
typedef void* (*CorvantaMidiSynthCreateFn)(uint32_t rate, int voices, int options);
// The fonts searched for a preset, first to last (the synthesizer keeps
// them); 0 when there was no memory for the list (the old one stays).
typedef int (*CorvantaMidiSynthSetFontsFn)(void* synth, void* const* fonts, uint32_t count);
// 1 when a note of bank (128: the drum kits) and program sounds with the
// synthesizer's fonts, directly or by its General MIDI fallback.
typedef int (*CorvantaMidiSynthHasPresetFn)(void* synth, int bank, int program);
// A channel message, 0x80-0xEF with its two data bytes.
typedef void (*CorvantaMidiSynthEventFn)(void* synth, uint8_t status, uint8_t data1, uint8_t data2);
// A system exclusive message's bytes after its 0xF0.
typedef void (*CorvantaMidiSynthSysExFn)(void* synth, const uint8_t* data, uint32_t size);
// frames interleaved stereo float frames.
typedef void (*CorvantaMidiSynthRenderFn)(void* synth, float* out, uint32_t frames);
// Silence and every channel back to its power-on state.
typedef void (*CorvantaMidiSynthResetFn)(void* synth);
typedef void (*CorvantaMidiSynthFreeFn)(void* synth);

}  // extern "C"

#define CORVANTA_MIDI_EXPORT extern "C" __declspec(dllexport)
