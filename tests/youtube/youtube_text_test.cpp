// The plain text routines of the YouTube subsystem: links, query encoding,
// the JSON scanner, the id rule, the readers of yt-dlp's output and of the
// Data API's answer, and the yt-dlp command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>

#include "youtube/youtube_text.h"

namespace {

// One expected outcome of ParseYouTubeUrl: whether it finds something, the id it must write, and
// both flags. The empty playlist link shows the flags can be set even when nothing is found.
struct UrlCase {
    const wchar_t* text;
    bool found;
    const wchar_t* id;
    bool isPlaylist;
    bool isChannel;
};

TEST(YouTubeText, ParseYouTubeUrlTellsPlaylistsChannelsAndVideos) {
    const UrlCase cases[] = {
        {L"https://www.youtube.com/watch?v=abc123&list=PLxyz-9_&index=2", true, L"PLxyz-9_", true, false},
        {L"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42", true, L"dQw4w9WgXcQ", false, false},
        {L"https://youtu.be/dQw4w9WgXcQ?si=share", true, L"dQw4w9WgXcQ", false, false},
        {L"https://www.youtube.com/@SomeChannel/videos", true, L"SomeChannel", false, true},
        {L"https://www.youtube.com/channel/UC123?x=1", true, L"UC123", false, true},
        {L"https://www.youtube.com/", false, L"", false, false},
        {L"https://www.youtube.com/playlist?list=", false, L"", true, false},
        {L"https://www.youtube.com/watch?v=abc#frag", true, L"abc", false, false},
        // Any "v=" counts, also at the end of a longer parameter name.
        {L"https://www.youtube.com/results?nav=xyz", true, L"xyz", false, false},
        {L"youtu.be/", false, L"", false, false},
    };
    for (const UrlCase& c : cases) {
        std::wstring id = L"stale";
        bool playlist = true, channel = true;
        EXPECT_EQ(ParseYouTubeUrl(c.text, id, playlist, channel), c.found) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(playlist, c.isPlaylist) << c.text;
        EXPECT_EQ(channel, c.isChannel) << c.text;
    }
    // Host matching is case-sensitive and accepts subdomains such as m.youtube.com and a
    // scheme-less youtu.be.
    EXPECT_TRUE(IsYouTubeLink(L"https://m.youtube.com/x"));
    EXPECT_TRUE(IsYouTubeLink(L"youtu.be/abc"));
    EXPECT_FALSE(IsYouTubeLink(L"YouTube.com is case-sensitive"));
    EXPECT_FALSE(IsYouTubeLink(L"lofi beats"));
}

// The cases show the text is turned into UTF-8 before escaping. So é becomes two escaped bytes,
// %C3%A9, and a character written as a surrogate pair becomes four bytes, %F0%9F%8E%B5. Only
// letters, digits and -._~ pass through.
TEST(YouTubeText, UrlEncodeEscapesEveryByteButTheUnreservedOnes) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a b", L"a%20b"},
        {L"\u00e9", L"%C3%A9"},
        {L"1+1", L"1%2B1"},
        {L"-._~AZaz09", L"-._~AZaz09"},
        {L"&key=x#", L"%26key%3Dx%23"},
        {L"\U0001F3B5", L"%F0%9F%8E%B5"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.first), c.second) << c.first;
}

