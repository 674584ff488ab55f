// From a search result to the URL to play, against a stand-in directory and
// playlist files on 127.0.0.1.
#include <gtest/gtest.h>

#include "radio/radio.h"
#include "radio/radio_test.h"
#include "tests/radio/directory_server.h"

namespace {

// Each test gets its own DirectoryServer. iHeartRadio's service base points at it for the test and
// is cleared afterwards, so lookups by station id reach the local server. The other providers are
// given full server URLs and need no base.
class ResolutionTest : public testing::Test {
  protected:
    void SetUp() override { RadioTestSetServiceBase(RadioProvider::IHeartRadio, server.Base()); }
    void TearDown() override { RadioTestSetServiceBase(RadioProvider::IHeartRadio, L""); }

    // The station id matters only for iHeartRadio results, whose URL is left empty.
    static StationResult Result(RadioProvider provider, const std::wstring& url, const std::wstring& id = L"") {
        StationResult r;
        r.name = L"Station";
        r.url = url;
        r.stationId = id;
        r.provider = provider;
        return r;
    }
    // A single-entry PLS with CRLF line ends, whose only stream is the given URL.
    std::string Pls(const std::string& url) { return "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + url + "\r\n"; }

    DirectoryServer server;
};

// A Radio Browser URL that is not a playlist is returned as it is, with no request at all, as the
// empty target list shows. A .pls URL is downloaded once and its File1 entry is returned.
TEST_F(ResolutionTest, ARadioBrowserStreamNeedsNoDownloadAndItsPlaylistOne) {
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, server.Url("/live.mp3"))),
              server.Url("/live.mp3"));
    EXPECT_TRUE(server.Targets().empty());

    server.Answer("/station.pls", Pls("http://stream.example/live"));
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, server.Url("/station.pls"))),
              L"http://stream.example/live");
    EXPECT_EQ(server.Targets(), std::vector<std::string>{"/station.pls"});

    // A playlist that cannot be had is handed on as it came.
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, server.Url("/gone.m3u"))),
              server.Url("/gone.m3u"));
}

TEST_F(ResolutionTest, TuneInLinksAreDownloadedAndChainsFollowedThreeTimesAtATime) {
    // A TuneIn link is always downloaded, and its body's line is the stream. A link that answers
    // 404 gives an empty result, unlike a Radio Browser playlist that cannot be had.
    server.Answer("/Tune.ashx?id=1", "http://stream.example/direct\n");
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::TuneIn, server.Url("/Tune.ashx?id=1"))),
              L"http://stream.example/direct");
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::TuneIn, server.Url("/Tune.ashx?id=404"))), L"");

    // link -> p1.pls -> p2.m3u -> p3.pls -> stream: three downloads end with
    // p3's URL, which is then downloaded on its own.
    server.Answer("/Tune.ashx?id=chain", server.NarrowUrl("/p1.pls") + "\n");
    server.Answer("/p1.pls", Pls(server.NarrowUrl("/p2.m3u")));
    server.Answer("/p2.m3u", "#EXTM3U\n" + server.NarrowUrl("/p3.pls") + "\n");
    server.Answer("/p3.pls", Pls("http://stream.example/end"));
    // Only the downloads of the next call are counted.
    const size_t before = server.Targets().size();
    // The link, p1 and p2 are downloaded, three requests in all. The URL p2 names is returned
    // without being fetched.
    EXPECT_EQ(ResolvePlaylistUrl(server.Url("/Tune.ashx?id=chain")), server.Url("/p3.pls"));
    EXPECT_EQ(server.Targets().size(), before + 3);
    // Stream resolution goes one step further: the last four targets show p3 being downloaded
    // after the chain.
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::TuneIn, server.Url("/Tune.ashx?id=chain"))),
              L"http://stream.example/end");
    std::vector<std::string> targets = server.Targets();
    EXPECT_EQ(std::vector<std::string>(targets.end() - 4, targets.end()),
              (std::vector<std::string>{"/Tune.ashx?id=chain", "/p1.pls", "/p2.m3u", "/p3.pls"}));

    // A later pass that fails gives nothing, not the URL of the pass before.
    server.Answer("/Tune.ashx?id=broken", server.NarrowUrl("/missing.pls") + "\n");
    EXPECT_EQ(ResolvePlaylistUrl(server.Url("/Tune.ashx?id=broken")), L"");
}

// An HLS playlist is the stream itself (its first line is a segment or a
// variant); a .m3u8 that lists streams still gives its first stream.
TEST_F(ResolutionTest, AnHlsPlaylistIsPlayedFromItsOwnUrl) {
    // A media playlist of segments and a master playlist of variants. Each is downloaded once,
    // recognised as HLS, and returned as its own URL.
    server.Answer("/media.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.3,\n" + server.NarrowUrl("/seg0.ts") +
                                     "\n#EXTINF:1.3,\n" + server.NarrowUrl("/seg1.ts") + "\n");
    server.Answer("/master.m3u8",
                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\n" + server.NarrowUrl("/media.m3u8") + "\n");
    // A .m3u8 without HLS tags counts as a plain list, and its first stream is taken.
    server.Answer("/list.m3u8", "#EXTM3U\n#EXTINF:-1,Live\nhttp://stream.example/live\n");
    server.Answer("/Tune.ashx?id=hls", server.NarrowUrl("/master.m3u8") + "\n");
    for (const char* path : {"/media.m3u8", "/master.m3u8"}) {
        const size_t before = server.Targets().size();
        EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, server.Url(path))), server.Url(path));
        EXPECT_EQ(server.Targets().size(), before + 1) << path << ": downloaded once, nothing it names";
    }
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::TuneIn, server.Url("/Tune.ashx?id=hls"))),
              server.Url("/master.m3u8"));
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, server.Url("/list.m3u8"))),
              L"http://stream.example/live");
}

