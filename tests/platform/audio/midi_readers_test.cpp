// The MIDI file reader and the SoundFont check over hand-built bytes: event
// frames across tempo changes, the file types and divisions, RMID, and
// every kind of broken file refused.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/midi/soundfont.h"
#include "platform/audio/midi_file.h"
#include "platform/audio/soundfont_check.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/soundfont_faults.h"

namespace {

// Views the string's bytes as the unsigned bytes that the readers take; the string keeps
// ownership, so it must outlive each read call.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Rounds to the nearest frame with llround, so 1.25 s at 44100 Hz gives 55125 and a time that
// lands between frames goes to the nearer frame rather than down.
uint64_t FrameAt(double seconds, uint32_t rate = 44100) { return uint64_t(std::llround(seconds * rate)); }

// Frames of the note-on events, in file order.
std::vector<uint64_t> NoteOnFrames(const MidiFile& file) {
    // Filters on the high nibble alone, so a note-on on any channel counts, and 0x91 on channel 1
    // is kept as well as 0x90.
    std::vector<uint64_t> frames;
    for (const MidiEvent& e : file.events)
        if ((e.status & 0xF0) == 0x90) frames.push_back(e.Frame());
    return frames;
}

// 480 ticks a quarter: 1 s at 120 bpm, then a quarter at 240 bpm (0.25 s),
// then a quarter at 60 bpm (1 s).
std::string TempoChanges() {
    // At 500000 µs a quarter, 960 ticks are two quarters, or 1 s; 480 ticks at 250000 µs are 0.25
    // s; 480 at 1000000 µs are 1 s. That gives note-ons at 0, 1.0 and 1.25 s and a track ending at
    // 2.25 s.
    return MidiTempo(0, 500000) + MidiNoteOn(0, 0, 69, 100) + MidiNoteOff(960, 0, 69) + MidiTempo(0, 250000) +
           MidiNoteOn(0, 0, 81, 100) + MidiNoteOff(480, 0, 81) + MidiTempo(0, 1000000) + MidiNoteOn(0, 0, 69, 100) +
           MidiNoteOff(480, 0, 69) + MidiEndOfTrack(0);
}

TEST(MidiFileReader, EveryEventGetsItsFrameAcrossTempoChanges) {
    std::string smf = MidiFileBytes(0, 480, {TempoChanges()});
    MidiFile file;
    // The reader's rate is the rate frames are counted in, so the same file read at 48000 gives
    // other frame numbers.
    ASSERT_TRUE(ReadMidiFile(Bytes(smf), smf.size(), 44100, file));
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(NoteOnFrames(file), (std::vector<uint64_t>{0, FrameAt(1.0), FrameAt(1.25)}));
    EXPECT_EQ(file.lengthFrames, FrameAt(2.25));
    // The end-of-track meta event is kept as the last event, so lengthFrames can be taken from it.
    EXPECT_EQ(file.events.back().status, 0xFF);
    EXPECT_EQ(file.events.back().data1, 0x2F);
}

TEST(MidiFileReader, TypeOneMergesTracksOverTheFirstTracksTempoMap) {
    // The tempo track alone carries the tempo map and ends at tick 1920 (960 + 480 + 480), the
    // same tick the notes track ends, so the length matches the type-0 file.
    std::string tempo = MidiTempo(0, 500000) + MidiTempo(960, 250000) + MidiTempo(480, 1000000) + MidiEndOfTrack(480);
    // Each note-on is on its own channel (0, 1, 2), so status 0x91 identifies the second note
    // among the merged events.
    std::string notes = MidiNoteOn(0, 0, 69, 100) + MidiNoteOn(960, 1, 81, 100) + MidiNoteOn(480, 2, 69, 100) +
                        MidiNoteOff(480, 2, 69) + MidiEndOfTrack(0);
    std::string smf = MidiFileBytes(1, 480, {tempo, notes});
    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(Bytes(smf), smf.size(), 48000, file));
    EXPECT_EQ(file.trackCount, 2);
    EXPECT_EQ(NoteOnFrames(file), (std::vector<uint64_t>{0, FrameAt(1.0, 48000), FrameAt(1.25, 48000)}));
    EXPECT_EQ(file.lengthFrames, FrameAt(2.25, 48000));
    // At one tick the first track's tempo comes before the second's note.
    ASSERT_GE(file.events.size(), 5u);
    // Index 0 is the tempo at tick 0 and index 1 the first note-on; at tick 960 the merge puts the
    // tempo track's event before the notes track's, so the tempo change takes effect before the
    // note is timed.
    EXPECT_EQ(file.events[2].status, 0xFF);
    EXPECT_EQ(file.events[3].status, 0x91);
}

