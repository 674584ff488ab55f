// The searches: the Data API over HTTPS, and yt-dlp's flat search and
// playlist listing. Each builds its request or arguments and hands the
// answer to its reader (youtube_text.cpp).
#include "platform/net/http_connection.h"
#include "platform/system/system.h"
#include "settings/settings.h"
#include "youtube/hosts.h"
#include "youtube/youtube.h"

namespace {

constexpr DWORD kWaitMs = 10000;                       // connecting, and each wait for data
constexpr DWORD kDeadlineMs = 30000;                   // the whole request
constexpr size_t kMaxBodyBytes = 16u * 1024u * 1024u;  // a search answer is a few tens of kilobytes

bool ReadYtDlpListing(const std::wstring& lastArgument, std::vector<YouTubeResult>& results) {
    const std::wstring output = RunYtDlp({L"--flat-playlist", L"--dump-json", lastArgument});
    if (output.empty()) return false;
    ReadYtDlpResults(output, results);
    return !results.empty();
}

}  // namespace

std::wstring HttpGetText(const std::wstring& url) {
    // The request carries the API key: it goes over TLS or not at all.
    if (url.rfind(L"https://", 0) != 0 || url.find(L'\0') != std::wstring::npos) return std::wstring();
    HttpOptions options;
    options.agent = "Corvanta/1.0";
    options.timeoutMs = kWaitMs;
    options.deadlineMs = kDeadlineMs;
    options.icyMetadata = false;
    options.anyStatus = true;  // an error answer is read like any other
    options.tlsOnly = true;
    NetError error = NetError::None;
    return Utf8ToWide(HttpGetBody(WideToUtf8(url), options, kMaxBodyBytes, &error));
}

bool SearchYouTubeApi(const std::wstring& query, std::vector<YouTubeResult>& results, std::wstring& nextPageToken,
                      const std::wstring& pageToken) {
    if (g_Settings.ApiKey.empty()) return false;
    std::wstring url = YouTubeApiBase() + L"/youtube/v3/search?part=snippet&type=video&maxResults=25&q=" +
                       UrlEncode(query) + L"&key=" + g_Settings.ApiKey;
    if (!pageToken.empty()) url += L"&pageToken=" + UrlEncode(pageToken);
    const std::wstring body = HttpGetText(url);
    if (body.empty()) return false;
    return ReadYouTubeApiAnswer(body, results, nextPageToken);
}

bool SearchYouTubeYtDlp(const std::wstring& query, std::vector<YouTubeResult>& results) {
    // The prefix is ours, so the text can never be read as an option.
    return ReadYtDlpListing(L"ytsearch25:" + query, results);
}

bool ListYouTubePlaylist(const std::wstring& playlistId, std::vector<YouTubeResult>& results,
                         std::wstring& nextPageToken) {
    results.clear();
    nextPageToken.clear();
    if (YtDlpExecutable().empty() || !IsYouTubeId(playlistId)) return false;
    return ReadYtDlpListing(YouTubePlaylistUrl(playlistId), results);
}
