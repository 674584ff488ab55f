// The three searches against a stand-in directory on 127.0.0.1: the request
// as built, the fields of each record and the records left out.
#include <gtest/gtest.h>

#include "radio/radio.h"
#include "radio/radio_test.h"
#include "tests/radio/directory_server.h"

namespace {

// The query of every search here: a blank, "&" and "é".
const wchar_t kQuery[] = L"Jazz & Caf\u00e9";
// Form encoding of kQuery: the blank becomes "+", "&" becomes %26, and é becomes its UTF-8 bytes
// %C3%A9.
const char kEncoded[] = "Jazz+%26+Caf%C3%A9";

class SearchTest : public testing::Test {
  protected:
    // All three directories point at the one server. The stale entry lets each test check that a
    // search replaces the results it is given.
    void SetUp() override {
        for (RadioProvider p : {RadioProvider::RadioBrowser, RadioProvider::TuneIn, RadioProvider::IHeartRadio})
            RadioTestSetServiceBase(p, server.Base());
        // Left over from an earlier search: a search always empties it.
        results.push_back(StationResult{L"old", L"http://old/", L"", L"", L"", 0, RadioProvider::TuneIn});
    }
    void TearDown() override {
        for (RadioProvider p : {RadioProvider::RadioBrowser, RadioProvider::TuneIn, RadioProvider::IHeartRadio})
            RadioTestSetServiceBase(p, L"");
    }
    DirectoryServer server;
    StationResults results;
};

TEST_F(SearchTest, RadioBrowserStoresNamedRecordsWithAUrl) {
    const std::string target = std::string("/json/stations/search?name=") + kEncoded + "&limit=50&hidebroken=true";
    // url_resolved is preferred, and url is used when it is empty. Records without a name or
    // without any URL are dropped. A quoted bitrate is read as 0.
    server.Answer(target, R"([
 {"name":"First","url_resolved":"http://a/first","url":"http://a/other","country":"Norway","codec":"MP3","bitrate": 128},
 {"name":"Second","url_resolved":"","url":"http://a/second.pls","codec":"AAC"},
 {"name":"No URL","url_resolved":"","url":""},
 {"name":"","url":"http://a/nameless"},
 {"name":"Quoted rate","url":"http://a/q","bitrate":"64"}
])");
    ASSERT_TRUE(SearchRadioBrowser(kQuery, results));
    EXPECT_EQ(server.Targets(), std::vector<std::string>{target});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].name, L"First");
    EXPECT_EQ(results[0].url, L"http://a/first");
    EXPECT_EQ(results[0].location, L"Norway");
    EXPECT_EQ(results[0].codec, L"MP3");
    EXPECT_EQ(results[0].bitrateKbps, 128);
    EXPECT_EQ(results[0].provider, RadioProvider::RadioBrowser);
    EXPECT_EQ(results[1].url, L"http://a/second.pls");
    EXPECT_EQ(results[1].bitrateKbps, 0);
    EXPECT_EQ(results[2].name, L"Quoted rate");
    EXPECT_EQ(results[2].bitrateKbps, 0);
}

TEST_F(SearchTest, TuneInKeepsAudioOutlinesWithTheirEntitiesDecoded) {
    const std::string target = std::string("/Search.ashx?query=") + kEncoded;
    // Only type="audio" outlines with a URL are kept. Names and URLs have their entities decoded,
    // including the doubled &amp;amp;. subtext becomes the location.
    server.Answer(target, R"(<?xml version="1.0"?><opml version="1"><body>
<outline type="link" text="More stations" URL="http://t/more"/>
<outline type="audio" text="Rock &amp;amp; Roll" URL="http://t/Tune.ashx?id=s1&amp;formats=mp3" bitrate="192" subtext="Bergen"/>
<outline type="audio" text="Nameless" URL=""/>
<outline type="audio" text="Bob&apos;s" URL="http://t/b"/>
</body></opml>)");
    ASSERT_TRUE(SearchTuneIn(kQuery, results));
    EXPECT_EQ(server.Targets(), std::vector<std::string>{target});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].name, L"Rock & Roll");
    EXPECT_EQ(results[0].url, L"http://t/Tune.ashx?id=s1&formats=mp3");
    EXPECT_EQ(results[0].bitrateKbps, 192);
    EXPECT_EQ(results[0].location, L"Bergen");
    EXPECT_EQ(results[0].provider, RadioProvider::TuneIn);
    EXPECT_EQ(results[1].name, L"Bob's");
    EXPECT_EQ(results[1].bitrateKbps, 0);

    // An answer without audio outlines returns false and still empties the results of the previous
    // call.
    server.Answer(target, R"(<opml><body><outline type="link" text="A" URL="http://t/a"/></body></opml>)");
    EXPECT_FALSE(SearchTuneIn(kQuery, results));
    EXPECT_TRUE(results.empty());
}