// Besides standard escapes, these rows fix the edge behaviour. The first matching key wins, and
// \n, \t, \r, \b and \f each become one space. A lone surrogate becomes U+FFFD, and malformed
// escapes stay as written. An unterminated string yields what was read. A non-string value yields
// empty when no later quote exists, but after null the next quoted text, here the following key,
// is returned.
TEST(YouTubeText, ExtractJsonStringFindsTheFirstValueAndDecodesItsEscapes) {
    const struct {
        const wchar_t* text;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"{\"id\": \"one\", \"id\": \"two\"}", L"id", L"one"},
        {L"{\"title\": \"say \\\"hi\\\"\"}", L"title", L"say \"hi\""},
        {L"{\"title\": \"line\\nbreak\\ttab\\r\\b\\f\"}", L"title", L"line break tab   "},
        {L"{\"title\": \"C:\\\\dir\\\\\", \"x\": \"y\"}", L"title", L"C:\\dir\\"},
        {L"{\"url\": \"https:\\/\\/a\\/b\"}", L"url", L"https://a/b"},
        {L"{\"title\": \"Caf\\u00e9 \\u041c\\u0438\\u0440\"}", L"title", L"Caf\u00e9 \u041c\u0438\u0440"},
        {L"{\"title\": \"\\ud83c\\udfb5 note\"}", L"title", L"\U0001F3B5 note"},
        {L"{\"title\": \"lone \\ud83c end \\udfb5\"}", L"title", L"lone \uFFFD end \uFFFD"},
        {L"{\"title\": \"bad \\u12 and \\x\"}", L"title", L"bad \\u12 and \\x"},
        {L"{\"channel\": null, \"next\": \"after\"}", L"channel", L"next"},
        // The key is matched with its quotes.
        {L"{\"channelTitle\": \"c\", \"title\": \"t\"}", L"title", L"t"},
        {L"{\"videoid\": \"a\", \"id\": \"b\"}", L"id", L"b"},
        {L"{\"title\": \"cut", L"title", L"cut"},
        {L"{\"title\": \"ends in a backslash\\", L"title", L"ends in a backslash\\"},
        {L"{\"title\" 5}", L"title", L""},
        {L"{\"title\": 5}", L"title", L""},
        {L"{}", L"title", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractJsonString(c.text, c.key), c.value) << c.text;
}

// Decoding runs once: "&amp;lt;" becomes "&lt;", not "<". Numeric references work in decimal and
// hex up to U+1F3B5.
TEST(YouTubeText, HtmlEntitiesAreDecodedOnce) {
    EXPECT_EQ(DecodeHtmlEntities(L"Rock &amp; Roll &quot;Live&quot; &#39;99 &lt;HD&gt;"),
              L"Rock & Roll \"Live\" '99 <HD>");
    EXPECT_EQ(DecodeHtmlEntities(L"&amp;lt; &#233;t&#xE9; &#x1F3B5;"), L"&lt; \u00e9t\u00e9 \U0001F3B5");
    // Every form here is left exactly as written: an unknown name, a number with no digits, a
    // surrogate code, zero, a value past the Unicode range, a bare ampersand and a reference
    // without its semicolon.
    EXPECT_EQ(DecodeHtmlEntities(L"&nbsp; &#; &#xD800; &#0; &#99999999; & &amp"),
              L"&nbsp; &#; &#xD800; &#0; &#99999999; & &amp");
}

// A leading dash passes, as "--exec" shows, so this rule alone does not keep option-like text out.
// Empty text fails.
TEST(YouTubeText, OnlyLettersDigitsDashAndUnderscoreMakeAnId) {
    for (const wchar_t* id : {L"dQw4w9WgXcQ", L"PL-abc_09", L"a", L"--exec"}) EXPECT_TRUE(IsYouTubeId(id)) << id;
    for (const wchar_t* id : {L"", L"a b", L"a\"b", L"a&b", L"a/b", L"a.b", L"\u00e9", L"x\n"})
        EXPECT_FALSE(IsYouTubeId(id)) << id;
}

// Only vid1 and vid5 survive. The warning and blank lines are skipped, the indented line is not
// read as a result, and vid3 (empty title) and vid4 (no title) are dropped, as is the id with a
// space. The final line needs no newline, and the "\r" before "\n" must not reach the duration
// "3:25".
TEST(YouTubeText, TheLineReaderKeepsResultLinesAndSkipsTheRest) {
    const std::wstring output =
        L"WARNING: [youtube] something\n"
        L"{\"id\": \"vid1\", \"title\": \"First\", \"channel\": \"Chan\", \"duration_string\": \"3:25\"}\r\n"
        L" {\"id\": \"vid2\", \"title\": \"Indented\"}\n"
        L"{\"id\": \"vid3\", \"title\": \"\"}\n"
        L"{\"id\": \"vid4\"}\n"
        L"{\"id\": \"bad id\", \"title\": \"Bad id\"}\n"
        L"\n"
        L"{\"id\": \"vid5\", \"title\": \"Bare \\u00e9\"}";
    std::vector<YouTubeResult> results;
    ReadYtDlpResults(output, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].videoId, L"vid1");
    EXPECT_EQ(results[0].title, L"First");
    EXPECT_EQ(results[0].channel, L"Chan");
    EXPECT_EQ(results[0].duration, L"3:25");
    EXPECT_EQ(results[1].videoId, L"vid5");
    EXPECT_EQ(results[1].title, L"Bare \u00e9");
    EXPECT_EQ(results[1].channel, L"");
    EXPECT_EQ(results[1].duration, L"");
}