TEST(MidiFileReader, TypeTwoPlaysTrackAfterTrack) {
    std::string first = MidiNoteOn(0, 0, 60, 100) + MidiNoteOff(480, 0, 60) + MidiEndOfTrack(0);
    std::string second = MidiNoteOn(0, 0, 64, 100) + MidiNoteOff(480, 0, 64) + MidiEndOfTrack(0);
    // No tempo event, so the default 120 bpm applies: 480 ticks are 0.5 s, the second track starts
    // when the first ends, and the file lasts 1.0 s.
    std::string smf = MidiFileBytes(2, 480, {first, second});
    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(Bytes(smf), smf.size(), 44100, file));
    EXPECT_EQ(NoteOnFrames(file), (std::vector<uint64_t>{0, FrameAt(0.5)}));
    EXPECT_EQ(file.lengthFrames, FrameAt(1.0));
}

// Under an SMPTE division, ticks per second are frames per second times ticks per frame, and the
// tempo event, set here to double speed, must change nothing; for example 1500 ticks at 25 × 40 =
// 1000 a second are 1.5 s.
TEST(MidiFileReader, SmpteDivisionIgnoresTempo) {
    struct Case {
        uint16_t division;
        uint32_t ticks;
        double seconds;
    };
    const Case cases[] = {
        {0xE728, 1500, 1.5},       // 25 frames of 40 ticks a second
        {0xE864, 2400, 1.0},       // 24 frames of 100 ticks
        {0xE364, 2997, 1.0},       // 29.97 frames of 100 ticks
        {0xE250, 3 * 30 * 80, 3.0}  // 30 frames of 80 ticks
    };
    for (const Case& c : cases) {
        // One note-on after c.ticks, so its frame alone shows how the division was read.
        std::string smf = MidiFileBytes(0, c.division,
                                        {MidiTempo(0, 250000) + MidiNoteOn(c.ticks, 0, 69, 1) + MidiEndOfTrack(0)});
        MidiFile file;
        ASSERT_TRUE(ReadMidiFile(Bytes(smf), smf.size(), 44100, file)) << std::hex << c.division;
        EXPECT_EQ(NoteOnFrames(file), std::vector<uint64_t>{FrameAt(c.seconds)}) << std::hex << c.division;
    }
}

