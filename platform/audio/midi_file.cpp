/*
 * Parses a Standard MIDI File, bare or inside a RIFF RMID file, into MidiFile. FindSmf locates the
 * MThd data, and ReadMidiFile reads the header and each MTrk through ReadTrack, which stores ticks
 * in each event's frame field. After the tracks are merged by tick, one pass over the events in
 * time order follows the tempo changes and rewrites each tick as a frame at the given rate. Every
 * failure once events exist goes through Refuse, so out is left empty. PresetsOfNotes replays bank
 * selects and program changes to list the presets notes can ask for.
 */
#include "platform/audio/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// SMF fields are big-endian; Le32 is only for the RIFF sizes around an RMID file.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The SMF data inside an RMID file's "data" chunk, or the bytes themselves.
bool FindSmf(const uint8_t* data, size_t size, size_t& begin, size_t& end) {
    if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) {
        begin = 0;
        end = size;
        return true;
    }
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "RMID", 4) != 0) return false;
    // The RIFF size field gives its end, which must lie within the bytes.
    uint64_t riffEnd = 8 + uint64_t(Le32(data + 4));
    if (riffEnd > size) return false;
    for (uint64_t pos = 12; pos + 8 <= riffEnd;) {
        uint64_t length = Le32(data + pos + 4);
        if (pos + 8 + length > riffEnd) return false;
        if (std::memcmp(data + pos, "data", 4) == 0) {
            begin = size_t(pos + 8);
            end = size_t(pos + 8 + length);
            // The first "data" chunk decides: without MThd at its start the file is refused
            // without looking further.
            return end - begin >= 4 && std::memcmp(data + begin, "MThd", 4) == 0;
        }
        // Chunk data is padded to an even length.
        pos += 8 + length + (length & 1);
    }
    return false;
}

// A variable-length quantity of at most four bytes.
bool ReadVarLen(const uint8_t* data, size_t& pos, size_t end, uint32_t& value) {
    // Seven bits a byte with the high bit set on all but the last: 0x81 0x00 is 128. Four bytes
    // give at most 28 bits, and a fourth byte still flagging more fails.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end) return false;
        uint8_t b = data[pos++];
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The largest value of an event's 40-bit frame field, which holds its tick
// while the tracks are read.
constexpr uint64_t kMaxFrameField = (uint64_t(1) << 40) - 1;

// Appends one track's events to out with absolute ticks counted from startTick, and sets lastTick
// to the tick where the track stops.
bool ReadTrack(const uint8_t* data, size_t pos, size_t end, uint64_t startTick, std::vector<MidiEvent>& out,
               uint64_t& lastTick) {
    uint8_t running = 0;  // running status holds within one track only
    uint64_t tick = startTick;
    while (pos < end) {
        uint32_t delta;
        // A delta must be followed by at least one byte of event.
        if (!ReadVarLen(data, pos, end, delta) || pos >= end) return false;
        tick += delta;
        // Checked at every event, so ticks stay within the 40 bits SetFrame keeps and the event
        // count stays capped.
        if (tick > kMaxFrameField || out.size() >= kMaxMidiEvents) return false;
        MidiEvent e;
        e.SetFrame(tick);
        uint8_t b = data[pos];
        // Meta and system exclusive events are not copied: the payload after the length is
        // referenced by offset into the input bytes.
        if (b == 0xFF || b == 0xF0 || b == 0xF7) {
            ++pos;
            e.status = b;
            if (b == 0xFF) {
                if (pos >= end) return false;
                e.data1 = data[pos++];
            }
            uint32_t length;
            if (!ReadVarLen(data, pos, end, length) || length > end - pos) return false;
            // The offset fits 32 bits because ReadMidiFile takes at most kMaxMidiFileBytes.
            e.dataOffset = uint32_t(pos);
            e.dataLength = length;
            pos += length;
            out.push_back(e);
            // Bytes after the end-of-track event are ignored, and lastTick is that event's tick.
            if (b == 0xFF && e.data1 == 0x2F) break;  // end of track
            continue;
        }
        if (b > 0xF0) return false;  // real-time and common messages have no place in a file
        // A status byte is kept as running status; a data byte first reuses the last one, and
        // fails when none came before it in this track.
        if (b & 0x80) {
            running = b;
            ++pos;
        } else if (running == 0) {
            return false;
        }
        e.status = running;
        uint8_t kind = running & 0xF0;
        // Program change and channel pressure carry one data byte; the other channel messages
        // carry two.
        size_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (end - pos < dataBytes) return false;
        e.data1 = data[pos];
        e.data2 = dataBytes == 2 ? data[pos + 1] : 0;
        // Data bytes must have the high bit clear; PresetsOfNotes relies on this to index its
        // 128-entry tables.
        if ((e.data1 | e.data2) & 0x80) return false;
        pos += dataBytes;
        out.push_back(e);
    }
    lastTick = tick;
    return true;
}

// Clears the events already read, so a refused file leaves out empty.
bool Refuse(MidiFile& out) {
    out = MidiFile();
    return false;
}

}  // namespace