TEST(YouTubeText, TheStreamUrlIsTheFirstLineThatIsAUrl) {
    const struct {
        const wchar_t* output;
        bool found;
        const wchar_t* url;
    } cases[] = {
        {L"  https://media/a?b=c \r\n", true, L"https://media/a?b=c"},
        {L"WARNING: a warning\nhttps://media/a\n", true, L"https://media/a"},
        {L"https://media/a\nWARNING: after\n", true, L"https://media/a"},
        {L"\t http://media/b\r\nhttps://media/c\n", true, L"http://media/b"},
        {L"ERROR: [youtube] x: Video unavailable\n", false, L"ERROR: [youtube] x: Video unavailable"},
        {L"WARNING: one\nHTTPS://upper\n", false, L"WARNING: one\nHTTPS://upper"},
        {L"ftp://media/a", false, L"ftp://media/a"},
        {L"", false, L"untouched"},
        {L" \r\n\t\n", false, L"untouched"},
    };
    for (const auto& c : cases) {
        std::wstring url = L"untouched";
        EXPECT_EQ(PickStreamUrl(c.output, url), c.found) << c.output;
        EXPECT_EQ(url, c.url) << c.output;
    }
}

// An answer of the Data API with count items from first on.
std::wstring ApiItems(int first, int count) {
    // Each item carries fields the reader must pass over (etag, publishedAt, channelId,
    // description) around the ones it keeps. The videoId is nested inside "id".
    std::wstring items;
    for (int i = first; i < first + count; ++i) {
        if (!items.empty()) items += L",";
        const std::wstring n = std::to_wstring(i);
        items += L"{\"kind\": \"youtube#searchResult\", \"etag\": \"e" + n +
                 L"\", \"id\": {\"kind\": \"youtube#video\", \"videoId\": \"vid" + n +
                 L"\"}, \"snippet\": {\"publishedAt\": \"2024\", \"channelId\": \"UC" + n + L"\", \"title\": \"Title " +
                 n + L"\", \"description\": \"d\", \"channelTitle\": \"Channel " + n + L"\"}}";
    }
    return items;
}

TEST(YouTubeText, TheApiReaderKeepsEachItemWithItsOwnSnippet) {
    std::vector<YouTubeResult> results;
    std::wstring token = L"stale";
    const std::wstring body =
        L"{\"kind\": \"youtube#searchListResponse\", \"nextPageToken\": \"CDIQAA\", "
        L"\"items\": [" +
        ApiItems(1, 25) + L"]}";
    // The token must replace "stale" with the answer's nextPageToken.
    EXPECT_TRUE(ReadYouTubeApiAnswer(body, results, token));
    EXPECT_EQ(token, L"CDIQAA");
    ASSERT_EQ(results.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(results[i].videoId, L"vid" + std::to_wstring(i + 1));
        EXPECT_EQ(results[i].title, L"Title " + std::to_wstring(i + 1));
        EXPECT_EQ(results[i].channel, L"Channel " + std::to_wstring(i + 1));
        EXPECT_EQ(results[i].duration, L"");
    }

    // An item without a snippet or with a bad id is dropped; the others stay.
    results.clear();
    // The first item has no snippet and must not take the title of the item after it. The second
    // is dropped by the id rule because of "&". The third checks that entities in both title and
    // channel are decoded.
    const std::wstring mixed =
        L"{\"items\": [{\"id\": {\"videoId\": \"noSnippet\"}}, "
        L"{\"id\": {\"videoId\": \"bad&id\"}, \"snippet\": {\"title\": \"Bad\", \"channelTitle\": \"C\"}}, "
        L"{\"id\": {\"videoId\": \"good\"}, \"snippet\": {\"title\": \"A &amp; B\", \"channelTitle\": "
        L"\"&#39;C&#39;\"}}]}";
    EXPECT_TRUE(ReadYouTubeApiAnswer(mixed, results, token));
    // The token is reset when the answer carries none, which marks the last page.
    EXPECT_EQ(token, L"") << "no token on the last page";
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].videoId, L"good");
    EXPECT_EQ(results[0].title, L"A & B");
    EXPECT_EQ(results[0].channel, L"'C'");

    // An error body returns false and still clears a stale token.
    token = L"stale";
    EXPECT_FALSE(ReadYouTubeApiAnswer(L"{\"error\": {\"code\": 403, \"message\": \"quota\"}}", results, token));
    EXPECT_EQ(token, L"");
}

