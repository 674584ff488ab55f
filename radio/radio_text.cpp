// The plain text side of the radio subsystem: scanners over the directories'
// answers, the answer readers and the URL rules. Free of windows.h. Every
// operation is one forward pass over its text, whatever the text holds.
#include "radio/radio.h"

#include <cstdint>

namespace {

// Only ASCII A–Z are lowered. Every other character is returned unchanged.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || Lower(text[i]) != prefix[i]) return false;
    return true;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// U+FFFD stands in for any code point that cannot be stored.
constexpr uint32_t kReplacement = 0xFFFD;

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The four hex digits of \uXXXX at text[at...]; -1 when they are not four.
int32_t FourHex(const std::wstring& text, size_t at) {
    if (at + 4 > text.size()) return -1;
    int32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// Where the value after "key": starts, or npos.
size_t AfterKeyColon(const std::wstring& text, const std::wstring& key) {
    const std::wstring pattern = L"\"" + key + L"\":";
    size_t at = text.find(pattern);
    return at == std::wstring::npos ? at : at + pattern.size();
}

size_t SkipBlanksAndTabs(const std::wstring& text, size_t at) {
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
    return at;
}

// Space plus the controls from tab to carriage return (0x09–0x0D).
bool IsWhiteSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// A signed decimal integer at the start of text[at...]: leading white
// space, an optional sign, digits up to the first non-digit; 0 without a
// digit and for a value beyond int32.
int32_t LeadingInt(const std::wstring& text, size_t at) {
    while (at < text.size() && IsWhiteSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    int64_t value = 0;
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        if (value > limit) return 0;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// From text[open] (an opening bracket) with depth 1 to the matching close,
// quotes flipping an in-string flag unless escaped; the index just after the
// close, or npos when the text ended first.
size_t MatchingClose(const std::wstring& text, size_t open, wchar_t opening, wchar_t closing) {
    int64_t depth = 1;
    bool inString = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'"' && text[i - 1] != L'\\') {
            inString = !inString;
        } else if (!inString) {
            if (c == opening) ++depth;
            else if (c == closing && --depth == 0) return i + 1;
        }
    }
    return std::wstring::npos;
}

// Every occurrence of entity replaced by one character, in one pass; with
// again, a replacement that forms the entity anew with what follows is
// replaced too, as a search from the start after each replacement would.
std::wstring ReplaceEntity(const std::wstring& text, const std::wstring& entity, wchar_t by) {
    if (!Contains(text, entity)) return text;
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == entity.back() && EndsWith(out, entity)) {
            out.resize(out.size() - entity.size());
            out += by;
        }
    }
    return out;
}

// A record is kept only when its name and the field passed as needed are both non-empty. Callers
// pass a copy of that field taken before moving the record.
void StoreIf(StationResults& results, StationResult&& r, const std::wstring& needed) {
    if (!r.name.empty() && !needed.empty()) results.push_back(std::move(r));
}

}  // namespace

// Values above U+10FFFF and surrogate code points become U+FFFD. With a 16-bit wchar_t, U+1F600 is
// written as the pair D83D DE00: 0xF600 >> 10 gives 0x3D and 0xF600 & 0x3FF gives 0x200.
void AppendCodePoint(std::wstring& out, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = kReplacement;
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        return;
    }
    out += static_cast<wchar_t>(c);
}

// A trailing lone backslash is copied as is. The short escapes for backspace, form feed, newline,
// return and tab all become one space, so decoded names stay on one line.
std::wstring DecodeJsonEscapes(const std::wstring& raw) {
    std::wstring out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != L'\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const wchar_t e = raw[i + 1];
        switch (e) {
            case L'"':
            case L'\\':
            case L'/':
                out += e;
                ++i;
                continue;
            case L'b':
            case L'f':
            case L'n':
            case L'r':
            case L't':
                out += L' ';
                ++i;
                continue;
            default: break;
        }
        // An unknown escape such as \x keeps its backslash here, and the loop then copies x as an
        // ordinary character.
        const int32_t unit = e == L'u' ? FourHex(raw, i + 2) : -1;
        if (unit < 0) {
            out += raw[i];  // not an escape we know: kept as written
            continue;
        }
        i += 5;
        if (unit < 0x20) {
            out += L' ';  // a control character, as the short escapes give it
            continue;
        }
        if (unit >= 0xD800 && unit < 0xDC00 && i + 2 < raw.size() && raw[i + 1] == L'\\' && raw[i + 2] == L'u') {
            const int32_t low = FourHex(raw, i + 3);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendCodePoint(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                         (static_cast<uint32_t>(low) - 0xDC00));
                i += 6;
                continue;
            }
        }
        AppendCodePoint(out, static_cast<uint32_t>(unit));  // a lone surrogate becomes U+FFFD
    }
    return out;
}

