// The proxy of the user's Internet settings: which requests go through it
// (schemes, bypass list, loopback), the settings as read from the
// registry, and requests through stand-in proxies on 127.0.0.1: plain ones
// naming the whole URL, TLS ones through a CONNECT tunnel to the HTTPS
// server of the test run, and a proxy that refuses the tunnel.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/http_connection.h"
#include "platform/net/net_test.h"
#include "platform/net/proxy_settings.h"
#include "tests/playback/local_server.h"
#include "tests/support/tls_server.h"

namespace {

// Turns ChooseProxy's answer into one comparable string: "direct" when it returns false, otherwise
// the host, a colon and the port in decimal. The host is printed without brackets, so the server
// "[fd00::1]:3128" comes back as "fd00::1:3128".
std::string Chosen(const ProxySettings& settings, bool tls, const std::string& host) {
    NetProxy proxy;
    if (!ChooseProxy(settings, tls, host, &proxy)) return "direct";
    return proxy.host + ":" + std::to_string(proxy.port);
}

// Each row gives the ProxyServer and ProxyOverride texts, whether the request is TLS, the host,
// and the expected Chosen result. A bare host takes port 80. A per-scheme list picks its http or
// https entry by TLS, also after a space, in any case, and with a scheme prefix and trailing
// slash. A missing entry, or only a socks entry, means direct. So do a bad port, an extra colon
// and an empty server.
TEST(WebProxy, ChoosesByTheSchemeListAndTheBypassList) {
    struct Case {
        const wchar_t* server;
        const wchar_t* bypass;
        bool tls;
        const char* host;
        const char* expected;
    } cases[] = {
        {L"proxy.corp:8080", L"", false, "radio.example", "proxy.corp:8080"},
        {L"proxy.corp:8080", L"", true, "radio.example", "proxy.corp:8080"},
        {L"proxy.corp", L"", false, "radio.example", "proxy.corp:80"},
        {L"http=h1:81;https=h2:82", L"", false, "a.example", "h1:81"},
        {L"http=h1:81; https=h2:82", L"", true, "a.example", "h2:82"},
        {L"HTTPS=http://h2:82/", L"", true, "a.example", "h2:82"},
        {L"http=h1:81", L"", true, "a.example", "direct"},
        {L"socks=s:1080", L"", false, "a.example", "direct"},
        {L"[fd00::1]:3128", L"", false, "a.example", "fd00::1:3128"},
        {L"p:1", L"*.corp;<local>", false, "x.corp", "direct"},
        {L"p:1", L"*.corp;<local>", false, "X.CORP", "direct"},
        {L"p:1", L"*.CORP <local>", false, "intranet", "direct"},
        {L"p:1", L"*.corp;<local>", false, "example.com", "p:1"},
        {L"p:1", L"*.corp;<local>", false, "corp.example.com", "p:1"},
        {L"p:1", L"radio.*.org", false, "radio.stations.org", "direct"},
        {L"p:1", L"", false, "127.0.0.1", "direct"},
        {L"p:1", L"", false, "localhost", "direct"},
        {L"p:1", L"", false, "::1", "direct"},
        {L"p:1", L"<-loopback>", false, "127.0.0.1", "p:1"},
        {L"p:99999", L"", false, "a.example", "direct"},
        {L"p:8x", L"", false, "a.example", "direct"},
        {L"a:b:1", L"", false, "a.example", "direct"},
        {L"", L"", false, "a.example", "direct"},
    };
    for (const Case& c : cases) {
        ProxySettings settings;
        settings.enabled = true;
        settings.server = c.server;
        settings.bypass = c.bypass;
        EXPECT_EQ(Chosen(settings, c.tls, c.host), c.expected)
            << "server \"" << c.server << "\", bypass \"" << c.bypass << "\", " << c.host << (c.tls ? " (https)" : "");
        settings.enabled = false;
        EXPECT_EQ(Chosen(settings, c.tls, c.host), "direct") << c.server;
    }
}

// The three values are written under a key of their own in HKEY_CURRENT_USER and read back through
// ReadProxySettings, which takes the root and the subkey path, so the user's own settings are
// neither read nor changed.
TEST(WebProxy, ReadsTheThreeValuesOfTheInternetSettingsKey) {
    // The process id in the key name keeps two runs at the same time from sharing a key.
    const std::wstring key = L"Software\\Corvanta tests\\Proxy " + std::to_wstring(GetCurrentProcessId());
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    const std::wstring server = L"http=h1:81;https=h2:82", bypass = L"*.corp;<local>";
    RegSetValueExW(opened, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    // REG_SZ sizes are in bytes and include the terminating null: the 22 characters of server take
    // (22 + 1) * 2 = 46 bytes.
    RegSetValueExW(opened, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(opened, L"ProxyOverride", 0, REG_SZ, reinterpret_cast<const BYTE*>(bypass.c_str()),
                   static_cast<DWORD>((bypass.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    const ProxySettings read = ReadProxySettings(HKEY_CURRENT_USER, key.c_str());
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.server, server);
    EXPECT_EQ(read.bypass, bypass);
    // Deleting the tree removes the key with all its values, so the read below finds no key at
    // all.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    // No key, or no ProxyEnable: direct.
    EXPECT_FALSE(ReadProxySettings(HKEY_CURRENT_USER, key.c_str()).enabled);
    // RegDeleteKeyW removes only a key without subkeys, so this parent stays while another
    // process's key is still under it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Corvanta tests");
}

// Forwards bytes both ways between the two sockets until either closes.
void Relay(LocalServer& server, SOCKET a, SOCKET b) {
    // Each recv takes at most this many bytes, and the whole chunk is passed on before the next
    // select.
    char buffer[16384];
    while (!server.Stopping()) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(a, &readable);
        FD_SET(b, &readable);
        // The 100 ms timeout bounds how long the loop can wait before it checks Stopping again.
        timeval tv{0, 100000};
        // Winsock ignores the first argument of select; an error ends the relay.
        if (select(0, &readable, nullptr, nullptr, &tv) < 0) return;
        // Both sockets are served in one pass, each toward the other.
        for (SOCKET from : {a, b}) {
            if (!FD_ISSET(from, &readable)) continue;
            const int n = recv(from, buffer, sizeof(buffer), 0);
            // recv returning 0 (the peer closed) or an error, or a send that fails, ends the
            // relay, so one side closing ends both directions.
            if (n <= 0 || !SendAll(from == a ? b : a, std::string(buffer, static_cast<size_t>(n)))) return;
        }
    }
}

// The port of a "CONNECT 127.0.0.1:<port> HTTP/1.1" line; 0 for another.
int TunnelPort(const std::string& request) {
    const std::string prefix = "CONNECT 127.0.0.1:";
    // rfind from position 0 is a starts-with test; any other method, or a CONNECT to another host,
    // gives 0.
    if (request.rfind(prefix, 0) != 0) return 0;
    return std::atoi(request.c_str() + prefix.size());
}

// A stand-in proxy: plain requests are answered "proxied"; a CONNECT to a
// port on 127.0.0.1 opens a tunnel there, unless refuse is set.
LocalServer StandInProxy(bool refuse) {
    // The handler gets the accepted socket and the request text; refuse is captured by value, so
    // each proxy keeps the mode it was made with.
    return LocalServer([refuse](LocalServer& server, SOCKET client, const std::string& request) {
        const int port = TunnelPort(request);
        // Anything but a loopback CONNECT gets a fixed 7-byte body, whatever URL it names, so a
        // "proxied" body proves the request passed through here.
        if (port == 0) {
            SendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\nproxied");
            return;
        }
        if (refuse) {
            // The refusal is an ordinary HTTP reply with no body; no upstream connection is made.
            SendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        SOCKET upstream = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The 200 is sent only once the upstream connect succeeds. From then on bytes pass
        // unchanged, so the TLS handshake runs between the client and the origin, and the
        // certificate the client checks is the origin's.
        if (connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
            Relay(server, client, upstream);
        // The upstream socket is closed on every way out of the handler, whether or not connect
        // succeeded.
        closesocket(upstream);
    });
}

class WebProxyRequests : public testing::Test {
  protected:
    void UseProxy(int port) {
        ProxySettings settings;
        settings.enabled = true;
        settings.server = L"127.0.0.1:" + std::to_wstring(port);
        // The test servers are on 127.0.0.1, which otherwise connects directly.
        settings.bypass = L"<-loopback>";
        NetTestSetProxySettings(&settings);
    }
    void TearDown() override {
        NetTestSetProxySettings(nullptr);
        NetTestTrustServerCertificate(nullptr, 0);
    }
    // Metadata requests are turned off, and each request gets a deadline of 10000 ms.
    HttpOptions Options() const {
        HttpOptions options;
        options.icyMetadata = false;
        options.deadlineMs = 10000;
        return options;
    }
};

TEST_F(WebProxyRequests, APlainRequestNamesTheWholeUrlToTheProxy) {
    // The origin answers "direct" and the proxy "proxied", so the body alone tells which one
    // served the request.
    LocalServer origin([](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\ndirect");
    });
    LocalServer proxy = StandInProxy(false);
    UseProxy(proxy.Port());
    NetError error = NetError::Failed;
    EXPECT_EQ(HttpGetBody(origin.Url("/answer?q=1"), Options(), 1 << 20, &error), "proxied");
    EXPECT_EQ(error, NetError::None);
    ASSERT_EQ(proxy.Requests().size(), 1u);
    const std::string request = proxy.Requests()[0];
    // The proxy must get the absolute URL in the request line, not just the path, and a Host
    // header naming the origin's port. The origin itself must have seen nothing.
    EXPECT_EQ(request.rfind("GET " + origin.Url("/answer?q=1") + " HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(origin.Port()) + "\r\n"), std::string::npos);
    EXPECT_TRUE(origin.Requests().empty());
    // Without the proxy the same request goes to the server itself.
    NetTestSetProxySettings(nullptr);
    EXPECT_EQ(HttpGetBody(origin.Url("/answer?q=1"), Options(), 1 << 20, &error), "direct");
}

TEST_F(WebProxyRequests, ATlsRequestGoesThroughATunnelAndIsVerifiedEndToEnd) {
    if (TlsServerPort() == 0) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
    const std::vector<BYTE> der = TlsServerCertificate();
    ASSERT_FALSE(der.empty());
    // The route gives the TLS server a fixed body for this path and query.
    ASSERT_TRUE(TlsServerSetRoutes({{"/tunnelled?q=1", 200, "secret answer", ""}}));
    LocalServer proxy = StandInProxy(false);
    UseProxy(proxy.Port());
    NetError error = NetError::Failed;
    // Not trusted yet: the tunnel opens, the handshake fails, nothing is asked.
    EXPECT_EQ(HttpGetBody(TlsServerUrl("/tunnelled?q=1"), Options(), 1 << 20, &error), "");
    // A failed handshake is reported as NetError::Tls, apart from the Failed of a refused tunnel.
    EXPECT_EQ(error, NetError::Tls);
    // Trusting the server's DER certificate lets the second attempt succeed through a tunnel of
    // the same kind.
    NetTestTrustServerCertificate(der.data(), der.size());
    EXPECT_EQ(HttpGetBody(TlsServerUrl("/tunnelled?q=1"), Options(), 1 << 20, &error), "secret answer");
    EXPECT_EQ(error, NetError::None);
    const std::string authority = "127.0.0.1:" + std::to_string(TlsServerPort());
    // Both attempts must send the same CONNECT carrying only the authority and a Host header, so
    // the proxy never sees the path or query. The count is checked on its own, so a missing
    // request still fails.
    for (const std::string& request : proxy.Requests())
        EXPECT_EQ(request, "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    EXPECT_EQ(proxy.Requests().size(), 2u);
    std::vector<std::string> ours;
    // Only requests naming /tunnelled count. Exactly one must arrive, since the first attempt
    // stopped at the handshake, and it must be a GET of the path with its query.
    for (const std::string& r : TlsServerRequests())
        if (r.find("/tunnelled") != std::string::npos) ours.push_back(r);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].rfind("GET /tunnelled?q=1 HTTP/1.0\r\n", 0), 0u) << ours[0];
}

TEST_F(WebProxyRequests, AProxyThatRefusesTheTunnelFailsTheRequest) {
    LocalServer proxy = StandInProxy(true);
    UseProxy(proxy.Port());
    // error starts at None, so a Failed value can only come from this request.
    NetError error = NetError::None;
    // Port 1 is never reached: the proxy answers the CONNECT with 407, and the request ends with
    // an empty body and Failed, not Tls.
    EXPECT_EQ(HttpGetBody("https://127.0.0.1:1/never", Options(), 1 << 20, &error), "");
    EXPECT_EQ(error, NetError::Failed);
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].rfind("CONNECT 127.0.0.1:1 HTTP/1.1\r\n", 0), 0u);
}

}  // namespace
