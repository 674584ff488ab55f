// Plays a read MIDI file through a synthesizer: rendering in pieces split
// at the events' frames, so every event sounds at its exact frame, and
// seeking by replaying everything but notes up to the target.
#pragma once

#include "platform/audio/midi/midi_synth.h"
#include "platform/audio/midi_file.h"

class MidiSequencer {
  public:
    // file, synth and bytes (the file's, for its system exclusive messages;
    // null leaves them out) outlive the sequencer.
    MidiSequencer(const MidiFile& file, MidiSynth& synth, const uint8_t* bytes = nullptr, size_t size = 0)
        : file_(file), synth_(synth), bytes_(bytes), size_(size) {}

    // Up to frames interleaved stereo frames; fewer (0 at the end) once the
    // file's last event is reached.
    uint32_t Render(float* out, uint32_t frames);
    // Resets the synthesizer and replays controllers and programs up to
    // frame (clamped to the length), so playing on sounds the notes that start there.
    void Seek(uint64_t frame);
    uint64_t Position() const { return position_; }
    uint64_t Length() const { return file_.lengthFrames; }

  private:
    void Send(const MidiEvent& e);
    const MidiFile& file_;
    MidiSynth& synth_;
    const uint8_t* bytes_;
    size_t size_;
    uint64_t position_ = 0;
    size_t next_ = 0;  // the first event not yet sent
};