bool LooksLikeMidiFile(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) return true;
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0;
}

bool ReadMidiFile(const uint8_t* data, size_t size, uint32_t rate, MidiFile& out) {
    out = MidiFile();
    size_t begin = 0, end = 0;
    // A rate of 0 is refused because every frame is computed from it.
    if (!data || size > kMaxMidiFileBytes || rate == 0 || !FindSmf(data, size, begin, end)) return false;
    if (end - begin < 8) return false;
    uint32_t headerLength = Be32(data + begin + 4);
    // The header needs at least its 6 bytes of format, tracks and division; extra header bytes are
    // skipped.
    if (headerLength < 6 || headerLength > end - begin - 8) return false;
    const uint8_t* header = data + begin + 8;
    int format = Be16(header);
    int tracks = Be16(header + 2);
    uint16_t division = Be16(header + 4);
    if (format > 2 || tracks == 0) return false;

    // Seconds per tick: fixed for SMPTE division, else from the tempo.
    double smpteSecondsPerTick = 0;
    int ticksPerQuarter = 0;
    if (division & 0x8000) {
        // SMPTE division: the high byte is the negated frame rate as a signed byte, the low byte
        // ticks per frame. 0xE728 gives -(-25) = 25 fps and 40 ticks, so 1/1000 s per tick.
        int fps = -int(int8_t(division >> 8));
        int ticksPerFrame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) return false;
        // 29 stands for the 30000/1001 frame rate.
        double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : fps;
        smpteSecondsPerTick = 1.0 / (framesPerSecond * ticksPerFrame);
    } else {
        ticksPerQuarter = division;
        if (ticksPerQuarter == 0) return false;
    }

    std::vector<MidiEvent>& events = out.events;
    int found = 0;
    uint64_t trackStart = 0;
    // Chunks that are not MTrk are skipped, reading stops once all tracks are found, and fewer
    // than 8 trailing bytes are ignored.
    for (size_t pos = begin + 8 + headerLength; found < tracks && end - pos >= 8;) {
        uint32_t length = Be32(data + pos + 4);
        if (length > end - pos - 8) return Refuse(out);
        if (std::memcmp(data + pos, "MTrk", 4) == 0) {
            uint64_t lastTick = 0;
            // Type 2 tracks play one after another: each starts at the tick where the one before
            // stopped.
            if (!ReadTrack(data, pos + 8, pos + 8 + length, format == 2 ? trackStart : 0, events, lastTick))
                return Refuse(out);
            if (format == 2) trackStart = lastTick;
            ++found;
        }
        pos += 8 + size_t(length);
    }
    if (found < tracks) return Refuse(out);

    // Each track is in time order already: only the tracks of a type 1 file
    // are merged (the sort's buffer is optional, so it cannot throw).
    auto byTick = [](const MidiEvent& a, const MidiEvent& b) { return a.Frame() < b.Frame(); };
    if (!std::is_sorted(events.begin(), events.end(), byTick)) std::stable_sort(events.begin(), events.end(), byTick);

    // The tempo map, walked in time order: each change starts a segment.
    double segmentSeconds = 0;
    uint64_t segmentTick = 0;
    // Until a tempo change, 120 beats a minute (0.5 s a quarter). With SMPTE division the seconds
    // per tick stay fixed and tempo events are ignored.
    double secondsPerTick = ticksPerQuarter ? 0.5 / ticksPerQuarter : smpteSecondsPerTick;
    for (MidiEvent& e : events) {
        uint64_t tick = e.Frame();
        // Time since the last tempo change: at 480 ticks a quarter and the default tempo, tick 960
        // is 1 s, frame 44100 at 44100 Hz.
        double seconds = segmentSeconds + double(tick - segmentTick) * secondsPerTick;
        double frame = std::round(seconds * rate);
        // Written as negations so a NaN also fails the checks.
        if (!(seconds <= kMaxMidiSeconds) || !(frame <= double(kMaxFrameField))) return Refuse(out);
        e.SetFrame(uint64_t(frame));
        // A set-tempo event with a 3-byte payload starts a new segment at its own time; later
        // events are measured from it.
        if (ticksPerQuarter && e.status == 0xFF && e.data1 == 0x51 && e.dataLength == 3) {
            uint32_t microsPerQuarter = uint32_t(data[e.dataOffset]) << 16 | uint32_t(data[e.dataOffset + 1]) << 8 |
                                        data[e.dataOffset + 2];
            // A tempo of 0 is ignored and the old one holds.
            if (microsPerQuarter > 0) {
                segmentSeconds = seconds;
                segmentTick = tick;
                secondsPerTick = microsPerQuarter / 1e6 / ticksPerQuarter;
            }
        }
        // Rounding can leave frames out of order, so the largest one seen is kept.
        out.lengthFrames = std::max(out.lengthFrames, e.Frame());
    }
    out.format = format;
    out.trackCount = tracks;
    return true;
}

