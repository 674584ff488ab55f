#include "playlists/playlist_text.h"

#include <cstring>
#include <map>

#include "trackinfo/text_encoding.h"

namespace {

// [begin, end) without leading characters in lead and trailing ones in trail.
void Trim(const char*& begin, const char*& end, const char* lead, const char* trail) {
    while (begin < end && std::strchr(lead, *begin) != nullptr && *begin != '\0') ++begin;
    while (end > begin && std::strchr(trail, end[-1]) != nullptr && end[-1] != '\0') --end;
}

// The line that starts at line, up to its LF, with blanks and tabs cut at
// both ends and a CR at its end: [begin, end). line moves to the next one;
// false once it has reached stop.
bool NextTrimmedLine(const char*& line, const char* stop, const char*& begin, const char*& end) {
    if (line >= stop) return false;
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(stop - line)));
    begin = line;
    end = lineEnd != nullptr ? lineEnd : stop;
    line = lineEnd != nullptr ? lineEnd + 1 : stop;
    Trim(begin, end, " \t", " \t\r");
    return true;
}

bool HasUtf8Bom(const unsigned char* data, size_t length) {
    return length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
}

bool HasUtf16Bom(const unsigned char* data, size_t length) {
    return length >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(text[i]) != prefix[i]) return false;
    return true;
}

