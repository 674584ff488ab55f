/*
 * Implements the text side of the YouTube code, with no state of its own. The readers find keys
 * with plain substring searches instead of parsing JSON, and they hand each candidate record to
 * StoreIfComplete, which keeps it only with a title and a valid id. String values are decoded by
 * the radio's ReadJsonString, character references are written by AppendCodePoint, and query text
 * goes through UrlEncodeQuery. Links are classified against the host names in kYouTubeHosts. The
 * command-line builder quotes only the last argument, which is the one that carries outside input.
 */
#include "youtube/youtube_text.h"

#include <algorithm>
#include <cstdint>

#include "radio/radio.h"
#include "youtube/hosts.h"

namespace {

// ExtractJsonString is given only this many characters from the key onward, so a videoId whose
// value is not a string yields "" instead of some quoted text much later in the body.
constexpr size_t kApiIdWindow = 500;  // an item's video id is looked for this close to its key
// Gives 0 to 15 for a hex digit, or -1; the decimal path reuses it and rejects values above 9.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool IsLineSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// An all-blank text ends with first equal to last and gives "".
std::wstring TrimLineSpace(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsLineSpace(text[first])) ++first;
    while (last > first && IsLineSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The first pattern in text[from, end), or npos.
size_t FindWithin(const std::wstring& text, const std::wstring& pattern, size_t from, size_t end) {
    // Requires from <= end <= text.size(); the match must lie wholly inside the range.
    const auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), last, pattern.begin(), pattern.end());
    return found == last ? std::wstring::npos : static_cast<size_t>(found - text.begin());
}

// rfind at position 0 tests only the very start, without scanning the rest.
bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The characters of text from start up to the first of stops, or to the end.
std::wstring TakeUntil(const std::wstring& text, size_t start, const wchar_t* stops) {
    // For "list=PLx&index=2" with start 5 and stops "&# " this gives "PLx"; with no stop it runs
    // to the end.
    const size_t end = text.find_first_of(stops, start);
    return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Channel and duration may be empty; a record without a title, or with an id that fails
// IsYouTubeId, is dropped without a word.
void StoreIfComplete(std::vector<YouTubeResult>& results, YouTubeResult&& r) {
    if (!r.title.empty() && IsYouTubeId(r.videoId)) results.push_back(std::move(r));
}

// One argument in quotes: a quote as \", and a run of backslashes doubled
// where it stands before a quote or the closing quote; all else unchanged.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote become 2n+1 so the quote stays literal: a\"b becomes
        // "a\\\"b". Elsewhere they are copied unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

}  // namespace

std::wstring ExtractJsonString(const std::wstring& text, const std::wstring& key) {
    // The key is matched with its quotes, case-sensitively, so "id" does not match inside
    // "videoId".
    const size_t at = text.find(L"\"" + key + L"\"");
    if (at == std::wstring::npos) return std::wstring();
    const size_t colon = text.find(L':', at + key.size() + 2);
    if (colon == std::wstring::npos) return std::wstring();
    const size_t open = text.find(L'"', colon + 1);
    if (open == std::wstring::npos) return std::wstring();
    return ReadJsonString(text, open + 1);
}

std::wstring DecodeHtmlEntities(const std::wstring& text) {
    static const struct {
        const wchar_t* name;
        wchar_t character;
    } kNamed[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&#39;", L'\''}};
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            out += text[i];
            continue;
        }
        bool decoded = false;
        for (const auto& entity : kNamed) {
            // compare stops at the end of text, so an entity name cut short there does not match.
            if (text.compare(i, std::char_traits<wchar_t>::length(entity.name), entity.name) == 0) {
                out += entity.character;
                i += std::char_traits<wchar_t>::length(entity.name) - 1;
                decoded = true;
                break;
            }
        }
        if (decoded) continue;
        // &#NNN; or &#xHH;
        if (i + 2 < text.size() && text[i + 1] == L'#') {
            const bool hex = text[i + 2] == L'x' || text[i + 2] == L'X';
            size_t j = i + (hex ? 3 : 2);
            uint32_t value = 0;
            size_t digits = 0;
            // At most 8 digits are read, which fits in uint32_t for both bases (99999999 and
            // 0xFFFFFFFF), so value cannot overflow.
            for (; j < text.size() && digits < 8; ++j, ++digits) {
                const int d = HexDigit(text[j]);
                if (d < 0 || (!hex && d > 9)) break;
                value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            // "&#x41;" gives 'A' and i jumps to the ';'. Zero, a surrogate, a value past 0x10FFFF
            // or a missing ';' leaves the '&' literal, and the digits are copied on later turns.
            if (digits > 0 && j < text.size() && text[j] == L';' && value > 0 && value <= 0x10FFFF &&
                !(value >= 0xD800 && value < 0xE000)) {
                AppendCodePoint(out, value);
                i = j;
                continue;
            }
        }
        out += L'&';
    }
    return out;
}

// Only the character set is checked, not the length.
bool IsYouTubeId(const std::wstring& id) {
    if (id.empty()) return false;
    for (wchar_t c : id) {
        const bool ok =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
        if (!ok) return false;
    }
    return true;
}

