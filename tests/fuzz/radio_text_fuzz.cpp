// Fuzzes the radio directories' text scanners, the JSON string decoder
// that the YouTube readers share, the three answer readers,
// the playlist-link and web-stream tests and the query encoder with the
// input as an answer body: bytes widened one to one, or UTF-16LE after its
// byte-order mark, so surrogates and code units above 0xFF are reached.
#include <cstdint>
#include <string>

#include "radio/radio.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/json_escapes.h"

namespace {

// With a leading UTF-16LE byte-order mark (FF FE), the following bytes pair up low byte first, so
// FF FE 41 00 3D D8 gives L"A" followed by unit 0xD83D; the i + 1 < size bound drops an odd
// trailing byte. Otherwise each byte becomes the unit of the same number.
std::wstring Body(const uint8_t* data, size_t size) {
    std::wstring text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        for (size_t i = 2; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    } else {
        for (size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(data[i]);
    }
    return text;
}

// An empty part is always found, since find of an empty string returns 0.
bool Within(const std::wstring& part, const std::wstring& text) { return text.find(part) != std::wstring::npos; }

// Only uppercase digits pass, so the encoder's %XX escapes must be uppercase.
bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); }

void CheckQueryEncoding(const std::wstring& text) {
    const std::wstring encoded = UrlEncodeQuery(text);
    for (size_t i = 0; i < encoded.size(); ++i) {
        const wchar_t c = encoded[i];
        // A '%' needs two hex digits after it; i += 2 skips them so they are not judged against
        // the plain set.
        if (c == L'%') {
            FUZZ_CHECK(i + 2 < encoded.size() && IsHex(encoded[i + 1]) && IsHex(encoded[i + 2]));
            i += 2;
            continue;
        }
        // Unlike the YouTube encoder's check, '+' also passes here.
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                           c == L'-' || c == L'.' || c == L'_' || c == L'~' || c == L'+';
        FUZZ_CHECK(plain);
    }
}

// The empty key is fed to every lookup too, so each scanner meets a key that matches anywhere.
void CheckScanners(const std::wstring& text) {
    // Decoding never lengthens a value.
    for (const wchar_t* key : {L"name", L"url", L"id", L""}) {
        FUZZ_CHECK(GetJsonString(text, key).size() <= text.size());
        FUZZ_CHECK(GetJsonValue(text, key).size() <= text.size());
        FUZZ_CHECK(Within(GetXmlAttribute(text, key), text));
        const int64_t number = GetJsonInt(text, key);
        // Only the digits are sought, since a minus sign in the text may be apart from them or
        // absent.
        if (number != 0) FUZZ_CHECK(Within(std::to_wstring(number < 0 ? -number : number), text));
    }
    size_t total = 0;
    for (const std::wstring& object : JsonObjects(text)) {
        FUZZ_CHECK(object.size() >= 2 && object.front() == L'{' && object.back() == L'}');
        FUZZ_CHECK(Within(object, text));
        total += object.size();
    }
    // The lengths together may not exceed the text, so the objects returned cannot be spans that
    // add up to more than it.
    FUZZ_CHECK(total <= text.size());
    // The array is cut from the first '[' and must start at that bracket.
    const size_t open = text.find(L'[');
    if (open != std::wstring::npos) {
        const std::wstring array = CutJsonArray(text, open);
        FUZZ_CHECK(!array.empty() && array.front() == L'[' && Within(array, text));
    }
    for (const std::wstring& outline : OpmlOutlines(text)) {
        FUZZ_CHECK(outline.compare(0, 8, L"<outline") == 0);
        FUZZ_CHECK(Within(outline, text));
    }
    // Decoding only shortens, and leaves none of its three entities behind.
    const std::wstring decoded = DecodeOpmlEntities(text);
    FUZZ_CHECK(decoded.size() <= text.size());
    for (const wchar_t* entity : {L"&amp;", L"&apos;", L"&quot;"}) FUZZ_CHECK(!Within(entity, decoded));
}

// Without a backslash there is nothing to decode, so the text must come back unchanged.
void CheckJsonDecoder(const std::wstring& text) {
    const std::wstring decoded = DecodeJsonEscapes(text);
    FUZZ_CHECK(decoded.size() <= text.size());
    if (text.find(L'\\') == std::wstring::npos) FUZZ_CHECK(decoded == text);
    // Any text, written escaped, reads back.
    FUZZ_CHECK(GetJsonString(L"{\"name\":\"" + JsonEscaped(text) + L"\"}", L"name") == JsonDecodedForm(text));
}

// Seeding results with one default entry, and reusing the vector across the three readers, makes a
// reader that fails to clear it break the found check or the provider check.
void CheckReaders(const std::wstring& text) {
    // Each reader empties what it is given first.
    StationResults results(1);
    bool found;
    found = ReadRadioBrowserAnswer(text, results);
    FUZZ_CHECK(found == !results.empty());
    for (const StationResult& r : results) {
        FUZZ_CHECK(r.provider == RadioProvider::RadioBrowser && !r.name.empty() && !r.url.empty());
        FUZZ_CHECK(r.name.size() <= text.size() && r.url.size() <= text.size());
    }
    found = ReadTuneInAnswer(text, results);
    FUZZ_CHECK(found == !results.empty());
    for (const StationResult& r : results) FUZZ_CHECK(r.provider == RadioProvider::TuneIn && !r.url.empty());
    found = ReadIHeartRadioAnswer(text, results);
    FUZZ_CHECK(found == !results.empty());
    for (const StationResult& r : results) {
        FUZZ_CHECK(r.provider == RadioProvider::IHeartRadio && !r.stationId.empty());
        FUZZ_CHECK(r.stationId.size() <= text.size());
    }
    // The stream answer is only bounded by the body's length.
    FUZZ_CHECK(ReadIHeartStreamAnswer(text).size() <= text.size());
}

// The length floors and, for a web stream, the absence of control characters and DEL are what a
// positive answer must imply.
void CheckUrlTests(const std::wstring& text) {
    if (IsPlaylistUrl(text)) FUZZ_CHECK(text.size() >= 5);
    if (IsWebStreamUrl(text)) {
        FUZZ_CHECK(text.size() >= 7);
        for (wchar_t c : text) FUZZ_CHECK(static_cast<uint32_t>(c) >= 0x20 && c != 0x7F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each check takes the same const text, so their order does not matter.
    const std::wstring text = Body(data, size);
    CheckScanners(text);
    CheckJsonDecoder(text);
    CheckReaders(text);
    CheckUrlTests(text);
    CheckQueryEncoding(text);
    return 0;
}
