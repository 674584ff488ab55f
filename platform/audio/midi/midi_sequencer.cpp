/*
 * Drives a MidiSynth from a MidiFile's time-ordered events, with position_ as the current frame
 * and next_ as the first unsent event; Render and Seek both move these.
 */
#include "platform/audio/midi/midi_sequencer.h"

#include <algorithm>

void MidiSequencer::Send(const MidiEvent& e) {
    if (e.status >= 0x80 && e.status < 0xF0) {
        synth_.Event(e.status, e.data1, e.data2);
    } else if (e.status == 0xF0 && bytes_ && e.dataOffset <= size_ && e.dataLength <= size_ - e.dataOffset) {
        synth_.SysEx(bytes_ + e.dataOffset, e.dataLength);
    }
}

uint32_t MidiSequencer::Render(float* out, uint32_t frames) {
    uint32_t done = 0;
    while (done < frames && position_ < file_.lengthFrames) {
        while (next_ < file_.events.size() && file_.events[next_].Frame() <= position_) Send(file_.events[next_++]);
        // Pieces stop at the next event; e.g. at frame 100 with an event at 130 and 512 wanted, 30
        // frames render first.
        uint64_t until = std::min<uint64_t>(file_.lengthFrames, position_ + (frames - done));
        if (next_ < file_.events.size()) until = std::min(until, file_.events[next_].Frame());
        uint32_t piece = uint32_t(until - position_);
        synth_.Render(out + size_t(done) * 2, piece);
        done += piece;
        position_ = until;
    }
    return done;
}

void MidiSequencer::Seek(uint64_t frame) {
    frame = std::min(frame, file_.lengthFrames);
    synth_.Reset();
    next_ = 0;
    for (; next_ < file_.events.size() && file_.events[next_].Frame() < frame; ++next_) {
        const MidiEvent& e = file_.events[next_];
        uint8_t kind = e.status & 0xF0;
        // Notes are skipped so nothing stale sounds, but controllers and programs still reach the
        // synth.
        if (kind != 0x80 && kind != 0x90) Send(e);
    }
    position_ = frame;
}