// start is just after the opening quote. Without a closing quote the value runs to the end of the
// text. A final backslash can step close one past the end, and close is clamped back.
std::wstring ReadJsonString(const std::wstring& text, size_t start) {
    // A backslash escapes the character after it, so "C:\\" ends at its quote.
    size_t close = start;
    while (close < text.size() && text[close] != L'"') close += text[close] == L'\\' ? 2 : 1;
    if (close > text.size()) close = text.size();
    return DecodeJsonEscapes(text.substr(start, close - start));
}

// Only a quoted value written directly after the colon, with no space, is found. A number, null,
// or spaced value gives "".
std::wstring GetJsonString(const std::wstring& text, const std::wstring& key) {
    const std::wstring pattern = L"\"" + key + L"\":\"";
    size_t at = text.find(pattern);
    return at == std::wstring::npos ? std::wstring() : ReadJsonString(text, at + pattern.size());
}

// "bitrate": 128 gives 128. A missing key, or a quoted "128", gives 0, because LeadingInt stops at
// the quote.
int32_t GetJsonInt(const std::wstring& text, const std::wstring& key) {
    size_t at = AfterKeyColon(text, key);
    return at == std::wstring::npos ? 0 : LeadingInt(text, SkipBlanksAndTabs(text, at));
}

// An unquoted value runs up to the next comma or closing bracket: "id": 1234} gives "1234". Spaces
// before that end are kept. A quoted value is decoded like GetJsonString.
std::wstring GetJsonValue(const std::wstring& text, const std::wstring& key) {
    size_t at = AfterKeyColon(text, key);
    if (at == std::wstring::npos) return std::wstring();
    at = SkipBlanksAndTabs(text, at);
    if (at >= text.size()) return std::wstring();
    if (text[at] == L'"') return ReadJsonString(text, at + 1);
    size_t end = text.find_first_of(L",}]", at);
    return text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
}

// The value is cut at the next quote and returned undecoded. A value with no closing quote gives
// "".
std::wstring GetXmlAttribute(const std::wstring& element, const std::wstring& name) {
    const std::wstring pattern = name + L"=\"";
    size_t at = element.find(pattern);
    if (at == std::wstring::npos) return std::wstring();
    size_t start = at + pattern.size();
    size_t end = start < element.size() ? element.find(L'"', start) : std::wstring::npos;
    return end == std::wstring::npos ? std::wstring() : element.substr(start, end - start);
}

// Scanning resumes after each object's close, so objects nested inside one are returned only as
// part of it. Text between objects, such as commas and array brackets, is skipped.
std::vector<std::wstring> JsonObjects(const std::wstring& text) {
    std::vector<std::wstring> objects;
    size_t at = 0;
    for (;;) {
        size_t open = text.find(L'{', at);
        if (open == std::wstring::npos) break;
        size_t end = MatchingClose(text, open, L'{', L'}');
        if (end == std::wstring::npos) break;  // an unterminated object is dropped
        objects.push_back(text.substr(open, end - open));
        at = end;
    }
    return objects;
}

// open must index a '['. An unclosed array gives the rest of the text from open.
std::wstring CutJsonArray(const std::wstring& text, size_t open) {
    if (open >= text.size()) return std::wstring();
    size_t end = MatchingClose(text, open, L'[', L']');
    return text.substr(open, end == std::wstring::npos ? std::wstring::npos : end - open);
}

// Each element runs from "<outline" to just past the "/>" that ends it. The next search begins one
// character after end.
std::vector<std::wstring> OpmlOutlines(const std::wstring& text) {
    std::vector<std::wstring> elements;
    // Once "/>" is missing after one start it is missing after every later
    // one: it is not looked for again.
    bool haveSlashClose = true;
    size_t at = 0;
    for (;;) {
        size_t start = text.find(L"<outline", at);
        if (start == std::wstring::npos) break;
        size_t end = haveSlashClose ? text.find(L"/>", start) : std::wstring::npos;
        if (end == std::wstring::npos) {
            haveSlashClose = false;
            end = text.find(L"</outline>", start);
            if (end == std::wstring::npos) break;
        }
        elements.push_back(text.substr(start, end + 2 - start));
        at = end + 1;
    }
    return elements;
}

// &amp; is decoded first, so "&amp;quot;" becomes "&quot;" and then '"'. Other entities, such as
// &lt;, are left as written.
std::wstring DecodeOpmlEntities(const std::wstring& text) {
    return ReplaceEntity(ReplaceEntity(ReplaceEntity(text, L"&amp;", L'&'), L"&apos;", L'\''), L"&quot;", L'"');
}