bool ReadYouTubeApiAnswer(const std::wstring& body, std::vector<YouTubeResult>& results, std::wstring& nextPageToken) {
    // Set before the "items" check, so the token is overwritten even when false is returned.
    nextPageToken = ExtractJsonString(body, L"nextPageToken");
    const size_t items = body.find(L"\"items\"");
    if (items == std::wstring::npos) return false;
    const std::wstring idKey = L"\"videoId\"";
    // Only videoId keys after "items" are read.
    size_t at = body.find(idKey, items);
    while (at != std::wstring::npos) {
        const size_t next = body.find(idKey, at + idKey.size());
        // An item spans from its videoId key to the next one or to the end of the body, so its
        // title cannot come from the next item.
        const size_t end = next == std::wstring::npos ? body.size() : next;
        YouTubeResult r;
        r.videoId = ExtractJsonString(body.substr(at, kApiIdWindow), L"videoId");
        // The snippet of the same item lies between its id and the next one;
        // it is looked for there alone, so items without one cost no more
        // than their own length.
        const size_t snippet = FindWithin(body, L"\"snippet\"", at, end);
        if (snippet != std::wstring::npos) {
            const std::wstring part = body.substr(snippet, end - snippet);
            r.title = DecodeHtmlEntities(ExtractJsonString(part, L"title"));
            r.channel = DecodeHtmlEntities(ExtractJsonString(part, L"channelTitle"));
        }
        StoreIfComplete(results, std::move(r));
        at = next;
    }
    // Tests the whole list, so a list that was not empty beforehand makes this true.
    return !results.empty();
}

void ReadYtDlpResults(const std::wstring& output, std::vector<YouTubeResult>& results) {
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find(L'\n', start);
        if (end == std::wstring::npos) end = output.size();
        // A line counts only when '{' is its very first character. A '\r' left at the line's end
        // does no harm, because values are read between quotes.
        if (output[start] == L'{') {
            const std::wstring line = output.substr(start, end - start);
            YouTubeResult r;
            r.videoId = ExtractJsonString(line, L"id");
            r.title = ExtractJsonString(line, L"title");
            r.channel = ExtractJsonString(line, L"channel");
            r.duration = ExtractJsonString(line, L"duration_string");
            StoreIfComplete(results, std::move(r));
        }
        // When end is output.size(), start passes the size and the loop stops.
        start = end + 1;
    }
}

bool PickStreamUrl(const std::wstring& output, std::wstring& url) {
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find(L'\n', start);
        if (end == std::wstring::npos) end = output.size();
        // Trimming lets a line with a CRLF ending or a leading blank still pass the prefix test.
        const std::wstring line = TrimLineSpace(output.substr(start, end - start));
        if (StartsWith(line, L"http://") || StartsWith(line, L"https://")) {
            url = line;
            return true;
        }
        start = end + 1;
    }
    const std::wstring trimmed = TrimLineSpace(output);
    // Without a URL, url keeps yt-dlp's own text, such as an error message.
    if (!trimmed.empty()) url = trimmed;
    return false;
}

bool ParseYouTubeUrl(const std::wstring& text, std::wstring& id, bool& isPlaylist, bool& isChannel) {
    id.clear();
    isPlaylist = false;
    isChannel = false;
    size_t at = text.find(L"list=");
    if (at != std::wstring::npos) {
        // "list=" wins even when a video id is also present: "watch?v=abc&list=PLx" gives playlist
        // "PLx".
        id = TakeUntil(text, at + 5, L"&# ");
        isPlaylist = true;
        return !id.empty();
    }
    const size_t channel = text.find(L"/channel/");
    const size_t handle = text.find(L"/@");
    if (channel != std::wstring::npos || handle != std::wstring::npos) {
        isChannel = true;
        // "/channel/" is preferred when both appear; "/@name/videos" gives "name".
        id = channel != std::wstring::npos ? TakeUntil(text, channel + 9, L"/?# ")
                                           : TakeUntil(text, handle + 2, L"/?# ");
        return !id.empty();
    }
    at = text.find(L"v=");
    if (at != std::wstring::npos) {
        // "watch?v=abc&t=10" gives "abc".
        id = TakeUntil(text, at + 2, L"&# ");
        return !id.empty();
    }
    const std::wstring shortLink = std::wstring(kYouTubeHosts.shortHost) + L"/";
    at = text.find(shortLink);
    if (at != std::wstring::npos) {
        id = TakeUntil(text, at + shortLink.size(), L"?# ");
        return !id.empty();
    }
    // Nothing matched: false, with id cleared and both flags false.
    return false;
}

// A plain substring test anywhere in the text, not only in the host part.
bool IsYouTubeLink(const std::wstring& text) {
    return text.find(kYouTubeHosts.siteDomain) != std::wstring::npos ||
           text.find(kYouTubeHosts.shortHost) != std::wstring::npos;
}

// "a b+c" becomes "a+b%2Bc" in the radio's encoding, then "a%20b%2Bc" here.
std::wstring UrlEncode(const std::wstring& text) {
    // The radio's encoder writes a blank as "+" and a plus sign as "%2B", so
    // every "+" it writes is a blank.
    const std::wstring query = UrlEncodeQuery(text);
    std::wstring out;
    out.reserve(query.size());
    for (wchar_t c : query) {
        if (c == L'+') out += L"%20";
        else out += c;
    }
    return out;
}

std::wstring BuildYtDlpCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    // A path cannot hold a quote, so plain quotes are right for it.
    std::wstring line = L"\"" + program + L"\"";
    // Middle words go in as they are, so they must hold no blanks or quotes; with no arguments
    // only the quoted program is returned.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) line += L" " + arguments[i];
    if (!arguments.empty()) line += L" " + QuotedArgument(arguments.back());
    return line;
}

std::wstring YouTubeWatchUrl(const std::wstring& videoId) {
    // The id is appended unencoded, so it must already satisfy IsYouTubeId.
    return L"https://" + std::wstring(kYouTubeHosts.siteHost) + L"/watch?v=" + videoId;
}

std::wstring YouTubePlaylistUrl(const std::wstring& playlistId) {
    return L"https://" + std::wstring(kYouTubeHosts.siteHost) + L"/playlist?list=" + playlistId;
}
