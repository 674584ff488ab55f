// The bytes of the MIDI files and SoundFonts tests make for themselves:
// Standard MIDI Files from their tracks' events, and a SoundFont 2 of one
// looped sine (or any sample, zones and modulators). Header-only and free of windows.h, like file_bytes.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

inline void MidiAppendBe32(std::string& bytes, uint32_t v) {
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A variable-length quantity as SMF writes deltas and lengths.
inline std::string MidiVarLen(uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

// One track event: delta ticks, then its bytes as they stand in the file.
inline std::string MidiEventBytes(uint32_t delta, const std::string& message) { return MidiVarLen(delta) + message; }
inline std::string MidiNoteOn(uint32_t delta, int channel, int key, int velocity) {
    return MidiEventBytes(delta, {char(0x90 | channel), char(key), char(velocity)});
}
inline std::string MidiNoteOff(uint32_t delta, int channel, int key) {
    return MidiEventBytes(delta, {char(0x80 | channel), char(key), char(0)});
}
inline std::string MidiControl(uint32_t delta, int channel, int controller, int value) {
    return MidiEventBytes(delta, {char(0xB0 | channel), char(controller), char(value)});
}
inline std::string MidiTempo(uint32_t delta, uint32_t microsPerQuarter) {
    return MidiEventBytes(delta, {'\xFF', '\x51', '\x03', char(microsPerQuarter >> 16), char(microsPerQuarter >> 8),
                                  char(microsPerQuarter)});
}
inline std::string MidiEndOfTrack(uint32_t delta) { return MidiEventBytes(delta, std::string("\xFF\x2F\x00", 3)); }

inline std::string MidiTrack(const std::string& events) {
    std::string out = "MTrk";
    MidiAppendBe32(out, static_cast<uint32_t>(events.size()));
    return out + events;
}

// A whole file: header (format, division as stored: ticks per quarter, or
// SMPTE frames and ticks per frame with the top bit set) and the tracks.
inline std::string MidiFileBytes(int format, uint16_t division, const std::vector<std::string>& trackEvents) {
    std::string out = "MThd";
    MidiAppendBe32(out, 6);
    out += {char(format >> 8), char(format), char(trackEvents.size() >> 8), char(trackEvents.size()),
            char(division >> 8), char(division)};
    for (const std::string& events : trackEvents) out += MidiTrack(events);
    return out;
}

// The same file wrapped as RIFF "RMID".
inline std::string RmidFileBytes(const std::string& smf) {
    std::string data = "data";
    E2eAppendLe32(data, static_cast<uint32_t>(smf.size()));
    data += smf;
    if (smf.size() & 1) data.push_back('\0');
    std::string out = "RIFF";
    E2eAppendLe32(out, static_cast<uint32_t>(4 + data.size()));
    return out + "RMID" + data;
}

inline std::string RiffChunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    E2eAppendLe32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1) out.push_back('\0');
    return out;
}
inline std::string RiffList(const char* type, const std::string& chunks) {
    return RiffChunk("LIST", std::string(type, 4) + chunks);
}

// The sine of the SoundFont below: 440 Hz at 44000 Hz, 100 frames a period,
// looped over whole periods so the loop is seamless.
constexpr uint32_t kSineFontRate = 44000;
constexpr uint32_t kSineFontFrames = 4400;
constexpr uint32_t kSineFontLoopStart = 400;
constexpr uint32_t kSineFontLoopEnd = 4400;
constexpr int kSineFontRootKey = 69;

inline std::string SineFontSamples() {
    std::string out;
    for (uint32_t i = 0; i < kSineFontFrames; ++i)
        E2eAppendLe16(out, static_cast<uint16_t>(static_cast<int16_t>(
                               std::lround(16000.0 * std::sin(2 * 3.14159265358979323846 * double(i) / 100.0)))));
    out.append(46 * 2, '\0');  // the zero frames every sample is followed by
    return out;
}

// One generator record: its number and its signed 16-bit amount.
inline std::string SoundFontGen(uint16_t generator, int16_t amount) {
    std::string out;
    E2eAppendLe16(out, generator);
    E2eAppendLe16(out, static_cast<uint16_t>(amount));
    return out;
}

// One modulator record: source, destination, amount, amount source, transform.
inline std::string SoundFontMod(uint16_t source, uint16_t destination, int16_t amount, uint16_t amountSource = 0,
                                uint16_t transform = 0) {
    std::string out;
    for (uint16_t v : {source, destination, static_cast<uint16_t>(amount), amountSource, transform})
        E2eAppendLe16(out, v);
    return out;
}

// A zone's generator and modulator records (four and ten bytes each).
struct TestFontZone {
    std::string gens;
    std::string mods;
};

// A SoundFont 2 with one preset (bank, program) of one instrument whose
// zones each play the one mono sample (looped continuously unless a
// zone's sample-mode generator says otherwise). Global zones are written
// when they hold records.
struct TestSoundFont {
    std::string sampleData = SineFontSamples();
    uint16_t sampleType = 1, majorVersion = 2;
    uint32_t sampleEnd = kSineFontFrames, loopStart = kSineFontLoopStart, loopEnd = kSineFontLoopEnd;
    uint32_t sampleRate = kSineFontRate;
    int rootKey = kSineFontRootKey;
    uint16_t bank = 0, program = 0;
    TestFontZone presetGlobal, preset, instrumentGlobal;
    std::vector<TestFontZone> instrumentZones = {TestFontZone{}};
};

