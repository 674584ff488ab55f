// The Data API search against the HTTPS server of the test run
// (tests/playback/tls_server.py): the request it makes, the pages it reads,
// and the requests it refuses to make.
#include <gtest/gtest.h>

#include "platform/net/net_test.h"
#include "settings/settings.h"
#include "tests/playback/local_server.h"
#include "tests/support/tls_server.h"
#include "youtube/youtube.h"
#include "youtube/youtube_test.h"

namespace {

// Widens byte by byte, which is right only for ASCII text such as the key and the URLs here.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

const char kKey[] = "AIzaTestKey-123_x";
// The exact first-page request: the query is percent-encoded as UTF-8 bytes, with the space as %20
// and the & as %26, and the key comes last. The routes match this whole string, so another
// parameter order or encoding leaves the route unmatched.
const char kFirstPage[] =
    "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=caf%C3%A9%20%26%20bar&key=AIzaTestKey-123_x";

// One page of 25 items, from first on; its items carry entities as the API
// writes them.
std::string ApiPage(int first, const std::string& nextToken) {
    // Items numbered first to first+24; titles and channels hold &amp;, &quot; and &#39;, which
    // the search must decode.
    std::string items;
    for (int i = first; i < first + 25; ++i) {
        const std::string n = std::to_string(i);
        if (!items.empty()) items += ",\n";
        items += "  {\"kind\": \"youtube#searchResult\", \"id\": {\"kind\": \"youtube#video\", \"videoId\": \"vid" + n +
                 "\"}, \"snippet\": {\"title\": \"Song " + n + " &amp; &quot;Live&quot;\", \"description\": \"\", " +
                 "\"channelTitle\": \"Band &#39;" + n + "&#39;\"}}";
    }
    std::string page = "{\n \"kind\": \"youtube#searchListResponse\",\n";
    // A page with no nextPageToken key is how the last page is marked.
    if (!nextToken.empty()) page += " \"nextPageToken\": \"" + nextToken + "\",\n";
    return page + " \"items\": [\n" + items + "\n ]\n}\n";
}

// The server's log may hold other traffic, so only requests starting with "GET /youtube/" count;
// rfind at 0 is a prefix test.
std::vector<std::string> OurRequests() {
    std::vector<std::string> ours;
    for (const std::string& r : TlsServerRequests())
        if (r.rfind("GET /youtube/", 0) == 0) ours.push_back(r);
    return ours;
}

class YouTubeApiTest : public testing::Test {
  protected:
    void SetUp() override {
        if (TlsServerPort() == 0) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
        const std::vector<BYTE> der = TlsServerCertificate();
        ASSERT_FALSE(der.empty());
        // Trusts the server's own certificate; TearDown undoes this and restores the base and an
        // empty key so later tests start clean.
        NetTestTrustServerCertificate(der.data(), der.size());
        YouTubeTestSetApiBase(Wide(TlsServerUrl("")));
        g_Settings.ApiKey = Wide(kKey);
    }
    void TearDown() override {
        NetTestTrustServerCertificate(nullptr, 0);
        YouTubeTestSetApiBase(L"");
        g_Settings.ApiKey.clear();
    }
};

TEST_F(YouTubeApiTest, PagesArriveInOrderUntilTheLastHasNoToken) {
    // The page token goes out percent-encoded, each '=' as %3D, after the key.
    const std::string second = std::string(kFirstPage) + "&pageToken=CBkQAA%3D%3D";
    ASSERT_TRUE(TlsServerSetRoutes({{kFirstPage, 200, ApiPage(1, "CBkQAA=="), "Content-Type: application/json\r\n"},
                                    {second, 200, ApiPage(26, ""), "Content-Type: application/json\r\n"}}));
    std::vector<YouTubeResult> results;
    std::wstring token;
    ASSERT_TRUE(SearchYouTubeApi(L"caf\u00e9 & bar", results, token, L""));
    EXPECT_EQ(token, L"CBkQAA==");
    ASSERT_EQ(results.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        const std::wstring n = std::to_wstring(i + 1);
        EXPECT_EQ(results[i].videoId, L"vid" + n);
        EXPECT_EQ(results[i].title, L"Song " + n + L" & \"Live\"");
        EXPECT_EQ(results[i].channel, L"Band '" + n + L"'");
    }

    std::vector<YouTubeResult> more;
    std::wstring last = L"stale";
    // "stale" must be cleared when the page has no token.
    ASSERT_TRUE(SearchYouTubeApi(L"caf\u00e9 & bar", more, last, token));
    EXPECT_EQ(last, L"") << "the last page has no token";
    ASSERT_EQ(more.size(), 25u);
    EXPECT_EQ(more[0].videoId, L"vid26");
    EXPECT_EQ(more[24].videoId, L"vid50");

    const std::vector<std::string> requests = OurRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The request line must be exactly HTTP/1.0 with the path unchanged.
    EXPECT_EQ(requests[0].rfind(std::string("GET ") + kFirstPage + " HTTP/1.0\r\n", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("GET " + second + " HTTP/1.0\r\n", 0), 0u) << requests[1];
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Corvanta/1.0\r\n"), std::string::npos) << requests[0];
}

TEST_F(YouTubeApiTest, AnErrorAnswerGivesFalseAndNoToken) {
    // A 403 quota answer: the search returns false, clears the token, adds no result and makes
    // exactly one request, with no retry.
    ASSERT_TRUE(TlsServerSetRoutes({{kFirstPage, 403,
                                     "{\"error\": {\"code\": 403, \"message\": \"The request cannot be completed "
                                     "because you have exceeded your quota.\", \"errors\": [{\"reason\": "
                                     "\"quotaExceeded\"}]}}",
                                     "Content-Type: application/json\r\n"}}));
    std::vector<YouTubeResult> results;
    std::wstring token = L"stale";
    EXPECT_FALSE(SearchYouTubeApi(L"caf\u00e9 & bar", results, token, L""));
    EXPECT_EQ(token, L"");
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(OurRequests().size(), 1u);
}

TEST_F(YouTubeApiTest, TheKeyNeverLeavesWithoutTls) {
    ASSERT_TRUE(TlsServerSetRoutes({}));
    // Answers anything with one item, so any request that reached it would fill the results.
    LocalServer plain([](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client,
                "HTTP/1.0 200 OK\r\n\r\n{\"items\": [{\"id\": {\"videoId\": \"x\"}, \"snippet\": "
                "{\"title\": \"t\"}}]}");
    });
    std::vector<YouTubeResult> results;
    std::wstring token = L"stale";

    // No key: no request at all.
    g_Settings.ApiKey.clear();
    // Without a key the search returns false and leaves the token untouched.
    EXPECT_FALSE(SearchYouTubeApi(L"q", results, token, L""));
    EXPECT_EQ(token, L"stale");
    g_Settings.ApiKey = Wide(kKey);

    // A plain http:// base is never asked.
    YouTubeTestSetApiBase(Wide(plain.Url("")));
    EXPECT_FALSE(SearchYouTubeApi(L"q", results, token, L""));
    EXPECT_EQ(token, L"stale");
    // The plain address also gives empty text through HttpGetText.
    EXPECT_EQ(HttpGetText(Wide(plain.Url("/x"))), L"");

    // Nor is a plain address a secure one redirects to.
    YouTubeTestSetApiBase(Wide(TlsServerUrl("")));
    const std::string target = "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=q&key=" + std::string(kKey);
    // The secure server redirects to the plain server with the same path and key; the search must
    // not follow, so the plain server logs nothing and only one TLS request is made.
    ASSERT_TRUE(TlsServerSetRoutes({{target, 302, "", "Location: " + plain.Url(target) + "\r\n"}}));
    EXPECT_FALSE(SearchYouTubeApi(L"q", results, token, L""));
    EXPECT_EQ(token, L"stale");
    EXPECT_EQ(OurRequests().size(), 1u);
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_TRUE(results.empty());
}

}  // namespace
