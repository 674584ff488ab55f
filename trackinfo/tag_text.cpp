/*
 * Parses three block shapes over (pointer, length) buffers, keeping every search inside length
 * with memchr. List blocks are walked string by string with ForEachBlockString. Header blocks are
 * walked the same way, and each string is split further on line feeds. ICY metadata is first cut
 * at its first zero by MetaText and then searched for a quoted field. The stream-title parsers and
 * ParseLeadingInt work on the strings these return.
 */
#include "trackinfo/tag_text.h"

#include <climits>
#include <cstring>

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const char* s, size_t length, const char* prefix, size_t prefixLength) {
    if (length < prefixLength) return false;
    for (size_t i = 0; i < prefixLength; ++i)
        if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
    return true;
}

// Calls visit(string, length) for each zero-terminated string of a block
// until the empty string that ends it, or the end of the data; a last
// string without its terminator ends at the end of the data. Stops when
// visit returns false.
template <typename Visit>
void ForEachBlockString(const void* block, size_t length, Visit visit) {
    const char* b = static_cast<const char*>(block);
    size_t pos = 0;
    // A zero byte at the start of a string is the empty string that ends the block: "A=1\0B=2\0\0"
    // visits two strings.
    while (pos < length && b[pos] != 0) {
        const void* zero = std::memchr(b + pos, 0, length - pos);
        size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - b) : length;
        if (!visit(b + pos, end - pos)) return;
        // For an unterminated last string, pos goes past length and the loop condition ends the
        // walk.
        pos = end + 1;
    }
}

// The text of a metadata string: up to its first zero, never past length.
std::string MetaText(const void* meta, size_t length) {
    const char* m = static_cast<const char*>(meta);
    const void* zero = std::memchr(m, 0, length);
    return std::string(m, zero ? static_cast<size_t>(static_cast<const char*>(zero) - m) : length);
}

// The characters between position open (just after an opening double
// quote) and the next double quote; false when there is no closing quote
// or nothing follows the opening one.
bool QuotedValueAt(const std::string& text, size_t open, std::string& value) {
    // An opening quote as the last character has nothing after it, so the value is not found.
    if (open >= text.size()) return false;
    size_t close = text.find('"', open);
    if (close == std::string::npos) return false;
    value = text.substr(open, close - open);
    return true;
}

}  // namespace

std::string FindTagValue(const void* block, size_t length, const char* name) {
    if (!block || !name) return std::string();
    const size_t nameLength = std::strlen(name);
    std::string value;
    ForEachBlockString(block, length, [&](const char* s, size_t n) {
        // n > nameLength keeps s[nameLength] inside the string. For "ARTIST", "artist=Foo" gives
        // "Foo" and "ARTISTS=x" does not match. "ARTIST=" matches with an empty value and still
        // ends the walk.
        if (n > nameLength && s[nameLength] == '=' && StartsWithNoCase(s, n, name, nameLength)) {
            value.assign(s + nameLength + 1, n - nameLength - 1);
            return false;
        }
        return true;
    });
    return value;
}

std::string GetHeaderValue(const void* block, size_t length, const char* name) {
    if (!block || !name) return std::string();
    const size_t nameLength = std::strlen(name);
    std::string value;
    bool found = false;
    ForEachBlockString(block, length, [&](const char* s, size_t n) {
        size_t lineStart = 0;
        // lineStart may equal n, so an empty last line is checked. It reaches n + 1 only after the
        // final line.
        while (!found && lineStart <= n) {
            const void* lf = std::memchr(s + lineStart, '\n', n - lineStart);
            size_t lineEnd = lf ? static_cast<size_t>(static_cast<const char*>(lf) - s) : n;
            const char* line = s + lineStart;
            size_t lineLength = lineEnd - lineStart;
            if (lineLength > nameLength && line[nameLength] == ':' &&
                StartsWithNoCase(line, lineLength, name, nameLength)) {
                size_t v = nameLength + 1;
                while (v < lineLength && line[v] == ' ') ++v;
                size_t e = v;
                while (e < lineLength && line[e] != '\r') ++e;
                value.assign(line + v, e - v);
                found = true;
            }
            lineStart = lineEnd + 1;
        }
        // Returning false once a value is found stops the walk over the block's later strings.
        return !found;
    });
    return value;
}

std::string GetMetaField(const void* meta, size_t length, const char* name) {
    if (!meta || !name) return std::string();
    const std::string text = MetaText(meta, length);
    const std::string key = name;

    // The single-quoted value ends at "';", so an apostrophe inside is kept: StreamTitle='It's
    // Me'; gives "It's Me".
    size_t at = text.find(key + "='");
    if (at != std::string::npos) {
        const std::string v = text.substr(at + key.size() + 2);
        size_t end = v.find("';");
        if (end != std::string::npos) return v.substr(0, end);
        // A last field with no semicolon still loses its closing quote; otherwise the
        // double-quoted form is tried next.
        if (!v.empty() && v.back() == '\'') return v.substr(0, v.size() - 1);
    }
    at = text.find(key + "=\"");
    if (at != std::string::npos) {
        size_t open = at + key.size() + 2;
        size_t close = text.find('"', open);
        if (close != std::string::npos) return text.substr(open, close - open);
    }
    return std::string();
}

void ParseStreamTitleFields(const std::string& text, std::string& artist, std::string& title) {
    static const char kTextAttribute[] = " - text=\"";
    static const char kTitleAttribute[] = "title=\"";
    static const char kArtistAttribute[] = "artist=\"";

    // First structured form: Band - text="Song" ... gives artist "Band" and title "Song".
    // Subtracting 1 from sizeof drops the terminator, so the position lands just after the quote.
    size_t p = text.find(kTextAttribute);
    if (p != std::string::npos) {
        artist = text.substr(0, p);
        QuotedValueAt(text, p + sizeof kTextAttribute - 1, title);
        return;
    }
    // Second form: a title attribute is required, and the artist attribute is then searched
    // anywhere in the text.
    p = text.find(kTitleAttribute);
    if (p == std::string::npos) return;
    QuotedValueAt(text, p + sizeof kTitleAttribute - 1, title);
    p = text.find(kArtistAttribute);
    if (p != std::string::npos) QuotedValueAt(text, p + sizeof kArtistAttribute - 1, artist);
}

void SplitStreamTitle(const std::string& text, std::string& artist, std::string& title) {
    artist.clear();
    title.clear();
    ParseStreamTitleFields(text, artist, title);
    // A structured result is kept when either part was found.
    if (!artist.empty() || !title.empty()) return;
    artist.clear();
    title.clear();
    // The split is at the first " - ": "A - B - C" gives artist "A" and title "B - C".
    size_t dash = text.find(" - ");
    if (dash != std::string::npos) {
        artist = text.substr(0, dash);
        title = text.substr(dash + 3);
        return;
    }
    title = text;
}

int ParseLeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // The negative limit is 2147483648, so INT_MIN itself is reachable. Clamping during
    // accumulation keeps the long long from overflowing: "99999999999" gives 2147483647.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}
