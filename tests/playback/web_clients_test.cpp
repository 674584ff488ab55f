// The program's three web clients, a directory request (HttpGet), a Data
// API request (HttpGetText) and an audio stream, at the edges they share:
// a certificate made for another name, redirects that leave TLS or go to
// another scheme, and the redirect limit.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/net/net_test.h"
#include "radio/radio.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/tls_server.h"
#include "youtube/youtube.h"

namespace {

constexpr DWORD kDecodeUrl = BASS_STREAM_DECODE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// One client: true when it got an answer for the URL.
struct WebClient {
    const char* name;
    std::function<bool(const std::string& url)> gets;
};

const WebClient kClients[] = {
    {"HttpGet", [](const std::string& url) { return !HttpGet(Wide(url)).empty(); }},
    {"HttpGetText", [](const std::string& url) { return !HttpGetText(Wide(url)).empty(); }},
    {"audio stream",
     [](const std::string& url) {
         HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, kDecodeUrl, nullptr, nullptr);
         if (stream) BASS_StreamFree(stream);
         return stream != 0;
     }},
};

class WebClientsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(playback.ok());
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
    }
    void TearDown() override {
        NetTestTrustServerCertificate(nullptr, 0);
    }
    // Skips a test when the TLS server of the CTest fixture is not there;
    // else trusts its certificate.
    bool TrustTlsServer() {
        if (TlsServerPort() == 0 || TlsServerOtherNamePort() == 0) return false;
        const std::vector<BYTE> der = TlsServerCertificate();
        NetTestTrustServerCertificate(der.data(), der.size());
        return !der.empty();
    }
    PlaybackFixture playback;
};

// Unrouted targets of the TLS server answer with an MP3 file: a body for
// the requests, audio for the stream.
const char kFinal[] = "/final.mp3";

TEST_F(WebClientsTest, ACertificateForAnotherNameIsRefusedEvenWhenItsRootIsTrusted) {
    if (!TrustTlsServer()) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
    for (const WebClient& client : kClients) EXPECT_TRUE(client.gets(TlsServerUrl(kFinal))) << client.name;
    const std::vector<BYTE> other = TlsServerOtherNameCertificate();
    ASSERT_FALSE(other.empty());
    NetTestTrustServerCertificate(other.data(), other.size());
    ASSERT_TRUE(TlsServerSetRoutes({}));  // empties the request log
    for (const WebClient& client : kClients)
        EXPECT_FALSE(client.gets(TlsServerOtherNameUrl(kFinal))) << client.name << ": made for other.invalid";
    // The server logs an empty head for a client that hung up after the
    // handshake; none sent a request.
    for (const std::string& r : TlsServerRequests()) EXPECT_EQ(r, "\r\n\r\n") << "a request over a refused connection";
}

TEST_F(WebClientsTest, ARedirectStaysOnTlsAndOnTheWebWithinFiveSteps) {
    if (!TrustTlsServer()) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
    const std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));
    LocalServer plain([&](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3);
    });
    auto redirect = [](const std::string& from, const std::string& to) {
        return TlsRoute{from, 302, "", "Location: " + to + "\r\n"};
    };
    std::vector<TlsRoute> routes = {
        redirect("/to-https", TlsServerUrl(kFinal)),
        redirect("/to-http", plain.Url("/plain.mp3")),
        redirect("/to-file", "file:///C:/windows/win.ini"),
        redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(RefusingPort()) + "/a.mp3"),
    };
    // /hop1 -> /hop2 -> ... -> /hop6 -> the file.
    for (int i = 1; i <= 6; ++i)
        routes.push_back(redirect("/hop" + std::to_string(i), i < 6 ? "/hop" + std::to_string(i + 1) : kFinal));
    ASSERT_TRUE(TlsServerSetRoutes(routes));
    const struct {
        const char* path;
        bool followed;
    } cases[] = {
        {"/to-https", true}, {"/to-http", false}, {"/to-file", false}, {"/hop2", true},  // five redirects
        {"/hop1", false},                                                                // six
    };
    for (const WebClient& client : kClients) {
        for (const auto& c : cases) EXPECT_EQ(client.gets(TlsServerUrl(c.path)), c.followed) << client.name << c.path;
        EXPECT_FALSE(client.gets(TlsServerUrl("/to-ftp"))) << client.name;
    }
    EXPECT_TRUE(plain.Requests().empty()) << "nothing asked for over TLS is fetched in the clear";
}

}  // namespace
