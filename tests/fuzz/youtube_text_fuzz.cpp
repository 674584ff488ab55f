// Fuzzes the YouTube text routines: the JSON string scanner, the entity
// decoder, the Data API reader, yt-dlp's line reader and stream-URL pick,
// the link classification, the query encoding and the command line, whose
// last argument must split back out whole by the platform's rules.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/json_escapes.h"
#include "youtube/youtube_text.h"

namespace {

// Bytes below 0xF0 are characters of their own value; 0xF0 or more takes
// the next two bytes as one 16-bit unit, so surrogates and any other unit
// can occur while dictionary words stay whole.
std::wstring WideOf(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < 0xF0 || i + 2 >= size) {
            text += static_cast<wchar_t>(data[i]);
        } else {
            text += static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        }
    }
    return text;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); }

// The platform's splitting of the arguments after the program name (the
// rules CommandLineToArgvW and the C runtime follow for what we write).
std::vector<std::wstring> SplitArguments(const std::wstring& line) {
    size_t i = 0;
    // The program name: up to the closing quote, without escapes.
    if (i < line.size() && line[i] == L'"') {
        i = line.find(L'"', 1);
        i = i == std::wstring::npos ? line.size() : i + 1;
    }
    std::vector<std::wstring> args;
    for (;;) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= line.size()) break;
        std::wstring arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    arg += L'"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = WideOf(data, size);
    const size_t split = text.find(L'\x01');
    const std::wstring key = split == std::wstring::npos ? L"title" : text.substr(0, split);

    // Decoding never lengthens a text.
    FUZZ_CHECK(ExtractJsonString(text, key).size() <= text.size());
    FUZZ_CHECK(DecodeHtmlEntities(text).size() <= text.size());
    // Any title, written escaped, reads back through the shared decoder.
    FUZZ_CHECK(ExtractJsonString(L"{\"title\": \"" + JsonEscaped(text) + L"\"}", L"title") == JsonDecodedForm(text));

    std::vector<YouTubeResult> results;
    std::wstring token;
    const bool api = ReadYouTubeApiAnswer(text, results, token);
    FUZZ_CHECK(api == !results.empty());
    ReadYtDlpResults(text, results);
    for (const YouTubeResult& r : results) {
        FUZZ_CHECK(IsYouTubeId(r.videoId));
        FUZZ_CHECK(!r.title.empty());
    }

    std::wstring url = L"untouched";
    if (PickStreamUrl(text, url)) {
        FUZZ_CHECK(StartsWith(url, L"http://") || StartsWith(url, L"https://"));
        FUZZ_CHECK(url.find(L'\n') == std::wstring::npos);
        FUZZ_CHECK(url.back() != L' ' && url.back() != L'\t' && url.back() != L'\r');
        FUZZ_CHECK(text.find(url) != std::wstring::npos);
    }

    std::wstring id;
    bool isPlaylist = false, isChannel = false;
    const bool found = ParseYouTubeUrl(text, id, isPlaylist, isChannel);
    FUZZ_CHECK(found == !id.empty());
    FUZZ_CHECK(!(isPlaylist && isChannel));
    FUZZ_CHECK(text.find(id) != std::wstring::npos);

    // Only unreserved characters and %XX escapes.
    const std::wstring encoded = UrlEncode(text);
    for (size_t i = 0; i < encoded.size(); ++i) {
        const wchar_t c = encoded[i];
        if (c == L'%') {
            FUZZ_CHECK(i + 2 < encoded.size() && IsHex(encoded[i + 1]) && IsHex(encoded[i + 2]));
            i += 2;
            continue;
        }
        FUZZ_CHECK((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
                   c == L'.' || c == L'_' || c == L'~');
    }

    // The last argument comes back whole, as one argument.
    if (text.find(L'\0') == std::wstring::npos) {
        const std::vector<std::wstring> args =
            SplitArguments(BuildYtDlpCommandLine(L"C:\\tools\\yt-dlp.exe", {L"--dump-json", text}));
        FUZZ_CHECK(args.size() == 2);
        FUZZ_CHECK(args[0] == L"--dump-json");
        FUZZ_CHECK(args[1] == text);
    }
    return 0;
}