TEST(MidiFileReader, RunningStatusSysexAndRmidWrapper) {
    // The second event has no status byte, so the reader must reuse the previous 0x93.
    std::string events = MidiNoteOn(0, 3, 60, 90) + MidiEventBytes(10, {char(64), char(80)}) +  // running status
                         MidiEventBytes(0, std::string("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)) +   // GM on
                         MidiEventBytes(0, {char(67), char(70)}) + MidiEndOfTrack(0);
    std::string smf = MidiFileBytes(0, 96, {events});
    // The same checks run on the plain file and on its RMID wrapper, so the wrapper changes
    // neither the events nor their offsets.
    for (const std::string& bytes : {smf, RmidFileBytes(smf)}) {
        MidiFile file;
        ASSERT_TRUE(LooksLikeMidiFile(Bytes(bytes), bytes.size()));
        ASSERT_TRUE(ReadMidiFile(Bytes(bytes), bytes.size(), 44100, file));
        ASSERT_EQ(file.events.size(), 5u);
        EXPECT_EQ(file.events[1].status, 0x93);
        EXPECT_EQ(file.events[1].data1, 64);
        EXPECT_EQ(file.events[1].data2, 80);
        EXPECT_EQ(file.events[2].status, 0xF0);
        // The sysex length counts the bytes after the length field, up to and including the
        // closing byte.
        ASSERT_EQ(file.events[2].dataLength, 5u);
        // dataOffset counts from the start of the buffer given to the reader, not from the track,
        // since it must also hold inside the RMID wrapper.
        EXPECT_EQ(bytes.substr(file.events[2].dataOffset, 5), std::string("\x7E\x7F\x09\x01\xF7", 5));
        EXPECT_EQ(file.events[3].status, 0x93) << "running status holds over a system exclusive message";
        EXPECT_EQ(file.events[3].data1, 67);
    }
    // A WAV file must not pass the content sniff, because that sniff decides whether bytes are
    // treated as MIDI.
    std::string wav = E2eSilentWav(0.01);
    EXPECT_FALSE(LooksLikeMidiFile(Bytes(wav), wav.size()));
}

// If one-data-byte messages were read with two, running status would take 0x30 as the second byte
// of the pressure message and every later event would shift.
TEST(MidiFileReader, ProgramChangeAndChannelPressureHaveOneDataByte) {
    // 96 ticks a quarter at 120 bpm: 48 ticks are a quarter of a second.
    std::string track = MidiEventBytes(0, {char(0xC0), 5}) + MidiNoteOn(48, 0, 60, 100) +
                        MidiEventBytes(48, {char(0xD0), 0x40}) + MidiEventBytes(0, {0x30}) +  // running status
                        MidiNoteOn(48, 0, 62, 90) + MidiEndOfTrack(0);
    // 96 ticks a quarter with no tempo event: 48 ticks are 0.25 s, or 11025 frames at 44100 Hz, so
    // the frames step by 11025 per 48 ticks.
    std::string smf = MidiFileBytes(0, 96, {track});
    MidiFile file;
    ASSERT_TRUE(ReadMidiFile(Bytes(smf), smf.size(), 44100, file));
    struct Expected {
        uint8_t status, data1, data2;
        uint64_t frame;
    };
    const Expected expected[] = {
        {0xC0, 5, 0, 0},          {0x90, 60, 100, 11025}, {0xD0, 0x40, 0, 22050},
        {0xD0, 0x30, 0, 22050},   {0x90, 62, 90, 33075},  {0xFF, 0x2F, 0, 33075},
    };
    ASSERT_EQ(file.events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.events[i].status, expected[i].status);
        EXPECT_EQ(file.events[i].data1, expected[i].data1);
        EXPECT_EQ(file.events[i].data2, expected[i].data2);
        EXPECT_EQ(file.events[i].Frame(), expected[i].frame);
    }
}

TEST(MidiFileReader, AFileOfMoreEventsThanTheLimitIsRefused) {
    // A program change, then program changes of two bytes each by running
    // status, and the end of the track: as many events as the limit, then one more.
    auto events = [](size_t count) {
        // One program change of three bytes, then count − 2 two-byte events (delta 0, data byte)
        // by running status, then end of track, makes count events in all.
        return MidiFileBytes(0, 96, {std::string("\x00\xC0\x00", 3) + std::string(2 * (count - 2), '\0') +
                                     MidiEndOfTrack(0)});
    };
    for (size_t count : {kMaxMidiEvents, kMaxMidiEvents + 1}) {
        SCOPED_TRACE(count);
        std::string smf = events(count);
        MidiFile file;
        bool read = ReadMidiFile(Bytes(smf), smf.size(), 44100, file);
        EXPECT_EQ(read, count <= kMaxMidiEvents);
        // A refused file must leave file.events empty, so nothing from a partial read is left
        // behind.
        EXPECT_EQ(file.events.size(), read ? count : 0u);
    }
}

TEST(SoundFontCheck, AcceptsTheSineFontAndItsCompressedForm) {
    std::string font = SineSoundFontBytes();
    SoundFontLayout layout;
    // With the layout pointer given, the check also reports where the samples lie and how many
    // records each table has.
    ASSERT_TRUE(CheckSoundFont(Bytes(font), font.size(), &layout));
    EXPECT_EQ(layout.majorVersion, 2);
    // Each sample is followed by 46 zero sample points, as SoundFont 2 requires, and samples are
    // 16-bit, so the byte count is (frames + 46) × 2.
    EXPECT_EQ(layout.sampleBytes, (kSineFontFrames + 46) * 2);
    EXPECT_EQ(font.substr(size_t(layout.sampleOffset), 4), SineFontSamples().substr(0, 4));
    EXPECT_EQ(layout.presets, 1u);
    EXPECT_EQ(layout.instruments, 1u);
    EXPECT_EQ(layout.samples, 1u);

    // In the compressed form start and end are bytes of the smpl chunk.
    std::string ogg(300, 'x');
    // The arguments after the sample data are the sample type, major version, sample end, loop
    // start and loop end, as the other calls here also use them; the end of 300 is exactly the 300
    // bytes of the chunk.
    std::string sf3 = SineSoundFontBytes(ogg, 0x11, 3, 300, 0, 4000);
    ASSERT_TRUE(CheckSoundFont(Bytes(sf3), sf3.size(), &layout));
    EXPECT_EQ(layout.majorVersion, 3);
    // One byte past the compressed data is refused.
    std::string past = SineSoundFontBytes(ogg, 0x11, 3, 301, 0, 4000);
    EXPECT_FALSE(CheckSoundFont(Bytes(past), past.size()));
}

size_t ChunkAt(const std::string& bytes, const char* id) {
    // The returned offset is that of the chunk's four-letter id, so + 4 is its size field and + 8
    // its data.
    size_t at = FontChunkAt(bytes, id);
    EXPECT_NE(at, std::string::npos) << id;
    return at;
}

void PatchLe16(std::string& bytes, size_t at, uint16_t v) { FontPatchLe16(bytes, at, v); }
void PatchLe32(std::string& bytes, size_t at, uint32_t v) {
    // Writes little-endian, as RIFF sizes are stored, low byte first.
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
}

std::string FontWithField(const char* id, size_t offset, uint16_t v) {
    // Each call builds a fresh sine font with one field changed, so each case breaks exactly one
    // thing.
    return SineFontWithField(id, offset, v, SineSoundFontBytes());
}

// The reader reads the record after each range's last (the bag that
// closes a bag's generators): an index at its table's count would have it
// read past the table, so the check refuses the font and the reader never
// sees it.
TEST(SoundFontCheck, AnIndexAtItsTablesCountIsRefused) {
    // Each fault is refused by both the check and the reader itself.
    for (const SoundFontFault& c : IndexPastTableFonts()) {
        const uint8_t* bytes = Bytes(c.bytes);
        EXPECT_FALSE(CheckSoundFont(bytes, c.bytes.size())) << c.name;
        EXPECT_FALSE(SoundFont::Read(bytes, c.bytes.size())) << c.name;
    }
    // The terminal records named at the last index are the font's own.
    const std::string font = SmallSineFontBytes();
    // The well-formed font has terminal records at the last indices, so the bound is strict only
    // past them.
    EXPECT_TRUE(CheckSoundFont(Bytes(font), font.size()));
    EXPECT_TRUE(SoundFont::Read(Bytes(font), font.size()));
}

TEST(MidiInputChecks, BrokenFilesAreRefused) {
    const std::string font = SineSoundFontBytes();
    std::string smplPastList = font;
    // Patches the smpl chunk's size field to a size far beyond its LIST.
    PatchLe32(smplPastList, ChunkAt(font, "smpl") + 4, 0x7FFFFFF0);
    std::string riffPastEnd = font;
    // A RIFF size excludes its own 8-byte header, so writing the whole file size makes it claim 8
    // bytes more than exist.
    PatchLe32(riffPastEnd, 4, uint32_t(font.size()));
    std::string pbagOddSize = font;
    // Preset bag records are 4 bytes each, so a size of 6 is one and a half records.
    PatchLe32(pbagOddSize, ChunkAt(font, "pbag") + 4, 6);
    std::string badLink = SineSoundFontBytes(SineFontSamples(), 4);  // a left sample
    // In the shdr chunk's first 46-byte record, offset 42 is the sample link; 1 points past the
    // font's one real sample.
    PatchLe16(badLink, ChunkAt(badLink, "shdr") + 8 + 42, 1);
    std::string noPdta = font;
    // Renaming the id leaves every size intact, so only the missing list itself is tested.
    noPdta.replace(ChunkAt(font, "pdta"), 4, "xdta");

    const std::string track = MidiNoteOn(0, 0, 60, 100) + MidiNoteOff(96, 0, 60) + MidiEndOfTrack(0);
    const std::string good = MidiFileBytes(0, 96, {track});
    std::string trackPastEnd = good;
    // In the standard file layout, the track's big-endian length ends at byte 21, so this adds 10
    // bytes to a short track's length and points past the file.
    trackPastEnd[21] = char(track.size() + 10);
    std::string headerCountsTwo = good;
    // Bytes 10 and 11 of the header hold the track count; the file still has one track.
    headerCountsTwo[11] = 2;
    std::string rmidPastEnd = RmidFileBytes(good);
    // At offset 16 the wrapper's data chunk size is made 40 bytes larger than the file it wraps.
    PatchLe32(rmidPastEnd, 16, uint32_t(good.size() + 40));

    struct Case {
        const char* name;
        bool isFont;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated font", true, font.substr(0, font.size() / 2)},
        {"font RIFF past the end", true, riffPastEnd},
        {"smpl chunk past its list", true, smplPastList},
        {"pdta list missing", true, noPdta},
        {"pbag size not whole records", true, pbagOddSize},
        {"preset bag index beyond pbag", true, FontWithField("phdr", 24 + 38, 3)},
        {"preset bag indices decreasing", true, FontWithField("phdr", 24, 2)},
        {"bag generator index beyond pgen", true, FontWithField("pbag", 4, 5)},
        {"instrument beyond inst", true, FontWithField("pgen", 2, 1)},
        {"instrument bag index beyond ibag", true, FontWithField("inst", 20 + 22, 9)},
        {"sample id beyond shdr", true, FontWithField("igen", 4 + 2, 1)},
        {"sample beyond sdta", true, SineSoundFontBytes(SineFontSamples(), 1, 2, kSineFontFrames + 47)},
        {"sample end before start", true, FontWithField("shdr", 20, kSineFontFrames + 1)},
        {"loop beyond sdta", true, SineSoundFontBytes(SineFontSamples(), 1, 2, kSineFontFrames, 0, 9000)},
        {"stereo link beyond shdr", true, badLink},
        {"font version 1", true, FontWithField("ifil", 0, 1)},
        {"track past the end", false, trackPastEnd},
        {"running status at a track's start", false, MidiFileBytes(0, 96, {MidiEventBytes(0, {60, 100}) + track})},
        {"no tracks", false, MidiFileBytes(1, 96, {})},
        {"header claims more tracks", false, headerCountsTwo},
        {"five-byte length", false, MidiFileBytes(0, 96, {std::string("\x80\x80\x80\x80\x00\x90\x3C\x40", 8)})},
        {"message cut short", false, MidiFileBytes(0, 96, {MidiNoteOn(0, 0, 60, 100).substr(0, 3)})},
        {"data byte with the top bit", false, MidiFileBytes(0, 96, {std::string("\x00\x90\x3C\xC0", 4)})},
        {"meta length past the track", false, MidiFileBytes(0, 96, {std::string("\x00\xFF\x01\x7F""ab", 6)})},
        {"system message in a track", false, MidiFileBytes(0, 96, {std::string("\x00\xF2\x00\x00", 4)})},
        {"division zero", false, MidiFileBytes(0, 0, {track})},
        {"unknown SMPTE rate", false, MidiFileBytes(0, 0xE028, {track})},
        {"format 3", false, MidiFileBytes(3, 96, {track})},
        {"rmid data past the end", false, rmidPastEnd},
        {"hours of silence", false, MidiFileBytes(0, 1, {MidiTempo(0, 0xFFFFFF) + MidiNoteOn(0x0FFFFFFF, 0, 60, 1)})},
    };
    // Font cases go only through the check; MIDI cases go through the reader, which must also
    // leave no events behind.
    for (const Case& c : cases) {
        if (c.isFont) {
            EXPECT_FALSE(CheckSoundFont(Bytes(c.bytes), c.bytes.size())) << c.name;
        } else {
            MidiFile file;
            EXPECT_FALSE(ReadMidiFile(Bytes(c.bytes), c.bytes.size(), 44100, file)) << c.name;
            EXPECT_TRUE(file.events.empty()) << c.name;
        }
    }
    // The files the broken ones were made from pass.
    MidiFile file;
    // The unbroken sources are checked last, so a refused case is known to come from its one
    // change.
    EXPECT_TRUE(ReadMidiFile(Bytes(good), good.size(), 44100, file));
    EXPECT_TRUE(CheckSoundFont(Bytes(font), font.size()));
}

}  // namespace
