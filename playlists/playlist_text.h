// The text of playlist files and downloaded playlist bodies, read as bytes.
// Plain code over (pointer, length) buffers, free of any platform header, so
// the fuzz targets build it natively. Decoding to wide text and everything
// that touches the file system is in playlist_files.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A PLS file gives at most File1 to File1000.
constexpr int MaxPlsEntries = 1000;

// The entry lines of an M3U or M3U8 body, undecoded, in file order: a
// leading UTF-8 byte-order mark is passed over, and a body that begins with
// a UTF-16 byte-order mark (LE or BE) is read as UTF-16 and given back as
// UTF-8; lines end at CR LF, LF or a lone CR and are taken up to their
// first NUL byte; leading blanks and tabs and trailing blanks and tabs are
// cut; empty lines and lines that begin with '#' (comments and #EXTM3U /
// #EXTINF directives) are skipped. A line is taken whole, however long.
std::vector<std::string> ReadM3uLines(const unsigned char* data, size_t length);
// The same lines with those that begin with '#' kept, for readers of the
// #EXTINF titles.
std::vector<std::string> ReadM3uAllLines(const unsigned char* data, size_t length);

// The File1, File2, ... values of the [playlist] section of a PLS body, in
// number order, ending at the first missing or empty one, at most
// MaxPlsEntries. Section and key names match without regard to case; a
// value loses its surrounding blanks and one pair of enclosing quotes; the
// first of two equal keys counts. A body that begins with a UTF-16
// byte-order mark is read as UTF-16 and given back as UTF-8; any other body
// keeps its bytes (a UTF-8 byte-order mark is passed over).
std::vector<std::string> ReadPlsFileValues(const unsigned char* data, size_t length);

// One File n value of a PLS body with the Title n value beside it ("" when
// the section has none).
struct PlsEntry {
    std::string file;
    std::string title;
};
// The entries of ReadPlsFileValues, each with its title, read by the same
// rules.
std::vector<PlsEntry> ReadPlsEntries(const unsigned char* data, size_t length);

// The stream URL a downloaded PLS or M3U body names, as its UTF-8 bytes;
// empty when there is none. The File1 value of a [playlist] body comes
// first; otherwise the first line that begins with "http://" or "https://".
// Only http and https URLs are ever given back, so a downloaded playlist can
// never point the player at a network share or a local file.
std::string FindStreamUrlInPlaylistBody(const char* body, size_t length);

// True when a downloaded body is an HLS playlist rather than a list of
// streams: its first line is "#EXTM3U" and a later line begins with an
// "#EXT-X-" tag (#EXT-X-TARGETDURATION, #EXT-X-STREAM-INF, ...). Such a
// playlist is played whole by the audio library's HLS opener, from its own
// URL; its lines are segments or variants, never streams of their own.
bool IsHlsPlaylistBody(const char* body, size_t length);
