// Web requests over TLS, against the HTTPS server of the test run
// (tests/playback/tls_server.py, the CTest fixture open_tls_server), with
// its self-signed certificate trusted or not.
#include <gtest/gtest.h>

#include "platform/net/net_test.h"
#include "radio/radio.h"
#include "tests/support/tls_server.h"

namespace {

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class HttpsTest : public testing::Test {
  protected:
    void SetUp() override {
        if (TlsServerPort() == 0) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
        der_ = TlsServerCertificate();
        ASSERT_FALSE(der_.empty());
        ASSERT_TRUE(TlsServerSetRoutes({{"/secure?q=1", 200, "secret answer", "Content-Type: text/plain\r\n"},
                                        {"/missing", 404, "<html>no</html>", ""}}));
    }
    void TearDown() override { NetTestTrustServerCertificate(nullptr, 0); }
    std::vector<BYTE> der_;
};

TEST_F(HttpsTest, ATrustedServerAnswersWhateverCaseTheSchemeIsWrittenIn) {
    NetTestTrustServerCertificate(der_.data(), der_.size());
    const std::string url = TlsServerUrl("/secure?q=1");
    EXPECT_EQ(HttpGet(Wide(url), L"Accept: application/json\r\n"), L"secret answer");
    EXPECT_EQ(HttpGet(L"HTTPS://" + Wide(url.substr(8))), L"secret answer");
    EXPECT_EQ(HttpGet(Wide(TlsServerUrl("/missing"))), L"<html>no</html>");
    // Other tests' streams may use the server meanwhile; these are ours.
    std::vector<std::string> requests;
    for (const std::string& r : TlsServerRequests())
        if (r.rfind("GET /secure", 0) == 0 || r.rfind("GET /missing", 0) == 0) requests.push_back(r);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rfind("GET /secure?q=1 HTTP/1.0\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("\r\nAccept: */*\r\nAccept: application/json\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Corvanta/1.0\r\n"), std::string::npos);
}

TEST_F(HttpsTest, AServerWhoseCertificateDoesNotVerifyGivesNothing) {
    EXPECT_EQ(HttpGet(Wide(TlsServerUrl("/secure?q=1"))), L"");
    // The handshake failed, so no request reached the server.
    for (const std::string& r : TlsServerRequests()) EXPECT_NE(r.rfind("GET /secure", 0), 0u) << r;
}

}  // namespace
