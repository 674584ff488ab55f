// The plain text side of the YouTube subsystem: the JSON and entity
// decoding of titles, the readers of the Data API's answer and of yt-dlp's
// output, the link classification, the id rule, the query encoding and the
// yt-dlp command line. Free of windows.h, so the fuzz target builds them
// natively; every reader is one forward pass over its text.
#pragma once

#include <string>
#include <vector>

// One found video. A stored record always has an id and a title.
struct YouTubeResult {
    std::wstring videoId;
    std::wstring title;
    std::wstring channel;   // may be empty
    std::wstring duration;  // as yt-dlp writes it; empty for API results
};

// The value of the first "key" (with its quotes) in text: the first quoted
// string after the next colon, whatever stands between, so for a number or
// null it is the next string after it, read as the radio's JSON readers
// read theirs (ReadJsonString: to the first unescaped quote, escapes
// decoded). "" when the key, the colon or the opening quote is missing.
std::wstring ExtractJsonString(const std::wstring& text, const std::wstring& key);

// &amp; &lt; &gt; &quot; &#39; and decimal or hexadecimal character
// references decoded, in one pass (so "&amp;lt;" gives "&lt;"); anything
// else, and a reference to no character, stays as it is.
std::wstring DecodeHtmlEntities(const std::wstring& text);

// A video or playlist id we hand on: letters, digits, "-" and "_", at
// least one. Anything else could be read as more than an id.
bool IsYouTubeId(const std::wstring& id);

// A Data API search answer: nextPageToken is set from it ("" when it has
// none); each item's video id, title and channel, entities decoded, is
// appended to results in order (items without an id or title, or with an
// id that fails IsYouTubeId, are dropped). False when the answer has no
// "items" (an error answer); otherwise true when results is not empty.
bool ReadYouTubeApiAnswer(const std::wstring& body, std::vector<YouTubeResult>& results, std::wstring& nextPageToken);

// yt-dlp's --dump-json output: each line that begins with "{" gives id,
// title, channel and duration_string; records are kept as for the API.
// Other lines (warnings) are skipped.
void ReadYtDlpResults(const std::wstring& output, std::vector<YouTubeResult>& results);

// The stream URL in yt-dlp's --get-url output: the first line that,
// trimmed of blanks, tabs and line ends, begins "http://" or "https://".
// True with url set to that line. False otherwise: url then holds the
// trimmed output, or stays untouched when the output is only white space.
bool PickStreamUrl(const std::wstring& output, std::wstring& url);

// What a pasted text points to: a playlist ("list=", which wins over
// everything), a channel ("/channel/" or "/@"), a video ("v=" or the short
// link host and "/"). True when an id was found; id, isPlaylist and
// isChannel are set as found, case-sensitive, first occurrence counting.
bool ParseYouTubeUrl(const std::wstring& text, std::wstring& id, bool& isPlaylist, bool& isChannel);

// True when text names the video site: it holds the site's domain or its
// short-link domain.
bool IsYouTubeLink(const std::wstring& text);

// Letters, digits, "-", ".", "_" and "~" as they are; every other UTF-8
// byte, the blank too, as "%XX".
std::wstring UrlEncode(const std::wstring& text);

// The command line of one yt-dlp run: the program in quotes, each option
// word as it is, and the last argument (outside input) always in quotes by
// the rules the C runtime and CommandLineToArgvW split by, so it arrives
// as exactly one argument. arguments must not be empty.
std::wstring BuildYtDlpCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// The addresses yt-dlp is given.
std::wstring YouTubeWatchUrl(const std::wstring& videoId);
std::wstring YouTubePlaylistUrl(const std::wstring& playlistId);
