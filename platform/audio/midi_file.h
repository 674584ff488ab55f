// Reader of Standard MIDI Files (types 0, 1 and 2, also inside a RIFF
// "RMID" file; karaoke .kar files are type 1 files with lyrics) into one
// time-ordered list of events, each at its sample frame. Plain C++ over a
// byte range, free of the platform, so it can be tested and fuzzed alone.
//
// Every length, count and delta is checked against the bytes before it is
// used; a file that does not hold what it claims is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sixteen bytes an event, so the largest file's events fit in a few
// hundred megabytes: the frame is held in 40 bits.
struct MidiEvent {
    uint64_t Frame() const { return uint64_t(frameHigh) << 32 | frameLow; }
    void SetFrame(uint64_t frame) {
        frameLow = uint32_t(frame);
        frameHigh = uint8_t(frame >> 32);
    }

    uint32_t frameLow = 0;
    uint8_t frameHigh = 0;
    // 0x80-0xEF a channel message (data1, data2 as the message has them);
    // 0xF0 or 0xF7 system exclusive; 0xFF a meta event (data1 its type).
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    // System exclusive and meta payload: offset into the bytes given to
    // ReadMidiFile and its length (0xF0 messages without their 0xF0).
    uint32_t dataOffset = 0;
    uint32_t dataLength = 0;
};

struct MidiFile {
    int format = 0;  // 0, 1 or 2 (2: each track plays after the one before)
    int trackCount = 0;
    std::vector<MidiEvent> events;  // by frame; equal frames keep track and file order
    uint64_t lengthFrames = 0;      // the frame of the last event
};

// The largest MIDI file read (the biggest real ones are a few megabytes).
constexpr size_t kMaxMidiFileBytes = 64u << 20;
// The most events read; a file of more is refused (real ones hold at most
// a few hundred thousand).
constexpr size_t kMaxMidiEvents = size_t(16) << 20;
// Files lasting longer are taken as broken (a huge delta or tick count).
constexpr double kMaxMidiSeconds = 24.0 * 3600.0;

// True when the bytes start like a MIDI file: "MThd", or RIFF "RMID".
bool LooksLikeMidiFile(const uint8_t* data, size_t size);

// Reads the file's events with frames at rate (Hz). False, with out left
// empty, for anything that is not a complete, well-formed file: a chunk or
// track past the end, a variable length of five bytes, running status
// without a status before it, a message cut short, no tracks, more than
// kMaxMidiEvents events, a tick or frame past 2^40. Throws std::bad_alloc
// when the events do not fit in memory.
bool ReadMidiFile(const uint8_t* data, size_t size, uint32_t rate, MidiFile& out);

// A preset a note asks for: bank 128 is the drum kits.
struct MidiPresetUse {
    int bank = 0, program = 0;
    bool operator==(const MidiPresetUse& o) const { return bank == o.bank && program == o.program; }
};

// Each preset the file's notes may ask for, once, by the channels' bank
// selects (controllers 0 and 32) and program changes before them: the
// drum kits for channel 10 and bank 127, else either bank select.
std::vector<MidiPresetUse> PresetsOfNotes(const MidiFile& file);
