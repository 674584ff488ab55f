// From a search result to the URL the player opens: playlists downloaded
// and read, an iHeartRadio station looked up. What a network answer names
// is handed on only when it is an http:// or https:// URL of one line, so no
// directory can point the player (or the favourites) at a local file, a
// network share or another scheme.
#include "platform/system/system.h"
#include "playlists/playlists.h"
#include "radio/radio.h"
#include "radio/services.h"

namespace {

constexpr int kMaxPlaylistDownloads = 3;

std::wstring WebUrlOrNothing(const std::wstring& url) { return IsWebStreamUrl(url) ? url : std::wstring(); }

bool IsUnreservedIdCharacter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' ||
           c == L'_';
}

// A station id as one path segment: white space around it cut (a bare
// number in the answer may bring its newline), and every character but
// letters, digits, "-", "." and "_" as the escapes of its UTF-8 bytes.
std::wstring IdPathSegment(const std::wstring& id) {
    size_t first = id.find_first_not_of(L" \t\r\n\v\f");
    if (first == std::wstring::npos) return std::wstring();
    size_t last = id.find_last_not_of(L" \t\r\n\v\f");
    std::wstring trimmed = id.substr(first, last - first + 1);
    std::wstring out;
    for (wchar_t c : trimmed) {
        if (IsUnreservedIdCharacter(c)) {
            out += c;
            continue;
        }
        // The query encoder gives the same escapes for everything but the
        // blank and "~", which are escaped here as well.
        out += c == L' ' ? L"%20" : c == L'~' ? L"%7E" : UrlEncodeQuery(std::wstring(1, c));
    }
    return out;
}

}  // namespace

std::wstring ResolvePlaylistUrl(const std::wstring& url) {
    std::wstring current = url;
    for (int downloads = 1;; ++downloads) {
        std::wstring body = HttpGet(current);
        if (body.empty()) return std::wstring();
        std::wstring extracted = StreamUrlOfDownloadedPlaylist(current, WideToUtf8(body));
        if (!IsWebStreamUrl(extracted)) return std::wstring();
        // An HLS playlist is the stream.
        if (extracted == current || !IsPlaylistUrl(extracted) || downloads >= kMaxPlaylistDownloads) return extracted;
        current = extracted;
    }
}

std::wstring GetIHeartStreamUrl(const std::wstring& stationId) {
    std::wstring segment = IdPathSegment(stationId);
    if (segment.empty()) return std::wstring();
    std::wstring body = HttpGet(ServiceBase(RadioProvider::IHeartRadio) + L"/api/v2/content/liveStations/" + segment,
                                L"Accept: application/json\r\n");
    return WebUrlOrNothing(ReadIHeartStreamAnswer(body));
}

std::wstring ResolveStationStreamUrl(const StationResult& result) {
    std::wstring url;
    switch (result.provider) {
        case RadioProvider::TuneIn: url = ResolvePlaylistUrl(result.url); break;
        case RadioProvider::IHeartRadio: url = GetIHeartStreamUrl(result.stationId); break;
        default: url = result.url; break;
    }
    if (!IsWebStreamUrl(url)) return std::wstring();
    if (IsPlaylistUrl(url)) {
        // A playlist whose download fails is handed on as it is.
        std::wstring stream = ResolvePlaylistUrl(url);
        if (!stream.empty()) url = stream;
    }
    return url;
}
