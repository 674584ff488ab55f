// Fuzzes the M3U line reader, the PLS section reader and the stream-URL
// scanner of downloaded playlists with the input as a whole file or body.
#include <cstdint>
#include <cstring>
#include <string>

#include "playlists/playlist_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool Within(const std::string& part, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    return text.find(part) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t total = 0;
    for (const std::string& line : ReadM3uLines(data, size)) {
        // Each line is a trimmed, non-comment piece of the input itself.
        FUZZ_CHECK(!line.empty() && line[0] != '#' && line[0] != ' ' && line[0] != '\t');
        FUZZ_CHECK(std::memchr(line.data(), '\0', line.size()) == nullptr);
        FUZZ_CHECK(std::memchr(line.data(), '\n', line.size()) == nullptr);
        FUZZ_CHECK(Within(line, data, size));
        total += line.size();
    }
    FUZZ_CHECK(total <= size);

    const auto values = ReadPlsFileValues(data, size);
    FUZZ_CHECK(values.size() <= static_cast<size_t>(MaxPlsEntries));
    for (const std::string& value : values) FUZZ_CHECK(!value.empty());

    const std::string url = FindStreamUrlInPlaylistBody(reinterpret_cast<const char*>(data), size);
    if (!url.empty()) {
        FUZZ_CHECK(Within(url, data, size));
        FUZZ_CHECK(url.find('\n') == std::string::npos);
        // Only http and https, in any case.
        std::string scheme = url.substr(0, 8);
        for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        FUZZ_CHECK(scheme.compare(0, 7, "http://") == 0 || scheme == "https://");
    }
    return 0;
}
