// The byte-level readers of playlist files and downloaded bodies, and the
// path rules, each over a table of cases. Bodies sit at the end of a guarded
// page, so a reader that goes one byte past its length faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlists/playlist_text.h"
#include "playlists/playlists.h"
#include "tests/trackinfo/guarded_bytes.h"

namespace {

using Lines = std::vector<std::string>;

// GuardedBytes lives only for this call; the reader returns std::string values, so nothing handed
// back points into the guarded page.
Lines M3u(const std::string& body) {
    GuardedBytes bytes(body);
    return ReadM3uLines(static_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Same harness for the PLS reader, which likewise takes unsigned bytes and a length.
Lines Pls(const std::string& body) {
    GuardedBytes bytes(body);
    return ReadPlsFileValues(static_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The body reader takes char rather than unsigned char, hence the other cast.
std::string Url(const std::string& body) {
    GuardedBytes bytes(body);
    return FindStreamUrlInPlaylistBody(static_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// The rows fix the M3U rules: a UTF-8 mark goes, blanks and tabs are trimmed at both ends, and
// empty lines and lines whose first non-blank is '#' are skipped. CR, LF and CR LF each end a
// line, and a NUL ends a line's text. UTF-16 with its mark becomes UTF-8, and other bytes stay as
// they are.
TEST(M3uLines, Table) {
    struct Case {
        const char* name;
        std::string body;
        Lines lines;
    };
    // 5000 bytes, past 4095, so a line cut or split by a fixed buffer fails the row.
    const std::string longLine(5000, 'x');
    // Rows holding NUL give explicit lengths, since a string built from a literal stops at its
    // first NUL. '3' is written \x33 after \0 because \03 would read as one octal escape.
    const Case cases[] = {
        {"bom, directives, blank and tab-indented lines",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n\tsub\\a.mp3\t \r\n\r\n  \t\r\nD:\\b.flac \r\n"
         "# comment\r\nhttp://host/s\n",
         {"sub\\a.mp3", "D:\\b.flac", "http://host/s"}},
        {"no final newline, lone LF lines", "a.mp3\nb.mp3", {"a.mp3", "b.mp3"}},
        {"a bom-less file keeps its first bytes", "x.mp3\n", {"x.mp3"}},
        {"bom alone", "\xEF\xBB\xBF", {}},
        {"only directives", "#EXTM3U\n#EXTINF:1,a\n", {}},
        {"indented directive is still a directive", "  #EXTINF:1,a\nb.mp3\n", {"b.mp3"}},
        {"a NUL ends the line's text", std::string("ab\0cd.mp3\nnext.mp3\n", 19), {"ab", "next.mp3"}},
        {"a line that starts with NUL is empty", std::string("\0x\ny.mp3", 8), {"y.mp3"}},
        {"a lone CR ends a line", "a\rb.mp3\r\n", {"a", "b.mp3"}},
        {"CR-only line ends", "#EXTM3U\ra.mp3\r\rb.mp3\r", {"a.mp3", "b.mp3"}},
        {"mixed line ends", "a.mp3\r\nb.mp3\rc.mp3\nd.mp3", {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
        {"UTF-16LE with its mark",
         std::string("\xFF\xFE#\0E\0\r\0\n\0\xE9\0.\0m\0p\0\x33\0\r\0b\0", 24),
         {"\xC3\xA9.mp3", "b"}},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0a\0\n\x65\xE5\0\r\0\n", 12), {"a", "\xE6\x97\xA5"}},
        {"UTF-16 mark alone", "\xFF\xFE", {}},
        {"undecoded bytes are kept", "caf\xE9.mp3\n\xC3\xA9t\xC3\xA9.mp3\n", {"caf\xE9.mp3", "\xC3\xA9t\xC3\xA9.mp3"}},
        {"a line longer than 4095 bytes is one entry", longLine + "\nz.mp3\n", {longLine, "z.mp3"}},
        {"empty body", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(M3u(c.body), c.lines) << c.name;
    // A null buffer gives no lines even with a nonzero length.
    EXPECT_TRUE(ReadM3uLines(nullptr, 10).empty());
}

// File n values of the [playlist] section come back in number order from 1, up to the first
// missing number or empty value. Section and keys match in any case, blanks go, one matching pair
// of double or single quotes goes, and the first of two equal keys wins.
TEST(PlsValues, Table) {
    struct Case {
        const char* name;
        std::string body;
        Lines values;
    };
    std::string many = "[playlist]\n";
    // 1200 numbered entries; the checks below get back exactly 1000, ending at f1000.mp3, so the
    // reader stops at a thousand.
    for (int n = 1; n <= 1200; ++n) many += "File" + std::to_string(n) + "=f" + std::to_string(n) + ".mp3\n";
    const Case cases[] = {
        {"plain",
         "[playlist]\r\nNumberOfEntries=2\r\nFile1=a.mp3\r\nTitle1=A\r\nFile2=b.mp3\r\nVersion=2\r\n",
         {"a.mp3", "b.mp3"}},
        {"a gap ends the list", "[playlist]\nFile1=a\nFile2=b\nFile3=c\nFile5=e\n", {"a", "b", "c"}},
        {"an empty value ends the list", "[playlist]\nFile1=a\nFile2=\nFile3=c\n", {"a"}},
        {"keys and section in any case", "[PlayList]\nFILE1=a\nfile2=b\n", {"a", "b"}},
        {"order of lines does not matter", "[playlist]\nFile2=b\nFile1=a\n", {"a", "b"}},
        {"blanks and one pair of quotes go",
         "[playlist]\n  File1 =  \"a b.mp3\"  \nFile2='c'\nFile3=\"d\n",
         {"a b.mp3", "c", "\"d"}},
        {"first of two equal keys", "[playlist]\nFile1=first\nFile1=second\n", {"first"}},
        {"keys outside the section are not read",
         "File1=out\n[other]\nFile1=x\n[playlist]\nFile1=in\n[next]\nFile2=no\n",
         {"in"}},
        {"File01 is not File1", "[playlist]\nFile01=a\n", {}},
        {"no section", "File1=a\n", {}},
        {"utf-8 with bom, names kept as bytes",
         "\xEF\xBB\xBF[playlist]\nFile1=\xC3\xA9t\xC3\xA9.mp3\n",
         {"\xC3\xA9t\xC3\xA9.mp3"}},
        {"a long value is whole", "[playlist]\nFile1=" + std::string(5000, 'v') + "\n", {std::string(5000, 'v')}},
    };
    for (const Case& c : cases) EXPECT_EQ(Pls(c.body), c.values) << c.name;

    const Lines thousand = Pls(many);
    ASSERT_EQ(thousand.size(), 1000u);
    EXPECT_EQ(thousand.back(), "f1000.mp3");

    // UTF-16 little- and big-endian files, as the profile reader took them.
    const std::string le("\xFF\xFE[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0F\0i\0l\0e\0\x31\0=\0\xE9\0.\0m\0p\0\x33\0", 46);
    // 46 bytes: the 2-byte mark and 22 characters of two bytes each, with no final newline.
    EXPECT_EQ(Pls(le), Lines{"\xC3\xA9.mp3"});
    const std::string be("\xFE\xFF\0[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0F\0i\0l\0e\0\x31\0=\0x", 38);
    EXPECT_EQ(Pls(be), Lines{"x"});
    EXPECT_TRUE(Pls("").empty());
}

// The sibling readers of the favourites import: the same lines with the
// directives kept, and each File n with its Title n.
TEST(M3uAllLines, KeepDirectivesUnderTheSameRules) {
    // Directives are kept, but the other rules hold: blanks are trimmed, blank lines dropped, a
    // NUL ends a line's text ('#x\0tail' gives '#x') and a last line without a newline is kept.
    const std::string longLine(5000, 'x');
    GuardedBytes bytes("\xEF\xBB\xBF  #EXTINF:-1, Caf\xC3\xA9 \t\r\n\r\n \t\nhttp://a/" + longLine +
                       std::string("\n#x\0tail\n# comment", 18));
    EXPECT_EQ(ReadM3uAllLines(static_cast<const unsigned char*>(bytes.data()), bytes.size()),
              (Lines{"#EXTINF:-1, Caf\xC3\xA9", "http://a/" + longLine, "#x", "# comment"}));
    EXPECT_TRUE(ReadM3uAllLines(nullptr, 3).empty());
}

// Titles pair with files by number wherever they stand, so Title3 before File3 still counts. An
// empty Title n gives an empty title without ending the list, and titles are trimmed and unquoted
// like values.
TEST(PlsEntries, EachFileHasTheTitleOfItsNumber) {
    GuardedBytes bytes(
        "[Playlist]\r\nfile1=http://a/1\r\nTITLE1= \"One\" \r\nFile2=http://a/2\r\nTitle3=Three\r\n"
        "File3=http://a/3\r\nTitle2=\r\nFile5=http://a/5\r\nTitle5=Five\r\n");
    const std::vector<PlsEntry> entries = ReadPlsEntries(static_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_EQ(entries.size(), 3u);  // File4 is missing: File5 is not read
    EXPECT_EQ(entries[0].file, "http://a/1");
    EXPECT_EQ(entries[0].title, "One");
    EXPECT_EQ(entries[1].title, "");
    EXPECT_EQ(entries[2].title, "Three");
    const std::string titled =
        "[playlist]\nFile1=http://a/" + std::string(5000, 'u') + "\nTitle1=" + std::string("T\0cut", 5) + "\n";
    GuardedBytes whole(titled);
    const std::vector<PlsEntry> one = ReadPlsEntries(static_cast<const unsigned char*>(whole.data()), whole.size());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].file.size(), 5000u + 9u);
    EXPECT_EQ(one[0].title, "T");  // up to its NUL, as the profile reader hands it over
    EXPECT_TRUE(ReadPlsEntries(nullptr, 3).empty());
}

TEST(StreamUrlInBody, Table) {
    struct Case {
        const char* name;
        std::string body;
        std::string url;
    };
    const Case cases[] = {
        {"pls: blank and CR around the value",
         "[Playlist]\r\nNumberOfEntries=1\r\nFile1= http://radio.example/live \r\n", "http://radio.example/live"},
        {"pls: keys in any case, value kept as written", "FILE1=HTTPS://Host/A\n[PLAYLIST]\n", "HTTPS://Host/A"},
        {"pls: value at the end of the body", "[playlist]\nfile1=http://h/x", "http://h/x"},
        {"pls: empty File1 falls back to the lines", "[playlist]\nFile1=\nhttp://fallback/x\n", "http://fallback/x"},
        {"pls: a share is never given", "[playlist]\nFile1=\\\\server\\share\\a.mp3\n", ""},
        {"pls: a local path falls to the lines", "[playlist]\nFile1=C:\\x.mp3\nhttp://line/y\n", "http://line/y"},
        {"pls: ftp is not a stream here", "[playlist]\nFile1=ftp://h/x\n", ""},
        {"pls: File1 without the header is an m3u", "File1=http://h/x\n", ""},
        {"m3u: upper-case HTTP line skipped", "#EXTM3U\nHTTP://upper/x\nhttp://lower/y\n", "http://lower/y"},
        {"m3u: httpx and http: lines skipped", "httpx://a\nhttp:b\n  \thttps://ok/z \t\r\n", "https://ok/z"},
        {"m3u: comments and blanks only", "#EXTM3U\n\n   \n#http://x\n", ""},
        {"m3u: local paths never given", "C:\\a.mp3\n\\\\srv\\s\\b.mp3\nfile:///c\n", ""},
        {"m3u: no newline at all", "https://h/only", "https://h/only"},
        {"m3u: a NUL inside the line is kept to its end", std::string("http://a\0b\n", 11),
         std::string("http://a\0b", 10)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Url(c.body), c.url) << c.name;
    EXPECT_EQ(FindStreamUrlInPlaylistBody(nullptr, 4), "");
}

// An HLS playlist is played whole from its URL; a plain #EXTM3U list of
// streams is not one.
TEST(HlsPlaylistBody, Table) {
    // HLS needs #EXTM3U at the very first byte, followed only by blanks or a line end, and a later
    // line beginning with #EXT-X-.
    const struct {
        const char* name;
        std::string body;
        bool hls;
    } cases[] = {
        {"media", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.3,\nhttp://h/seg0.ts\n", true},
        {"master, CR LF", "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=128000\r\nhttp://h/a.m3u8\r\n", true},
        {"media sequence alone", "#EXTM3U \n\n#EXT-X-MEDIA-SEQUENCE:7", true},
        {"a list of streams", "#EXTM3U\n#EXTINF:-1,Station\nhttp://h/live\n", false},
        {"the tag not at a line start", "#EXTM3U\nhttp://h/a #EXT-X-ENDLIST\n", false},
        {"#EXTM3U not first", "\n#EXTM3U\n#EXT-X-ENDLIST\n", false},
        {"#EXTM3U not at the start", " #EXTM3U\n#EXT-X-ENDLIST\n", false},
        {"another first line", "#EXTM3UX\n#EXT-X-ENDLIST\n", false},
        {"a PLS", "[playlist]\nFile1=http://h/x\n#EXT-X-ENDLIST\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHlsPlaylistBody(c.body.data(), c.body.size()), c.hls) << c.name;
    EXPECT_FALSE(IsHlsPlaylistBody(nullptr, 4));
}

// Extensions are given with their dot and matched whole in any case, so no dot, a trailing blank,
// a partial or a playlist extension fail.
TEST(PathRules, Extensions) {
    for (const wchar_t* yes : {L".mp3", L".MP3", L".Flac", L".dsf", L".midi", L".wv"})
        EXPECT_TRUE(IsAudioExtension(yes)) << yes;
    for (const wchar_t* no : {L".alac", L"mp3", L"", L".", L".mp", L".mp3 ", L".m3u"})
        EXPECT_FALSE(IsAudioExtension(no)) << no;

    // Only the path's final extension counts, so a dotted folder, .bak after .m3u or .m3u8x are
    // not playlists.
    for (const wchar_t* yes : {L"C:\\lists\\Radio.M3U8", L"a.m3u", L"x.PLS", L".pls"})
        EXPECT_TRUE(IsPlaylistFile(yes)) << yes;
    for (const wchar_t* no : {L"list.m3u.bak", L"C:\\my.lists\\readme", L"readme", L"", L"a.m3u8x"})
        EXPECT_FALSE(IsPlaylistFile(no)) << no;

    // ExtensionOf starts at the last dot of the whole string, even one before a separator.
    EXPECT_EQ(ExtensionOf(L"C:\\my.dir\\name"), L".dir\\name");
    EXPECT_EQ(ExtensionOf(L"noext"), L"");
}

TEST(PathRules, DevicePaths) {
    for (const wchar_t* device : {L"\\\\.\\COM1", L"//./pipe/x", L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\a.mp3",
                                  L"\\\\?\\UNC\\srv\\s\\a.mp3", L"\\??\\C:\\a.mp3", L"CON", L"con.mp3", L"com1.mp3",
                                  L"C:\\music\\nul.txt", L"D:/x/AUX", L"LPT9", L"prn.m3u", L"CONIN$", L"conout$.wav",
                                  L"C:\\a\\CON .mp3", L"C:CON", L"\\\\srv\\share\\NUL", L"COM\u00B9"})
        EXPECT_TRUE(IsDevicePath(device)) << device;
    for (const wchar_t* file :
         {L"\\\\?\\C:\\music\\a.mp3", L"C:\\music\\a.mp3", L"\\\\srv\\share\\a.mp3", L"COM0", L"com10.mp3", L"LPT",
          L"console.mp3", L"C:\\CON\\a.mp3", L"nulx.mp3", L"a.con", L"", L"C:\\music\\"})
        EXPECT_FALSE(IsDevicePath(file)) << file;
}

TEST(PathRules, PlaylistEntriesResolveAgainstTheirPlaylist) {
    const struct {
        const wchar_t* playlist;
        const wchar_t* entry;
        const wchar_t* resolved;
    } cases[] = {
        {L"D:\\lists\\mix.m3u", L"sub\\b.mp3", L"D:\\lists\\sub\\b.mp3"},
        {L"D:\\lists\\mix.m3u", L"E:\\c.flac", L"E:\\c.flac"},
        {L"D:\\lists\\mix.m3u", L"\\x.mp3", L"D:\\x.mp3"},
        {L"D:/lists/mix.m3u", L"/x.mp3", L"D:/x.mp3"},
        {L"D:\\lists\\mix.m3u", L"\\\\srv\\share\\u.mp3", L"\\\\srv\\share\\u.mp3"},
        // Plain folders are joined as they stand; Windows resolves the rest.
        {L"D:\\lists\\mix.m3u", L"../b.mp3", L"D:\\lists\\../b.mp3"},
        {L"D:\\lists\\mix.m3u", L"C:", L"D:\\lists\\C:"},
        {L"mix.m3u", L"a.mp3", L"a.mp3"},
        // A playlist on a network share.
        {L"\\\\srv\\share\\lists\\mix.m3u", L"\\x.mp3", L"\\\\srv\\share\\x.mp3"},
        {L"\\\\srv\\share\\lists\\mix.m3u", L"sub\\a.mp3", L"\\\\srv\\share\\lists\\sub\\a.mp3"},
        {L"//srv/share/mix.m3u", L"\\x.mp3", L"//srv/share\\x.mp3"},
        // The same share named in the long form.
        {L"\\\\?\\UNC\\srv\\share\\lists\\mix.m3u", L"\\x.mp3", L"\\\\srv\\share\\x.mp3"},
        {L"\\\\?\\UNC\\srv\\share\\lists\\mix.m3u", L"sub\\a.mp3", L"\\\\srv\\share\\lists\\sub\\a.mp3"},
        {L"\\\\?\\unc\\srv\\share\\lists\\mix.m3u", L"sub/./a.mp3", L"\\\\srv\\share\\lists\\sub\\a.mp3"},
        {L"\\\\?\\UNC\\srv\\share\\lists\\mix.m3u", L"..\\..\\..\\a.mp3", L"\\\\srv\\share\\a.mp3"},
        // A long-form drive folder: '.', '..', '/' and doubled separators
        // resolved, never above the drive.
        {L"\\\\?\\D:\\lists\\mix.m3u", L"../b//./c.mp3", L"D:\\b\\c.mp3"},
        {L"\\\\?\\D:\\lists\\mix.m3u", L"..\\..\\c.mp3", L"D:\\c.mp3"},
        {L"\\\\?\\D:\\lists\\mix.m3u", L"\\x.mp3", L"D:\\x.mp3"},
        {L"\\\\?\\D:\\lists\\mix.m3u", L"\\\\?\\E:\\y.mp3", L"\\\\?\\E:\\y.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.playlist) + L" | " + c.entry);
        EXPECT_EQ(ResolvePlaylistEntry(PlaylistPlaceOf(c.playlist), c.entry), c.resolved);
    }
}

// A backslash goes between the parts unless the folder ends in one or in a slash; an empty folder
// still gets it.
TEST(PathRules, JoinPathUsesOneSeparator) {
    EXPECT_EQ(JoinPath(L"D:\\", L"a.mp3"), L"D:\\a.mp3");
    EXPECT_EQ(JoinPath(L"D:\\m", L"a.mp3"), L"D:\\m\\a.mp3");
    EXPECT_EQ(JoinPath(L"C:/m/", L"a.mp3"), L"C:/m/a.mp3");
    EXPECT_EQ(JoinPath(L"", L"a.mp3"), L"\\a.mp3");
}
