// The program's three web clients, a directory request (HttpGet), a Data
// API request (HttpGetText) and an audio stream, at the edges they share:
// a certificate made for another name, redirects that leave TLS or go to
// another scheme, the redirect limit, and servers that trickle an answer
// so slowly that only an overall deadline ends the wait.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_test.h"
#include "platform/net/net_test.h"
#include "playback/open.h"
#include "radio/radio.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/read_to_end.h"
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
        AudioTestSetOpenDeadline(0);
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

// The first bytes of an answer, then one more byte every 400 ms for 20 s:
// each wait is short, the whole is not.
void Trickle(LocalServer& server, SOCKET client, const std::string& start, char byte) {
    if (!SendAll(client, start)) return;
    for (int i = 0; i < 50 && !server.Stopping(); ++i) {
        Sleep(400);
        if (!SendAll(client, std::string(1, byte))) return;
    }
}

// Opens the stream and tells how it failed and how long the open took.
DWORD OpenFailureMs(const std::string& url, int* error) {
    const ULONGLONG start = GetTickCount64();
    HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, kDecodeUrl, nullptr, nullptr);
    *error = BASS_ErrorGetCode();
    if (stream) BASS_StreamFree(stream);
    return stream ? 0 : static_cast<DWORD>(GetTickCount64() - start);
}

TEST_F(WebClientsTest, AStreamOpenEndsAtItsDeadlineHoweverTheServerTrickles) {
    AudioTestSetOpenDeadline(2000);
    LocalServer slowHead([](LocalServer& s, SOCKET client, const std::string&) {
        Trickle(s, client, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nX-Padding: ", 'x');
    });
    const std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));
    LocalServer slowBody([&](LocalServer& s, SOCKET client, const std::string&) {
        Trickle(s, client, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3.substr(0, 10), '\0');
    });
    // An FTP server that answers "wait a moment" and never anything else.
    int ftpPort = 0;
    SOCKET listener = ListenOnLoopback(&ftpPort);
    ASSERT_NE(listener, INVALID_SOCKET);
    std::atomic<bool> stopping{false};
    std::thread ftp([&] {
        SOCKET client = accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        for (int i = 0; i < 50 && !stopping; ++i) {
            if (!SendAll(client, "120 Service ready in a moment.\r\n")) break;
            Sleep(400);
        }
        closesocket(client);
    });
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"a head without end", slowHead.Url("/stream")},
        {"a body a byte at a time", slowBody.Url("/stream")},
        {"endless 1xx replies", "ftp://127.0.0.1:" + std::to_string(ftpPort) + "/a.mp3"},
    };
    for (const auto& c : cases) {
        int error = BASS_OK;
        const DWORD took = OpenFailureMs(c.url, &error);
        EXPECT_EQ(error, BASS_ERROR_TIMEOUT) << c.name;
        EXPECT_GE(took, 1800u) << c.name;
        EXPECT_LT(took, 8000u) << c.name;
    }
    stopping = true;
    closesocket(listener);
    ftp.join();

    // Through the player: the reason a listener hears.
    const std::wstring url = Wide(slowHead.Url("/again"));
    const std::wstring text = RunAndReadErrorBox([&] { EXPECT_FALSE(OpenAndPlayUrl(url)); });
    EXPECT_EQ(text, L"Cannot play URL:\n" + url + L"\n\nError: Connection timed out. (code 40)");
}

// The deadline is the open's alone: a stream that opened plays on.
TEST_F(WebClientsTest, AnOpenedStreamPlaysPastTheOpenDeadline) {
    AudioTestSetOpenDeadline(1500);
    const std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));
    ASSERT_GT(mp3.size(), 40000u);
    // A quarter of the file at once, to open on, and the rest over two
    // seconds and more.
    LocalServer paced([&](LocalServer& s, SOCKET client, const std::string&) {
        const size_t first = mp3.size() / 4, piece = mp3.size() / 15;
        if (!SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + mp3.substr(0, first))) return;
        for (size_t at = first; at < mp3.size() && !s.Stopping(); at += piece) {
            Sleep(200);
            if (!SendAll(client, mp3.substr(at, piece))) return;
        }
    });
    const ULONGLONG start = GetTickCount64();
    HSTREAM stream =
        BASS_StreamCreateURL(paced.Url("/tone.mp3").c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::vector<float> audio = E2eReadToEnd(stream, true, 20000);
    BASS_StreamFree(stream);
    EXPECT_GT(GetTickCount64() - start, 2000u) << "the stream lasted beyond the open's deadline";
    EXPECT_NEAR(audio.size() / 2 / 44100.0, 4.0, 0.1) << "the whole file";
}

}  // namespace