inline std::string TestSoundFontBytes(const TestSoundFont& f) {
    auto le16 = [](uint16_t v) {
        std::string s;
        E2eAppendLe16(s, v);
        return s;
    };
    auto le32 = [](uint32_t v) {
        std::string s;
        E2eAppendLe32(s, v);
        return s;
    };
    auto name = [](const char* n) {
        std::string s(n);
        s.resize(20, '\0');
        return s;
    };
    // Bags, modulators and generators of a list of zones; gens/mods so far.
    auto zones = [&](const std::vector<TestFontZone>& list, std::string& bag, std::string& mod, std::string& gen) {
        for (const TestFontZone& z : list) {
            bag += le16(uint16_t(gen.size() / 4)) + le16(uint16_t(mod.size() / 10));
            gen += z.gens;
            mod += z.mods;
        }
    };
    std::string info = RiffChunk("ifil", le16(f.majorVersion) + le16(1)) +
                       RiffChunk("isng", std::string("EMU8000\0", 8)) + RiffChunk("INAM", std::string("Sine\0\0", 6));
    std::vector<TestFontZone> presetZones;
    if (!f.presetGlobal.gens.empty() || !f.presetGlobal.mods.empty()) presetZones.push_back(f.presetGlobal);
    presetZones.push_back({f.preset.gens + le16(41) + le16(0), f.preset.mods});
    std::string pbag, pmod, pgen;
    zones(presetZones, pbag, pmod, pgen);
    std::string phdr = name("Sine") + le16(f.program) + le16(f.bank) + le16(0) + le32(0) + le32(0) + le32(0) +
                       name("EOP") + le16(0) + le16(0) + le16(uint16_t(presetZones.size())) + le32(0) + le32(0) +
                       le32(0);
    pbag += le16(uint16_t(pgen.size() / 4)) + le16(uint16_t(pmod.size() / 10));
    pmod += std::string(10, '\0');
    pgen += le16(0) + le16(0);
    std::vector<TestFontZone> instZones;
    if (!f.instrumentGlobal.gens.empty() || !f.instrumentGlobal.mods.empty()) instZones.push_back(f.instrumentGlobal);
    for (const TestFontZone& z : f.instrumentZones)
        instZones.push_back({le16(54) + le16(1) + z.gens + le16(53) + le16(0), z.mods});  // loop, sample 0
    std::string ibag, imod, igen;
    zones(instZones, ibag, imod, igen);
    std::string inst = name("Sine") + le16(0) + name("EOI") + le16(uint16_t(instZones.size()));
    ibag += le16(uint16_t(igen.size() / 4)) + le16(uint16_t(imod.size() / 10));
    imod += std::string(10, '\0');
    igen += le16(0) + le16(0);
    std::string shdr = name("Sine") + le32(0) + le32(f.sampleEnd) + le32(f.loopStart) + le32(f.loopEnd) +
                       le32(f.sampleRate) + char(f.rootKey) + char(0) + le16(0) + le16(f.sampleType) +
                       std::string(46, '\0');
    std::string pdta = RiffChunk("phdr", phdr) + RiffChunk("pbag", pbag) + RiffChunk("pmod", pmod) +
                       RiffChunk("pgen", pgen) + RiffChunk("inst", inst) + RiffChunk("ibag", ibag) +
                       RiffChunk("imod", imod) + RiffChunk("igen", igen) + RiffChunk("shdr", shdr);
    std::string body = "sfbk" + RiffList("INFO", info) + RiffList("sdta", RiffChunk("smpl", f.sampleData)) +
                       RiffList("pdta", pdta);
    return RiffChunk("RIFF", body);
}

// The sine font: one preset (bank 0, program 0) of one instrument playing
// one mono sample looped continuously, root key 69. sampleData (the smpl
// chunk) and sampleType default to the sine above; a compressed twin
// passes its Ogg Vorbis bytes and type 0x11 with major version 3.
// instrumentGens: further generator records (four bytes each, see
// SoundFontGen) of the instrument's zone, before its sample.
inline std::string SineSoundFontBytes(const std::string& sampleData = SineFontSamples(), uint16_t sampleType = 1,
                                      uint16_t majorVersion = 2, uint32_t sampleEnd = kSineFontFrames,
                                      uint32_t loopStart = kSineFontLoopStart, uint32_t loopEnd = kSineFontLoopEnd,
                                      const std::string& instrumentGens = std::string()) {
    TestSoundFont f;
    f.sampleData = sampleData;
    f.sampleType = sampleType;
    f.majorVersion = majorVersion;
    f.sampleEnd = sampleEnd;
    f.loopStart = loopStart;
    f.loopEnd = loopEnd;
    f.instrumentZones = {TestFontZone{instrumentGens, std::string()}};
    return TestSoundFontBytes(f);
}
