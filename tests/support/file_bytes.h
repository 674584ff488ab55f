// The bytes of the small files tests make for themselves: a settings file in
// the program's UTF-16 form and RIFF WAVE files. Header-only and free of
// windows.h, so every test program and benchmark can use them without
// linking anything.
#pragma once

#include <cstdint>
#include <string>

// Appends v little-endian.
inline void E2eAppendLe16(std::string& bytes, uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void E2eAppendLe32(std::string& bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A settings file as the program keeps it: UTF-16LE with its byte-order mark.
inline std::string E2eUtf16File(const std::wstring& text) {
    std::string bytes("\xFF\xFE");
    for (wchar_t c : text) E2eAppendLe16(bytes, static_cast<uint16_t>(c));
    return bytes;
}

// WAVE format tags of the "fmt " chunk.
constexpr uint16_t kWavPcm = 1;
constexpr uint16_t kWavFloat = 3;

// A RIFF WAVE file around data (interleaved little-endian samples of bits
// each, in format kWavPcm or kWavFloat) at rate with channels. chunks (whole
// RIFF chunks, such as a "LIST" of INFO items) go between the format and the
// data.
inline std::string E2eWavFile(const std::string& data, uint32_t rate, uint16_t channels, uint16_t bits = 16,
                              uint16_t format = kWavPcm, const std::string& chunks = std::string()) {
    const uint16_t blockBytes = static_cast<uint16_t>(channels * (bits / 8));
    std::string file = "RIFF";
    E2eAppendLe32(file, static_cast<uint32_t>(4 + 8 + 16 + chunks.size() + 8 + data.size()));
    file += "WAVEfmt ";
    E2eAppendLe32(file, 16);
    E2eAppendLe16(file, format);
    E2eAppendLe16(file, channels);
    E2eAppendLe32(file, rate);
    E2eAppendLe32(file, rate * blockBytes);  // bytes per second
    E2eAppendLe16(file, blockBytes);
    E2eAppendLe16(file, bits);
    file += chunks;
    file += "data";
    E2eAppendLe32(file, static_cast<uint32_t>(data.size()));
    file += data;
    return file;
}

// A silent WAV file of 8 kHz mono 16-bit samples, the given seconds long.
inline std::string E2eSilentWav(double seconds) {
    return E2eWavFile(std::string(static_cast<size_t>(8000 * seconds) * 2, '\0'), 8000, 1);
}