// An answer of about chars characters: items with a video id and no
// snippet, then one whole item.
std::wstring BareIdAnswer(size_t chars) {
    // Filler items, about 25 characters each, are added until the body reaches chars characters.
    // Only the final item has a snippet, so exactly one result is expected.
    std::wstring body = L"{\"items\": [";
    for (int i = 0; body.size() < chars; ++i) body += L"{\"id\": {\"videoId\": \"v" + std::to_wstring(i) + L"\"}},";
    return body + ApiItems(1, 1) + L"]}";
}

// The fastest of several runs is kept, so a run slowed by the scheduler does not decide the
// result. Every run still checks the single result.
double FastestReadMs(const std::wstring& body, int runs) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        std::vector<YouTubeResult> results;
        std::wstring token;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ReadYouTubeApiAnswer(body, results, token));
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        EXPECT_EQ(results.size(), 1u);
        if (!results.empty()) {
            EXPECT_EQ(results[0].title, L"Title 1");
        }
    }
    return best;
}

// Items without a snippet cost their own length: sixteen times the answer
// takes about sixteen times as long, not 256 times (the bound is generous,
// for a busy machine).
TEST(YouTubeText, TheApiReaderTakesTimeInProportionToTheAnswer) {
    // Sizes are 1,048,576 and 16,777,216 characters. Linear work gives about 16 times the small
    // time and quadratic about 256, so the limit of 64 separates them. With a floor of 1 ms, a 0.3
    // ms small run allows up to 64 ms.
    const double small = FastestReadMs(BareIdAnswer(1u << 20), 5);
    const double large = FastestReadMs(BareIdAnswer(16u << 20), 2);
    EXPECT_LT(large, 64 * std::max(small, 1.0)) << "1 Mi characters: " << small << " ms, 16 Mi: " << large << " ms";
}

TEST(YouTubeText, TheCommandLineQuotesTheLastArgumentAlone) {
    EXPECT_EQ(BuildYtDlpCommandLine(L"C:\\t\\yt-dlp.exe", {L"-f", L"bestaudio", L"a \"b\\\" c\\"}),
              L"\"C:\\t\\yt-dlp.exe\" -f bestaudio \"a \\\"b\\\\\\\" c\\\\\"");
    const wchar_t* texts[] = {L"say \"hi\"",          L"back\\\"slash",     L"trailing\\\\",
                              L"  blanks\tand tabs ", L"\\\\server\\share", L"",
                              L"-f --exec calc.exe"};
    // Each line is split again by the system's own parser and must give exactly three arguments.
    // That way blanks, quotes, UNC backslashes, empty text and option-like text such as "-f --exec
    // calc.exe" all stay one argument equal to the input.
    for (const wchar_t* text : texts) {
        const std::wstring line = BuildYtDlpCommandLine(L"C:\\yt-dlp.exe", {L"--dump-json", text});
        int count = 0;
        wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(count, 3) << line;
        if (count == 3) {
            EXPECT_STREQ(split[0], L"C:\\yt-dlp.exe");
            EXPECT_STREQ(split[1], L"--dump-json");
            EXPECT_EQ(std::wstring(split[2]), text) << line;
        }
        // CommandLineToArgvW allocates the whole array in one block, freed with LocalFree even
        // when the count check fails.
        LocalFree(split);
    }
}

}  // namespace