bool IsHttpUrlNoCase(const std::string& text) {
    return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

// One pair of enclosing quotes, as the profile reader drops them.
std::string Unquote(const char* begin, const char* end) {
    if (end - begin >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin) {
        ++begin;
        --end;
    }
    return std::string(begin, end);
}

// The key=value lines of the first [playlist] section, keys lower-cased.
std::map<std::string, std::string> ReadPlaylistSection(const char* text, size_t length) {
    std::map<std::string, std::string> values;
    const char* const stop = text + length;
    bool inSection = false;
    bool sectionSeen = false;
    for (const char* line = text; line < stop;) {
        const char* lineEnd = line;
        while (lineEnd < stop && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
        const char* next = lineEnd < stop ? lineEnd + 1 : stop;
        const char* begin = line;
        const char* end = lineEnd;
        Trim(begin, end, " \t", " \t");
        line = next;
        if (begin == end) continue;
        if (*begin == '[') {
            const char* close = static_cast<const char*>(std::memchr(begin, ']', static_cast<size_t>(end - begin)));
            const char* nameBegin = begin + 1;
            const char* nameEnd = close != nullptr ? close : end;
            Trim(nameBegin, nameEnd, " \t", " \t");
            bool isPlaylist = LowerAscii(std::string(nameBegin, nameEnd)) == "playlist";
            // Only the first [playlist] section is read.
            if (inSection || (isPlaylist && sectionSeen)) break;
            inSection = isPlaylist;
            sectionSeen = sectionSeen || isPlaylist;
            continue;
        }
        if (!inSection) continue;
        const char* equals = static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
        if (equals == nullptr) continue;
        const char* keyBegin = begin;
        const char* keyEnd = equals;
        Trim(keyBegin, keyEnd, " \t", " \t");
        const char* valueBegin = equals + 1;
        const char* valueEnd = end;
        Trim(valueBegin, valueEnd, " \t", " \t");
        values.emplace(LowerAscii(std::string(keyBegin, keyEnd)), Unquote(valueBegin, valueEnd));
    }
    return values;
}

std::vector<std::string> M3uLines(const unsigned char* data, size_t length, bool keepDirectives) {
    std::vector<std::string> lines;
    if (data == nullptr) return lines;
    std::string converted;
    const char* text = reinterpret_cast<const char*>(data);
    const char* stop = text + length;
    if (HasUtf16Bom(data, length)) {
        converted = Utf16ToUtf8(data + 2, length - 2, data[0] == 0xFE);
        text = converted.data();
        stop = text + converted.size();
    } else if (HasUtf8Bom(data, length)) {
        text += 3;
    }
    for (const char* line = text; line < stop;) {
        // CR LF, LF and a lone CR each end a line; the empty line between
        // the CR and the LF of a pair is skipped below.
        const char* lineEnd = line;
        while (lineEnd < stop && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
        const char* next = lineEnd < stop ? lineEnd + 1 : stop;
        const char* nul = static_cast<const char*>(std::memchr(line, '\0', static_cast<size_t>(lineEnd - line)));
        const char* begin = line;
        const char* end = nul != nullptr ? nul : lineEnd;
        line = next;
        Trim(begin, end, " \t", "\t\n\r ");
        if (begin == end || (*begin == '#' && !keepDirectives)) continue;
        lines.emplace_back(begin, end);
    }
    return lines;
}

// A value as the profile reader hands it over: up to its first NUL.
std::string ProfileValue(const std::map<std::string, std::string>& values, const std::string& key) {
    auto found = values.find(key);
    return found == values.end() ? std::string() : std::string(found->second.c_str());
}

}  // namespace

std::vector<std::string> ReadM3uLines(const unsigned char* data, size_t length) {
    return M3uLines(data, length, false);
}

std::vector<std::string> ReadM3uAllLines(const unsigned char* data, size_t length) {
    return M3uLines(data, length, true);
}

std::vector<PlsEntry> ReadPlsEntries(const unsigned char* data, size_t length) {
    std::vector<PlsEntry> entries;
    if (data == nullptr) return entries;
    std::string text;
    if (HasUtf16Bom(data, length)) {
        text = Utf16ToUtf8(data + 2, length - 2, data[0] == 0xFE);
    } else if (HasUtf8Bom(data, length)) {
        text.assign(reinterpret_cast<const char*>(data) + 3, length - 3);
    } else {
        text.assign(reinterpret_cast<const char*>(data), length);
    }
    const std::map<std::string, std::string> values = ReadPlaylistSection(text.data(), text.size());
    for (int n = 1; n <= MaxPlsEntries; ++n) {
        std::string file = ProfileValue(values, "file" + std::to_string(n));
        if (file.empty()) break;
        entries.push_back(PlsEntry{std::move(file), ProfileValue(values, "title" + std::to_string(n))});
    }
    return entries;
}

std::vector<std::string> ReadPlsFileValues(const unsigned char* data, size_t length) {
    std::vector<std::string> values;
    for (PlsEntry& entry : ReadPlsEntries(data, length)) values.push_back(std::move(entry.file));
    return values;
}

std::string FindStreamUrlInPlaylistBody(const char* body, size_t length) {
    if (body == nullptr || length == 0) return std::string();
    const std::string original(body, length);
    const std::string lowered = LowerAscii(original);

    // PLS form: both "[playlist]" and "file1=" somewhere, in any case.
    size_t file1 = lowered.find("file1=");
    if (lowered.find("[playlist]") != std::string::npos && file1 != std::string::npos) {
        const char* begin = original.data() + file1 + 6;
        const char* end = begin;
        const char* const stop = original.data() + original.size();
        while (end < stop && *end != '\r' && *end != '\n') ++end;
        Trim(begin, end, " \t", " \t");
        std::string value(begin, end);
        // Any other kind of value (a share, a local path) falls through to
        // the line form.
        if (IsHttpUrlNoCase(value)) return value;
    }

    // Line form: the first line that begins with "http://" or "https://".
    const char* const stop = original.data() + original.size();
    const char *line = original.data(), *begin = nullptr, *end = nullptr;
    while (NextTrimmedLine(line, stop, begin, end)) {
        size_t size = static_cast<size_t>(end - begin);
        if (size == 0 || *begin == '#') continue;
        if ((size >= 7 && std::memcmp(begin, "http://", 7) == 0) ||
            (size >= 8 && std::memcmp(begin, "https://", 8) == 0))
            return std::string(begin, end);
    }
    return std::string();
}

bool IsHlsPlaylistBody(const char* body, size_t length) {
    if (body == nullptr) return false;
    bool first = true;
    const char *line = body, *begin = nullptr, *end = nullptr;
    while (NextTrimmedLine(line, body + length, begin, end)) {
        const size_t size = static_cast<size_t>(end - begin);
        if (first) {
            // The audio library knows an HLS playlist by these first bytes.
            if (begin != body || size != 7 || std::memcmp(begin, "#EXTM3U", 7) != 0) return false;
            first = false;
            continue;
        }
        if (size >= 7 && std::memcmp(begin, "#EXT-X-", 7) == 0) return true;
    }
    return false;
}
