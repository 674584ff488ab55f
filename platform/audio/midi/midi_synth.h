// What a MIDI sequencer drives: channel messages in, stereo float frames out.
#pragma once

#include <cstddef>
#include <cstdint>

class MidiSynth {
  public:
    virtual ~MidiSynth() = default;
    // A channel message (status 0x80-0xEF with its data bytes).
    virtual void Event(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // A system exclusive message's bytes after its 0xF0 (the resets).
    virtual void SysEx(const uint8_t* data, size_t size) {
        (void)data;
        (void)size;
    }
    // Interleaved stereo frames, added to nothing: out is overwritten.
    virtual void Render(float* out, uint32_t frames) = 0;
    // Silence, and every channel back to its power-on state.
    virtual void Reset() = 0;
};