std::vector<MidiPresetUse> PresetsOfNotes(const MidiFile& file) {
    constexpr int kDrums = 128;
    int msb[16] = {}, lsb[16] = {}, program[16] = {};
    // Banks 0..127 plus 128 for the drum kits, programs 0..127; data bytes are below 128, so every
    // index stays in range.
    bool seen[kDrums + 1][128] = {};
    std::vector<MidiPresetUse> out;
    auto ask = [&](int bank, int p) {
        if (seen[bank][p]) return;
        seen[bank][p] = true;
        out.push_back({bank, p});
    };
    for (const MidiEvent& e : file.events) {
        // Meta and system exclusive statuses have 0xF as the high nibble and fall to the default
        // case.
        int channel = e.status & 0x0F;
        switch (e.status & 0xF0) {
            case 0xB0:
                if (e.data1 == 0) msb[channel] = e.data2;
                if (e.data1 == 32) lsb[channel] = e.data2;
                break;
            case 0xC0:
                program[channel] = e.data1;
                break;
            case 0x90:
                if (e.data2 == 0) break;  // a note-off
                // Every bank the note may play in: which one counts depends on
                // the GM, GS or XG mode the file sets, and bank 127 is XG's drums.
                if (channel == 9 || msb[channel] == 127) ask(kDrums, program[channel]);
                // Other channels try both bank selects as the bank: MSB 0, LSB 8 and program 5 ask
                // for (0, 5) and (8, 5).
                if (channel != 9) {
                    ask(msb[channel], program[channel]);
                    ask(lsb[channel], program[channel]);
                }
                break;
            default:
                break;
        }
    }
    return out;
}