TEST_F(SearchTest, IHeartRadioReadsHitsAndAsksTheGeneralSearchWhenThereAreNone) {
    const std::string first = std::string("/api/v2/content/liveStations?countryCode=US&limit=20&q=") + kEncoded;
    const std::string second = std::string("/api/v3/search/all?keywords=") + kEncoded + "&startIndex=0&maxRows=20";
    // The first answer has no "hits" key, so the general search is asked next. The expected
    // results show how names are built. A name that already starts with the call letters stays as
    // it is. Otherwise it becomes "calls - name", even with no name. A description is used when
    // there are no call letters. City and state join with ", ", and a record without an id is
    // dropped. The URL stays empty until resolution by id.
    server.Answer(first, R"({"total":0,"message":"no hits key here"})");
    server.Answer(second, R"({"results":{"stations":[
 {"id":101,"name":"WXYZ-FM","callLetters":"WXYZ","city":"Austin","state":"TX"},
 {"id":"102","name":"Hits 101","callLetters":"WXYZ","city":"Austin"},
 {"id":103,"callLetters":"WXYZ","state":"TX"},
 {"id":104,"description":"Described","callLetters":""},
 {"name":"No id","callLetters":"KAAA"}
]}})");
    ASSERT_TRUE(SearchIHeartRadio(kQuery, results));
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{first, second}));
    for (const std::string& request : server.Requests())
        EXPECT_NE(request.find("\r\nAccept: */*\r\nAccept: application/json\r\n"), std::string::npos) << request;
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].name, L"WXYZ-FM");
    EXPECT_EQ(results[0].stationId, L"101");
    EXPECT_EQ(results[0].location, L"Austin, TX");
    EXPECT_EQ(results[0].url, L"");
    EXPECT_EQ(results[0].provider, RadioProvider::IHeartRadio);
    EXPECT_EQ(results[1].name, L"WXYZ - Hits 101");
    EXPECT_EQ(results[1].stationId, L"102");
    EXPECT_EQ(results[1].location, L"Austin");
    EXPECT_EQ(results[2].name, L"WXYZ - ");
    EXPECT_EQ(results[2].location, L"TX");
    EXPECT_EQ(results[3].name, L"Described");
}

TEST_F(SearchTest, IHeartRadioHitsNeedOneRequestAndKeepTheirRawIds) {
    const std::string first = std::string("/api/v2/content/liveStations?countryCode=US&limit=20&q=") + kEncoded;
    // With hits in the first answer, no second request is made. Ids are kept raw here and trimmed
    // and encoded only when the stream is looked up.
    server.Answer(first, "{\"hits\":[{\"id\":55\n,\"name\":\"Newline\"},{\"id\":\"1/2\",\"name\":\"Slash\"}]}");
    ASSERT_TRUE(SearchIHeartRadio(kQuery, results));
    EXPECT_EQ(server.Targets(), std::vector<std::string>{first});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].stationId, L"55\n");
    EXPECT_EQ(results[1].stationId, L"1/2");
}

TEST_F(SearchTest, AFailedOrShapelessAnswerFindsNothing) {
    // Nothing is answered: every search gets a 404 without a body.
    EXPECT_FALSE(SearchRadioBrowser(kQuery, results));
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(SearchTuneIn(kQuery, results));
    EXPECT_FALSE(SearchIHeartRadio(kQuery, results));
    EXPECT_EQ(server.Targets().size(), 4u);  // iHeartRadio asked twice

    server.Answer(std::string("/json/stations/search?name=") + kEncoded + "&limit=50&hidebroken=true",
                  "<html>not json</html>");
    EXPECT_FALSE(SearchRadioBrowser(kQuery, results));
    // A "stations" key that is not an array gives no records, so the search fails and the results
    // stay empty.
    server.Answer(std::string("/api/v3/search/all?keywords=") + kEncoded + "&startIndex=0&maxRows=20",
                  R"({"stations":"none"})");
    EXPECT_FALSE(SearchIHeartRadio(kQuery, results));
    EXPECT_TRUE(results.empty());
}

TEST(RadioServiceBases, TheTestBuildsPairsSetOnlyWebBases) {
    // Pairs are separated by ";" and read as name=base, and http and https bases are accepted. An
    // unknown name, a non-web scheme or a missing "=" makes the call return false.
    EXPECT_TRUE(RadioTestSetServiceBases(L"radio-browser=http://127.0.0.1:1;iheartradio=https://127.0.0.1:2/"));
    DirectoryServer server;
    EXPECT_TRUE(RadioTestSetServiceBases(L"tunein=" + server.Base()));
    server.Answer("/Search.ashx?query=x", R"(<outline type="audio" text="T" URL="http://t/a"/>)");
    StationResults results;
    // TuneIn now searches at the base set by the pairs, and a bare outline without an opml wrapper
    // is still read.
    EXPECT_TRUE(SearchTuneIn(L"x", results));
    for (const wchar_t* bad : {L"tunein=file:///C:/", L"nothing=http://127.0.0.1:1", L"tunein"})
        EXPECT_FALSE(RadioTestSetServiceBases(bad)) << bad;
    // The bases outlive this test, so all three are cleared here.
    for (RadioProvider p : {RadioProvider::RadioBrowser, RadioProvider::TuneIn, RadioProvider::IHeartRadio})
        RadioTestSetServiceBase(p, L"");
}

}  // namespace
