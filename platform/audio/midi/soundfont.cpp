/*
 * Turns a SoundFont that CheckSoundFont has already accepted into the tables SoundFont keeps, and
 * answers which zones sound for a note. Read finds the pdta sub-chunks and copies the smpl data as
 * 16-bit frames. It decodes compressed samples onto the end of that same frame vector, then builds
 * samples, instrument zones and preset zones. SoundFontBuilder::ReadZones appends to the shared
 * zone vectors and records each owner's first index and count. ZonesFor walks a preset's zones and
 * the zones of their instruments, layering global and local generator values, adding the preset's
 * values, clamping, and merging modulators.
 */
#include "platform/audio/midi/soundfont.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/midi/vorbis_sample.h"
#include "platform/audio/soundfont_check.h"

namespace {

// RIFF sizes and every pdta record field are little-endian, so all reads here go through Le32 and
// Le16.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A byte range inside the file; a null data pointer with size 0 means the chunk was not found.
struct Span {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The sub-chunk id of [begin, end) (a checked file: every size fits).
Span FindChunk(const uint8_t* begin, const uint8_t* end, const char* id, const char* listType = nullptr) {
    // Walks chunk headers (4-byte id, 4-byte size, then the data padded to an even length) and
    // stops when fewer than 8 bytes remain.
    for (const uint8_t* p = begin; end - p >= 8;) {
        uint32_t size = Le32(p + 4);
        // A size running past end stops the search, so nothing past the given range is read.
        if (uint64_t(size) > uint64_t(end - p - 8)) break;
        // For a LIST chunk the first 4 data bytes are its list type; the returned span skips them,
        // so "LIST" "pdta" yields just the sub-chunks.
        bool match = std::memcmp(p, id, 4) == 0 && (!listType || (size >= 4 && std::memcmp(p + 8, listType, 4) == 0));
        if (match) return listType ? Span{p + 12, size - 4} : Span{p + 8, size};
        // Header, data and one pad byte when the size is odd: a chunk of size 5 steps 8 + 5 + 1 =
        // 14 bytes.
        uint64_t step = 8 + uint64_t(size) + (size & 1);
        // A step that reaches end leaves no room for another header.
        if (step >= uint64_t(end - p)) break;
        p += step;
    }
    return {};
}

// Only these two bits of a sample's type word are looked at; every other type is read as plain
// 16-bit data from smpl.
constexpr uint16_t kSampleVorbis = 0x10, kSampleRom = 0x8000;
// Decoded samples of one font stay within the 32-bit frame positions (and
// about 2 GiB of memory).
constexpr size_t kMaxDecodedFrames = size_t(1) << 30;

// A range packs its low bound in the low byte and its high bound in the next: 0x7F00 is 0..127,
// and 0x4030 is 48..64.
bool InRange(int range, int value) { return value >= (range & 0xFF) && value <= (range >> 8 & 0xFF); }

// Generators a preset zone may not change: addresses, modes and those
// that only an instrument's zone has.
bool PresetMayAdd(int g) {
    switch (g) {
        case kGenStartOffset: case kGenEndOffset: case kGenLoopStartOffset: case kGenLoopEndOffset:
        case kGenStartCoarseOffset: case kGenEndCoarseOffset: case kGenLoopStartCoarseOffset:
        case kGenLoopEndCoarseOffset: case kGenKeynum: case kGenVelocity: case kGenSampleModes:
        case kGenExclusiveClass: case kGenOverridingRootKey: case kGenInstrumentId: case kGenSampleIdent:
        case kGenKeyRange: case kGenVelRange:
            return false;
        // Every other known generator is offset by preset zones; numbers at or past kGenCount
        // never are.
        default:
            return g < kGenCount;
    }
}

}  // namespace

// A friend of SoundFont, so it can append to the private zone vectors while the font is read.
struct SoundFontBuilder {
    // The zones of bags [firstBag, endBag) of a bag table over its generator table.
    template <typename ZoneList>
    static void ReadZones(const uint8_t* bags, uint32_t firstBag, uint32_t endBag, const uint8_t* gens, Span mods,
                          uint16_t targetGen, ZoneList& zones, uint32_t& first, uint32_t& count) {
        // The zones of one owner stay contiguous: first is where this owner's run starts in the
        // shared vector, and count is set once the bags are read.
        first = uint32_t(zones.size());
        // Modulator records are 10 bytes: source, destination, amount, amount source and
        // transform. Without a modulator chunk the span is empty and modCount is 0.
        uint32_t modCount = mods.size / 10;
        std::vector<SoundFontModulator> records;
        for (uint32_t b = firstBag; b < endBag; ++b) {
            // Bag records are 4 bytes (generator index, then modulator index); a bag's generators
            // run up to the next bag's index, so this reads bag b + 1 and relies on the bag table
            // holding one record past the last bag used.
            uint32_t g0 = Le16(bags + b * 4), g1 = Le16(bags + (b + 1) * 4);
            SoundFont::Zone zone;
            records.clear();
            // The modulator end is capped at the records present, so with no chunk m1 is 0 and no
            // record is read.
            uint32_t m1 = std::min<uint32_t>(Le16(bags + (b + 1) * 4 + 2), modCount);
            for (uint32_t m = Le16(bags + b * 4 + 2); m < m1; ++m) {
                const uint8_t* rec = mods.data + m * 10;
                SoundFontModulator mod;
                mod.source = Le16(rec);
                mod.destination = Le16(rec + 2);
                mod.amount = int16_t(Le16(rec + 4));
                mod.amountSource = Le16(rec + 6);
                mod.transform = Le16(rec + 8);
                records.push_back(mod);
            }
            zone.mods = ZoneModulators(records);
            // Zone's arrays have no initializer, so each entry is cleared before the zone is
            // filled.
            for (int i = 0; i < kGenCount; ++i) zone.gen[i] = 0, zone.set[i] = false;
            for (uint32_t g = g0; g < g1; ++g) {
                const uint8_t* rec = gens + g * 4;
                uint16_t oper = Le16(rec);
                // Generator numbers this code does not know are skipped, not stored.
                if (oper >= kGenCount) continue;
                // Range generators keep their two bytes unsigned as low | high << 8; every other
                // amount is signed 16-bit, so bytes 0x00 0xFF give -256.
                int value = oper == kGenKeyRange || oper == kGenVelRange ? int(rec[2] | rec[3] << 8)
                                                                          : int(int16_t(Le16(rec + 2)));
                // The target generator (instrument index in preset zones, sample index in
                // instrument zones) closes the zone's list, and its value is kept unsigned.
                if (oper == targetGen) {
                    zone.target = Le16(rec + 2);
                    break;  // generators after the target are ignored
                }
                zone.gen[oper] = value;
                zone.set[oper] = true;
            }
            // A zone without a target counts only as the first (global) one.
            if (zone.target < 0 && b != firstBag) continue;
            zones.push_back(zone);
        }
        count = uint32_t(zones.size()) - first;
    }
};

std::shared_ptr<const SoundFont> SoundFont::Read(const uint8_t* data, size_t size) {
    SoundFontLayout layout;
    // The checker has already vetted the chunk sizes and record counts. layout supplies the smpl
    // offset and size and the counts the loops below use without bounds checks of their own.
    if (!CheckSoundFont(data, size, &layout)) return nullptr;
    // The RIFF's end comes from its size field; the search for pdta starts after the 12 bytes of
    // "RIFF", size and form type.
    const uint8_t* end = data + 8 + Le32(data + 4);
    Span pdta = FindChunk(data + 12, end, "LIST", "pdta");
    Span phdr = FindChunk(pdta.data, pdta.data + pdta.size, "phdr");
    Span pbag = FindChunk(pdta.data, pdta.data + pdta.size, "pbag");
    Span pgen = FindChunk(pdta.data, pdta.data + pdta.size, "pgen");
    Span inst = FindChunk(pdta.data, pdta.data + pdta.size, "inst");
    Span ibag = FindChunk(pdta.data, pdta.data + pdta.size, "ibag");
    Span igen = FindChunk(pdta.data, pdta.data + pdta.size, "igen");
    Span pmod = FindChunk(pdta.data, pdta.data + pdta.size, "pmod");
    Span imod = FindChunk(pdta.data, pdta.data + pdta.size, "imod");
    Span shdr = FindChunk(pdta.data, pdta.data + pdta.size, "shdr");
    // Only the modulator chunks may be missing; each other chunk is required.
    if (!phdr.data || !pbag.data || !pgen.data || !inst.data || !ibag.data || !igen.data || !shdr.data) return nullptr;

    auto font = std::make_shared<SoundFont>();
    const uint8_t* smpl = data + layout.sampleOffset;
    // Each 16-bit point becomes one frame; an odd trailing byte is dropped.
    size_t points = size_t(layout.sampleBytes / 2);
    font->frames_.resize(points);
    for (size_t i = 0; i < points; ++i) font->frames_[i] = int16_t(Le16(smpl + 2 * i));

    for (uint32_t i = 0; i < layout.samples; ++i) {
        // shdr records are 46 bytes: 20 unread name bytes, then start, end, loop start, loop end,
        // rate, original key, correction, link and, at 44, the type.
        const uint8_t* s = shdr.data + i * 46;
        SoundFontSample sample;
        sample.start = Le32(s + 20);
        sample.end = Le32(s + 24);
        sample.loopStart = Le32(s + 28);
        sample.loopEnd = Le32(s + 32);
        uint16_t type = Le16(s + 44);
        if (type & kSampleRom) {
            // Its data is in a sound chip's memory, not in the file: silent.
            sample.start = sample.end = sample.loopStart = sample.loopEnd = 0;
        } else if (type & kSampleVorbis) {
            // A compressed sample: start and end are bytes of smpl, the loop
            // counts frames of the decoded sample; it joins the frames decoded.
            size_t base = font->frames_.size();
            // Decoding appends to frames_, so base is where this sample's frames begin, and the
            // cap passed is the room left under kMaxDecodedFrames. Any sample that fails drops the
            // whole font.
            if (base >= kMaxDecodedFrames ||
                !DecodeVorbisSample(smpl + sample.start, sample.end - sample.start, kMaxDecodedFrames - base,
                                    font->frames_))
                return nullptr;
            size_t decoded = font->frames_.size() - base;
            // 46 zero frames follow each decoded sample, the gap the format keeps after every
            // stored sample, before whatever is decoded next.
            font->frames_.resize(font->frames_.size() + 46, 0);
            sample.start = uint32_t(base);
            sample.end = uint32_t(base + decoded);
            // Loop points are offsets into the decoded sample, shifted by base and clamped to its
            // end: base 1000, 800 frames decoded and loop end 900 give 1900, clamped to 1800.
            sample.loopStart = uint32_t(std::min<uint64_t>(base + uint64_t(sample.loopStart), sample.end));
            sample.loopEnd = uint32_t(std::min<uint64_t>(base + uint64_t(sample.loopEnd), sample.end));
        }
        sample.rate = Le32(s + 36);
        // A rate of 0 is read as 44100 Hz.
        if (sample.rate == 0) sample.rate = 44100;
        // An original key above 127 falls back to 60, middle C.
        sample.rootKey = s[40] > 127 ? 60 : s[40];
        sample.pitchCorrection = int8_t(s[41]);
        font->samples_.push_back(sample);
    }
    for (uint32_t i = 0; i < layout.instruments; ++i) {
        Instrument instrument;
        // Instrument records are 22 bytes with the bag index at 20; a zone run ends at the next
        // record's bag index, so record i + 1 is read too.
        SoundFontBuilder::ReadZones(ibag.data, Le16(inst.data + i * 22 + 20), Le16(inst.data + (i + 1) * 22 + 20),
                                    igen.data, imod, kGenSampleIdent, font->instrumentZones_, instrument.firstZone,
                                    instrument.zoneCount);
        font->instruments_.push_back(instrument);
    }
    for (uint32_t i = 0; i < layout.presets; ++i) {
        const uint8_t* p = phdr.data + i * 38;
        SoundFontPreset preset;
        // Preset headers are 38 bytes: program at 20, bank at 22, bag index at 24; the next
        // header's bag index (38 + 24) bounds this preset's bags.
        preset.program = Le16(p + 20);
        preset.bank = Le16(p + 22);
        SoundFontBuilder::ReadZones(pbag.data, Le16(p + 24), Le16(p + 38 + 24), pgen.data, pmod, kGenInstrumentId,
                                    font->presetZones_, preset.firstZone, preset.zoneCount);
        font->presets_.push_back(preset);
    }
    return font;
}

const SoundFontPreset* SoundFont::FindPreset(int bank, int program) const {
    // The first preset in file order with both numbers wins; a later duplicate is never returned.
    for (const SoundFontPreset& p : presets_)
        if (p.bank == bank && p.program == program) return &p;
    return nullptr;
}

void SoundFont::ZonesFor(const SoundFontPreset& preset, int key, int velocity,
                         std::vector<SoundFontVoiceZone>& out) const {
    // ReadZones keeps a zone without a target only in first place, so a preset's global zone is
    // met before the zones it applies to.
    const Zone* presetGlobal = nullptr;
    for (uint32_t pz = 0; pz < preset.zoneCount; ++pz) {
        const Zone& pzone = presetZones_[preset.firstZone + pz];
        if (pzone.target < 0) {
            presetGlobal = &pzone;
            continue;
        }
        // The zone's own value, else the global zone's, else fallback.
        auto presetValue = [&](int g, int fallback) {
            return pzone.set[g] ? pzone.gen[g] : presetGlobal && presetGlobal->set[g] ? presetGlobal->gen[g] : fallback;
        };
        // When neither zone sets a range, 127 << 8 stands for 0..127, so every key and velocity
        // passes.
        if (!InRange(presetValue(kGenKeyRange, 127 << 8), key) || !InRange(presetValue(kGenVelRange, 127 << 8), velocity))
            continue;
        // A target past the tables is skipped rather than indexed.
        if (uint32_t(pzone.target) >= instruments_.size()) continue;
        const Instrument& instrument = instruments_[pzone.target];
        const Zone* instGlobal = nullptr;
        for (uint32_t iz = 0; iz < instrument.zoneCount; ++iz) {
            const Zone& izone = instrumentZones_[instrument.firstZone + iz];
            if (izone.target < 0) {
                instGlobal = &izone;
                continue;
            }
            if (uint32_t(izone.target) >= samples_.size()) continue;
            SoundFontVoiceZone voice;
            // Defaults first, then the instrument's global zone, then its own zone, each later one
            // overriding.
            SetGeneratorDefaults(voice.gen);
            for (int g = 0; g < kGenCount; ++g) {
                if (izone.set[g])
                    voice.gen[g] = izone.gen[g];
                else if (instGlobal && instGlobal->set[g])
                    voice.gen[g] = instGlobal->gen[g];
            }
            // The ranges are tested on instrument values alone; PresetMayAdd excludes both range
            // generators from the preset's offsets.
            if (!InRange(voice.gen[kGenKeyRange], key) || !InRange(voice.gen[kGenVelRange], velocity)) continue;
            for (int g = 0; g < kGenCount; ++g)
                if (PresetMayAdd(g)) voice.gen[g] += presetValue(g, 0);
            // The sum may leave a generator's range, so it is clamped afterwards.
            ClampGenerators(voice.gen);
            // Points into samples_, so it stays valid only while the font itself lives.
            voice.sample = &samples_[izone.target];
            // Instrument modulators supersede identical defaults (the zone's
            // its global zone's); the preset's add to them.
            voice.mods = DefaultModulators();
            if (instGlobal) MergeModulators(voice.mods, instGlobal->mods, true);
            MergeModulators(voice.mods, izone.mods, true);
            // The preset's global and local modulators are merged with each other first (the
            // zone's replacing identical global ones), and only then added to the voice's.
            std::vector<SoundFontModulator> presetMods;
            if (presetGlobal) presetMods = presetGlobal->mods;
            MergeModulators(presetMods, pzone.mods, true);
            MergeModulators(voice.mods, presetMods, false);
            // out is appended to, never cleared: one entry for each instrument zone that sounds.
            out.push_back(std::move(voice));
        }
    }
}
