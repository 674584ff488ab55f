#include "platform/audio/soundfont_check.h"

#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Chunk {
    const uint8_t* data = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Calls visit(id, chunk) for each chunk of [begin, end); false when one
// reaches past end or visit refuses it.
template <typename Visit>
bool WalkChunks(const uint8_t* file, uint64_t begin, uint64_t end, Visit visit) {
    for (uint64_t pos = begin; pos < end;) {
        if (end - pos < 8) return false;
        uint64_t size = Le32(file + pos + 4);
        if (size > end - pos - 8) return false;
        if (!visit(file + pos, Chunk{file + pos + 8, pos + 8, size})) return false;
        pos += 8 + size + (size & 1);
        if (pos > end) pos = end;  // a pad byte missing at the very end is harmless
    }
    return true;
}

// A pdta table: its records and their count.
struct Table {
    const uint8_t* data = nullptr;
    uint32_t count = 0;
    uint32_t recordSize = 0;
    const uint8_t* Record(uint32_t i) const { return data + uint64_t(i) * recordSize; }
};

// The u16 field at fieldOffset of each record starts a range of a table of
// targetCount records that ends where the next record's starts: the values
// never decrease, and each names a record of the target table, so every
// range is closed by a record inside it (a preset's bags by the bag after
// them, a bag's generators by the terminal generator at the latest). Only
// a modulator table left empty, without even its terminal record, takes
// the index 0 of its end.
bool RangesWithin(const Table& t, size_t fieldOffset, uint32_t targetCount) {
    uint32_t previous = 0;
    for (uint32_t i = 0; i < t.count; ++i) {
        uint32_t v = Le16(t.Record(i) + fieldOffset);
        if (v < previous || (v >= targetCount && v != 0)) return false;
        previous = v;
    }
    return true;
}

// Generators that name a record of another table (instrument, sampleID)
// name one of its real records, not the terminal one.
bool GeneratorIndicesWithin(const Table& gens, uint16_t oper, uint32_t targetCount) {
    for (uint32_t i = 0; i < gens.count; ++i) {
        const uint8_t* g = gens.Record(i);
        if (Le16(g) == oper && uint32_t(Le16(g + 2)) + 1 >= targetCount) return false;
    }
    return true;
}

constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenSampleId = 53;
constexpr uint16_t kSampleRight = 2, kSampleLeft = 4, kSampleLinked = 8, kSampleVorbis = 0x10, kSampleRom = 0x8000;

bool SamplesWithin(const Table& shdr, uint64_t sampleBytes) {
    uint32_t samples = shdr.count - 1;
    uint64_t points = sampleBytes / 2;
    for (uint32_t i = 0; i < samples; ++i) {
        const uint8_t* s = shdr.Record(i);
        uint64_t start = Le32(s + 20), end = Le32(s + 24), loopStart = Le32(s + 28), loopEnd = Le32(s + 32);
        uint16_t link = Le16(s + 42), type = Le16(s + 44);
        if ((type & (kSampleRight | kSampleLeft | kSampleLinked)) && link >= samples) return false;
        if (type & kSampleRom) continue;  // never played: its data is not in the file
        if (type & kSampleVorbis) {
            // Byte range of the compressed sample; loops count decoded frames.
            if (start >= end || end > sampleBytes) return false;
        } else if (start > end || end > points || loopStart > points || loopEnd > points) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CheckSoundFont(const uint8_t* data, size_t size, SoundFontLayout* layout) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "sfbk", 4) != 0) return false;
    uint64_t riffEnd = 8 + uint64_t(Le32(data + 4));
    if (riffEnd > size) return false;

    Chunk info, sdta, pdta;
    bool lists = WalkChunks(data, 12, riffEnd, [&](const uint8_t* head, Chunk c) {
        if (std::memcmp(head, "LIST", 4) != 0) return true;
        if (c.size < 4) return false;
        Chunk inner{c.data + 4, c.offset + 4, c.size - 4};
        Chunk* slot = std::memcmp(c.data, "INFO", 4) == 0   ? &info
                      : std::memcmp(c.data, "sdta", 4) == 0 ? &sdta
                      : std::memcmp(c.data, "pdta", 4) == 0 ? &pdta
                                                            : nullptr;
        if (!slot) return true;
        if (slot->data) return false;  // twice
        *slot = inner;
        return true;
    });
    if (!lists || !info.data || !sdta.data || !pdta.data) return false;

    int major = 0;
    if (!WalkChunks(data, info.offset, info.offset + info.size, [&](const uint8_t* head, Chunk c) {
            if (std::memcmp(head, "ifil", 4) != 0) return true;
            if (c.size != 4) return false;
            major = Le16(c.data);
            return true;
        }) ||
        (major != 2 && major != 3))
        return false;

    Chunk smpl;
    if (!WalkChunks(data, sdta.offset, sdta.offset + sdta.size, [&](const uint8_t* head, Chunk c) {
            if (std::memcmp(head, "smpl", 4) == 0) smpl = c;
            return true;
        }) ||
        !smpl.data)
        return false;

    // The nine tables in their fixed order, each a whole number of records
    // with its terminal record.
    static const struct {
        const char* id;
        uint32_t recordSize;
        uint32_t minimum;
    } kTables[] = {{"phdr", 38, 2}, {"pbag", 4, 1}, {"pmod", 10, 0}, {"pgen", 4, 1}, {"inst", 22, 2},
                   {"ibag", 4, 1},  {"imod", 10, 0}, {"igen", 4, 1},  {"shdr", 46, 2}};
    Table tables[9];
    size_t next = 0;
    if (!WalkChunks(data, pdta.offset, pdta.offset + pdta.size, [&](const uint8_t* head, Chunk c) {
            if (next == 9 || std::memcmp(head, kTables[next].id, 4) != 0) return false;
            uint32_t recordSize = kTables[next].recordSize;
            if (c.size % recordSize != 0 || c.size / recordSize < kTables[next].minimum) return false;
            tables[next++] = Table{c.data, uint32_t(c.size / recordSize), recordSize};
            return true;
        }) ||
        next != 9)
        return false;
    const Table &phdr = tables[0], &pbag = tables[1], &pmod = tables[2], &pgen = tables[3], &inst = tables[4],
                &ibag = tables[5], &imod = tables[6], &igen = tables[7], &shdr = tables[8];

    // Every index leaves room for the record after it that the reader uses.
    if (!RangesWithin(phdr, 24, pbag.count) || !RangesWithin(pbag, 0, pgen.count) ||
        !RangesWithin(pbag, 2, pmod.count) || !GeneratorIndicesWithin(pgen, kGenInstrument, inst.count) ||
        !RangesWithin(inst, 20, ibag.count) || !RangesWithin(ibag, 0, igen.count) ||
        !RangesWithin(ibag, 2, imod.count) || !GeneratorIndicesWithin(igen, kGenSampleId, shdr.count) ||
        !SamplesWithin(shdr, smpl.size))
        return false;

    if (layout) {
        layout->majorVersion = major;
        layout->sampleOffset = smpl.offset;
        layout->sampleBytes = smpl.size;
        layout->presets = phdr.count - 1;
        layout->instruments = inst.count - 1;
        layout->samples = shdr.count - 1;
    }
    return true;
}
