// Internet radio: web requests, the text scanners of the directories'
// answers, the three station searches and the resolution of a search result
// to the URL the player opens. Everything runs on the GUI thread.
//
// The scanners, the answer readers and IsPlaylistUrl (radio_text.cpp,
// query_encoding.cpp) are plain C++ over wide strings, free of windows.h,
// so the fuzz target builds them natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The station directories; the values are also the items of the dialog's
// Source box.
enum class RadioProvider { RadioBrowser = 0, TuneIn = 1, IHeartRadio = 2 };

// One station of a search's answer. What it needs before it plays differs:
// a radio-browser record holds its stream URL, a TuneIn one a link that
// answers with a playlist, an iHeartRadio one only its station id.
struct StationResult {
    std::wstring name;
    std::wstring url;
    std::wstring stationId;  // iHeartRadio's id as the answer gave it
    std::wstring location;
    std::wstring codec;
    int bitrateKbps = 0;
    RadioProvider provider = RadioProvider::RadioBrowser;
};

using StationResults = std::vector<StationResult>;

// ---- Web requests (http_get.cpp, query_encoding.cpp) ----

// The body of one GET of url ("http://" or "https://", any case), decoded
// from UTF-8 up to its first zero byte; "" when the request fails or the
// body is empty. The request carries "Corvanta/1.0" as its agent,
// "Accept: */*" and then extraHeaders (null for none; each line ending in
// "\r\n"); the body of any status is returned. Each wait ends after a
// time-out and the whole request at a deadline, and a body is read up to a
// cap: what arrived by then is returned, as for a cut transfer.
std::wstring HttpGet(const std::wstring& url, const wchar_t* extraHeaders = nullptr);

// A search text as a query value: letters, digits, "-", ".", "_" and "~" as
// they are, a blank as "+", everything else as the "%XX" escapes of its UTF-8
// bytes.
std::wstring UrlEncodeQuery(const std::wstring& text);

// ---- Text scanners (radio_text.cpp) ----
// No parser: each looks for the first occurrence of a key pattern anywhere
// in the text, at any depth, inside string values too.

// The value after "key":" read by ReadJsonString; "" when the pattern does
// not occur.
std::wstring GetJsonString(const std::wstring& text, const std::wstring& key);
// The integer after "key": (blanks and tabs skipped); 0 when absent, not a
// number, or beyond int32.
int32_t GetJsonInt(const std::wstring& text, const std::wstring& key);
// The value after "key": as GetJsonString for a quoted value, else the raw
// characters up to the next ",", "}" or "]"; "" when absent.
std::wstring GetJsonValue(const std::wstring& text, const std::wstring& key);
// The value of name="..." up to the next quote; "" when absent or
// unterminated. The name is not anchored: "text" also matches "subtext".
std::wstring GetXmlAttribute(const std::wstring& element, const std::wstring& name);

// The JSON string value that starts at text[start], just after its opening
// quote: up to the first quote not escaped by a backslash (so "a\\" ends
// at its quote), or to the end of the text when unterminated, with its
// escapes decoded (DecodeJsonEscapes). The radio's and the YouTube
// subsystem's readers of JSON answers all read their strings here.
std::wstring ReadJsonString(const std::wstring& text, size_t start);
// The escapes of a JSON string decoded: \" \\ \/ as the character,
// \uXXXX as its character (a surrogate pair joined, a lone or reversed
// surrogate U+FFFD), and \b \f \n \r \t and a \u escape of any other
// control character (\u0000 too) as a blank, since every text read here is
// one line, spoken or shown. Anything else, a cut escape at the end
// included, stays as written.
std::wstring DecodeJsonEscapes(const std::wstring& raw);
// One code point onto a wide string: a surrogate pair where wchar_t has 16
// bits, as on Windows; U+FFFD for a surrogate or a value beyond U+10FFFF.
void AppendCodePoint(std::wstring& out, uint32_t c);

// Every complete top-level JSON object of a text, each whole with its
// braces, in order; an unterminated last object is dropped.
std::vector<std::wstring> JsonObjects(const std::wstring& text);
// The JSON array that opens at text[open] ("["), through its matching "]"
// or to the end of the text when unterminated.
std::wstring CutJsonArray(const std::wstring& text, size_t open);

// The <outline elements of an OPML text, as the TuneIn search cuts them:
// each from "<outline" through the first "/>" after it (or, when there is
// none, the first "</outline>", of which "</" is kept).
std::vector<std::wstring> OpmlOutlines(const std::wstring& text);
// "&amp;", then "&apos;", then "&quot;" decoded, each repeatedly, as the
// directory's texts need ("&amp;amp;" gives "&").
std::wstring DecodeOpmlEntities(const std::wstring& text);

// ---- Answer readers: one per directory, body in, records out ----
// Each empties results first; true when it stored at least one record.

bool ReadRadioBrowserAnswer(const std::wstring& body, StationResults& results);
bool ReadTuneInAnswer(const std::wstring& body, StationResults& results);
bool ReadIHeartRadioAnswer(const std::wstring& body, StationResults& results);
// The stream URL of an iHeartRadio station answer: the first non-empty of
// its shoutcast, secure shoutcast, pls and hls streams after "streams";
// "" when it has none.
std::wstring ReadIHeartStreamAnswer(const std::wstring& body);

// True when url (the query cut off, without regard to case) ends in ".m3u",
// ".pls" or ".m3u8" after at least one more character.
bool IsPlaylistUrl(const std::wstring& url);
// True when url begins with "http://" or "https://" (any case) and holds no
// control character: the only URLs a network answer may hand the player.
bool IsWebStreamUrl(const std::wstring& url);

// ---- Searches (searches.cpp) ----
// query: the text the user typed, never empty. results: emptied, then
// filled in the answer's order. True when at least one record was stored.

bool SearchRadioBrowser(const std::wstring& query, StationResults& results);
bool SearchTuneIn(const std::wstring& query, StationResults& results);
bool SearchIHeartRadio(const std::wstring& query, StationResults& results);

// ---- Stream URL resolution (resolution.cpp) ----
// Each gives "" when no web stream URL could be had; nothing else than an
// http:// or https:// URL is ever returned.

// The URL to play for a search result.
std::wstring ResolveStationStreamUrl(const StationResult& result);
// The stream URL a playlist file names, following up to three downloads.
std::wstring ResolvePlaylistUrl(const std::wstring& url);
// The stream URL of an iHeartRadio station.
std::wstring GetIHeartStreamUrl(const std::wstring& stationId);
