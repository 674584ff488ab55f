// Fuzzes the M3U line reader, the PLS section reader and the stream-URL
// scanner of downloaded playlists with the input as a whole file or body,
// and the resolving of an entry against its playlist's path with the input
// split at its first line end into the two.
#include <cstdint>
#include <cstring>
#include <string>

#include "playlists/playlist_text.h"
#include "playlists/playlists.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool Within(const std::string& part, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    return text.find(part) != std::string::npos;
}

// Each byte as the character of the same number.
std::wstring Widened(const uint8_t* data, size_t size) { return std::wstring(data, data + size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A UTF-16 body comes back converted, so its lines are not pieces of it.
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    size_t total = 0;
    for (const std::string& line : ReadM3uLines(data, size)) {
        // Each line is a trimmed, non-comment piece of the input itself.
        FUZZ_CHECK(!line.empty() && line[0] != '#' && line[0] != ' ' && line[0] != '\t');
        FUZZ_CHECK(std::memchr(line.data(), '\0', line.size()) == nullptr);
        FUZZ_CHECK(std::memchr(line.data(), '\n', line.size()) == nullptr);
        FUZZ_CHECK(std::memchr(line.data(), '\r', line.size()) == nullptr);
        if (!utf16) FUZZ_CHECK(Within(line, data, size));
        total += line.size();
    }
    if (!utf16) FUZZ_CHECK(total <= size);

    // The reader that keeps the '#' lines gives the same lines with them.
    size_t entries = 0;
    for (const std::string& line : ReadM3uAllLines(data, size)) {
        FUZZ_CHECK(!line.empty() && line[0] != ' ' && line[0] != '\t');
        FUZZ_CHECK(std::memchr(line.data(), '\n', line.size()) == nullptr);
        if (line[0] != '#') ++entries;
    }
    FUZZ_CHECK(entries == ReadM3uLines(data, size).size());

    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    if (split != nullptr && split + 1 < data + size) {
        const std::wstring playlist = Widened(data, static_cast<size_t>(split - data));
        const std::wstring entry = Widened(split + 1, static_cast<size_t>(data + size - split - 1));
        const PlaylistPlace place = PlaylistPlaceOf(playlist);
        FUZZ_CHECK(place.folder.size() <= playlist.size() && place.root.size() <= playlist.size());
        FUZZ_CHECK(!ResolvePlaylistEntry(place, entry).empty());
    }

    const auto values = ReadPlsFileValues(data, size);
    FUZZ_CHECK(values.size() <= static_cast<size_t>(MaxPlsEntries));
    for (const std::string& value : values) FUZZ_CHECK(!value.empty());
    // The entries with their titles are the same files, in the same order.
    const auto titled = ReadPlsEntries(data, size);
    FUZZ_CHECK(titled.size() == values.size());
    for (size_t i = 0; i < titled.size(); ++i) FUZZ_CHECK(titled[i].file == values[i]);

    const std::string url = FindStreamUrlInPlaylistBody(reinterpret_cast<const char*>(data), size);
    if (!url.empty()) {
        FUZZ_CHECK(Within(url, data, size));
        FUZZ_CHECK(url.find('\n') == std::string::npos);
        // Only http and https, in any case.
        std::string scheme = url.substr(0, 8);
        for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        FUZZ_CHECK(scheme.compare(0, 7, "http://") == 0 || scheme == "https://");
    }

    // An HLS playlist starts as the audio library knows one.
    if (IsHlsPlaylistBody(reinterpret_cast<const char*>(data), size))
        FUZZ_CHECK(size >= 7 && std::memcmp(data, "#EXTM3U", 7) == 0 && Within("#EXT-X-", data, size));
    return 0;
}