// What each case shows. Stream keys are taken in the order they appear inside "streams", and empty
// values are skipped: case 1 gives the secure stream before the pls one. Keys before "streams" do
// not count (case 5). A body without streams, or none at all (case 7, left unanswered so it gets a
// 404), gives empty. JSON escapes are decoded (case 8).
TEST_F(ResolutionTest, IHeartRadioStreamsAreTakenInTheirOrderAfterTheStreamsKey) {
    const struct {
        const char* id;
        std::string answer;
        std::wstring expected;
    } cases[] = {
        {"1",
         R"({"streams":{"shoutcast_stream":"","secure_shoutcast_stream":"https://s/secure","pls_stream":"http://s/p.pls"}})",
         L"https://s/secure"},
        {"2", R"({"streams":{"hls_stream":"https://s/hls.m3u8x"}})", L"https://s/hls.m3u8x"},
        {"3", R"({"streams":{"shoutcast_stream":"http://s/sc","hls_stream":"https://s/h"}})", L"http://s/sc"},
        {"4", R"({"streams":{}})", L""},
        {"5", R"({"shoutcast_stream":"http://s/before","streams":{"note":"none"}})", L""},
        {"6", R"({"id":6})", L""},
        {"7", "", L""},
        {"8", R"({"streams":{"shoutcast_stream":"https:\/\/s\/esc\u0061ped"}})", L"https://s/escaped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The direct id lookup and resolution by result both request the same path, so each case
        // must give the same URL twice.
        if (!c.answer.empty()) server.Answer(std::string("/api/v2/content/liveStations/") + c.id, c.answer);
        EXPECT_EQ(GetIHeartStreamUrl(DirectoryServer::Wide(c.id)), c.expected);
        EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::IHeartRadio, L"", DirectoryServer::Wide(c.id))),
                  c.expected);
    }
    // Every request carries both Accept headers, in this order and next to each other.
    for (const std::string& request : server.Requests())
        EXPECT_NE(request.find("\r\nAccept: */*\r\nAccept: application/json\r\n"), std::string::npos);
}

// The id enters the path trimmed and encoded; the record keeps it raw.
TEST_F(ResolutionTest, AnIHeartRadioIdIsTrimmedAndEncodedInThePath) {
    // Surrounding whitespace is trimmed. Reserved characters are percent-encoded, "/" as %2F, and
    // é as its UTF-8 bytes %C3%A9; even "~" becomes %7E.
    server.Answer("/api/v2/content/liveStations/123", R"({"streams":{"shoutcast_stream":"http://s/123"}})");
    server.Answer("/api/v2/content/liveStations/1%2F2", R"({"streams":{"shoutcast_stream":"http://s/12"}})");
    EXPECT_EQ(GetIHeartStreamUrl(L"123\n"), L"http://s/123");
    EXPECT_EQ(GetIHeartStreamUrl(L" 1/2\t"), L"http://s/12");
    EXPECT_EQ(GetIHeartStreamUrl(L"a b?c#\u00e9~"), L"");
    // A blank id sends no request, which is why exactly three targets are recorded.
    EXPECT_EQ(GetIHeartStreamUrl(L" \n"), L"");  // no id: nothing asked
    EXPECT_EQ(server.Targets(),
              (std::vector<std::string>{"/api/v2/content/liveStations/123", "/api/v2/content/liveStations/1%2F2",
                                        "/api/v2/content/liveStations/a%20b%3Fc%23%C3%A9%7E"}));
}

// What a directory hands out is played or stored only as a web URL.
TEST_F(ResolutionTest, NothingButAWebUrlOfOneLineIsHandedOn) {
    // File URLs, UNC and drive paths, ftp, scheme-relative URLs, empty text and anything with a
    // line break are refused by both resolvers, before any request.
    for (const wchar_t* url : {L"file:///C:/Windows/win.ini", L"\\\\server\\share\\a.mp3", L"C:\\music\\a.mp3",
                               L"ftp://127.0.0.1/a.mp3", L"http://h/a\r\nX: y", L"http://h/a\nb.pls", L"", L"//h/a"}) {
        EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, url)), L"") << url;
        EXPECT_EQ(ResolvePlaylistUrl(url), L"") << url;
    }
    // The scheme is matched without regard to case, and the URL is returned unchanged.
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::RadioBrowser, L"HTTPS://H/a.mp3")), L"HTTPS://H/a.mp3");

    // A key of more than one line, and playlists that name local files.
    server.Answer("/api/v2/content/liveStations/9", "{\"streams\":{\"shoutcast_stream\":\"http://s/a\nInjected\"}}");
    EXPECT_EQ(GetIHeartStreamUrl(L"9"), L"");
    server.Answer("/unc.pls", Pls("\\\\server\\share\\a.mp3"));
    server.Answer("/file.m3u", "file:///C:/a.mp3\nC:\\a.mp3\n");
    EXPECT_EQ(ResolvePlaylistUrl(server.Url("/unc.pls")), L"");
    EXPECT_EQ(ResolveStationStreamUrl(Result(RadioProvider::TuneIn, server.Url("/file.m3u"))), L"");
    // Three requests: station 9, unc.pls and file.m3u. The local paths those answers named were
    // never fetched.
    EXPECT_EQ(server.Targets().size(), 3u);
}

}  // namespace