// url_resolved is preferred over url. Objects without a name or any URL are dropped. The result is
// true when at least one station was kept.
bool ReadRadioBrowserAnswer(const std::wstring& body, StationResults& results) {
    results.clear();
    for (const std::wstring& object : JsonObjects(body)) {
        StationResult r;
        r.provider = RadioProvider::RadioBrowser;
        r.name = GetJsonString(object, L"name");
        r.url = GetJsonString(object, L"url_resolved");
        if (r.url.empty()) r.url = GetJsonString(object, L"url");
        r.location = GetJsonString(object, L"country");
        r.codec = GetJsonString(object, L"codec");
        r.bitrateKbps = GetJsonInt(object, L"bitrate");
        std::wstring url = r.url;
        StoreIf(results, std::move(r), url);
    }
    return !results.empty();
}

// Only outlines typed as audio are read. The name and URL have their entities decoded; the
// location does not. A bitrate of "128" becomes 128.
bool ReadTuneInAnswer(const std::wstring& body, StationResults& results) {
    results.clear();
    for (const std::wstring& element : OpmlOutlines(body)) {
        if (!Contains(element, L"type=\"audio\"")) continue;
        StationResult r;
        r.provider = RadioProvider::TuneIn;
        r.name = DecodeOpmlEntities(GetXmlAttribute(element, L"text"));
        r.url = DecodeOpmlEntities(GetXmlAttribute(element, L"URL"));
        r.location = GetXmlAttribute(element, L"subtext");
        std::wstring bitrate = GetXmlAttribute(element, L"bitrate");
        r.bitrateKbps = bitrate.empty() ? 0 : LeadingInt(bitrate, 0);
        std::wstring url = r.url;
        StoreIf(results, std::move(r), url);
    }
    return !results.empty();
}

// Each station needs a name and an id, since the stream is looked up by id later. The result is
// false when no station array is found at all.
bool ReadIHeartRadioAnswer(const std::wstring& body, StationResults& results) {
    results.clear();
    // The station array: after "hits", else after "results" that follows
    // "stations", else after "stations".
    size_t open = std::wstring::npos;
    size_t hits = body.find(L"\"hits\"");
    if (hits != std::wstring::npos) open = body.find(L'[', hits);
    size_t stations = body.find(L"\"stations\"");
    if (open == std::wstring::npos && stations != std::wstring::npos) {
        size_t found = body.find(L"\"results\"", stations);
        if (found != std::wstring::npos) open = body.find(L'[', found);
        if (open == std::wstring::npos) open = body.find(L'[', stations);
    }
    if (open == std::wstring::npos) return false;
    for (const std::wstring& object : JsonObjects(CutJsonArray(body, open))) {
        StationResult r;
        r.provider = RadioProvider::IHeartRadio;
        r.name = GetJsonString(object, L"name");
        if (r.name.empty()) r.name = GetJsonString(object, L"description");
        r.stationId = GetJsonValue(object, L"id");
        r.location = GetJsonString(object, L"city");
        // City "Austin" and state "TX" give "Austin, TX". A state alone gives "TX".
        std::wstring state = GetJsonString(object, L"state");
        if (!state.empty()) {
            if (!r.location.empty()) r.location += L", ";
            r.location += state;
        }
        std::wstring callLetters = GetJsonString(object, L"callLetters");
        // Call letters are put in front unless the name already contains them: "WXYZ" and "Rock
        // 101" give "WXYZ - Rock 101".
        if (!callLetters.empty() && !Contains(r.name, callLetters)) r.name = callLetters + L" - " + r.name;
        std::wstring id = r.stationId;
        StoreIf(results, std::move(r), id);
    }
    return !results.empty();
}

std::wstring ReadIHeartStreamAnswer(const std::wstring& body) {
    // The keys are looked up only from the "streams" key onward. A body shorter than that key,
    // nine characters, cannot hold it.
    size_t streams = body.size() < 9 ? std::wstring::npos : body.find(L"\"streams\"");
    if (streams == std::wstring::npos) return std::wstring();
    const std::wstring tail = body.substr(streams);
    // The keys are tried in this order, and the first non-empty value is returned.
    for (const wchar_t* key : {L"shoutcast_stream", L"secure_shoutcast_stream", L"pls_stream", L"hls_stream"}) {
        std::wstring value = GetJsonString(tail, key);
        if (!value.empty()) return value;
    }
    return std::wstring();
}

bool IsPlaylistUrl(const std::wstring& url) {
    std::wstring lower;
    for (wchar_t c : url) {
        if (c == L'?') break;
        lower += Lower(c);
    }
    return (lower.size() >= 5 && (EndsWith(lower, L".m3u") || EndsWith(lower, L".pls"))) ||
           (lower.size() >= 6 && EndsWith(lower, L".m3u8"));
}

bool IsWebStreamUrl(const std::wstring& url) {
    // The scheme is matched without regard to case. Any C0 control character or DEL anywhere in
    // the URL rejects it.
    if (!StartsWithNoCase(url, L"http://") && !StartsWithNoCase(url, L"https://")) return false;
    for (wchar_t c : url)
        if (static_cast<uint32_t>(c) < 0x20 || c == 0x7F) return false;
    return true;
}
