// HttpGet against servers on 127.0.0.1: the request it sends, the bodies it
// gives back, and the requests it refuses or gives up on.
#include <gtest/gtest.h>

#include "radio/radio.h"
#include "radio/radio_test.h"
#include "tests/playback/local_server.h"

#include <algorithm>

namespace {

// Copies each char into a wchar_t of the same value with no decoding, so it gives the right text
// only for plain ASCII such as the local server URLs.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A server that answers every request with these bytes and closes.
LocalServer Answering(const std::string& response) {
    // The response is captured by value, so the handler keeps its own copy; the request text is
    // ignored, so every path on this server gets the same bytes.
    return LocalServer([response](LocalServer&, SOCKET client, const std::string&) { SendAll(client, response); });
}

// The header lines of a request head whose name is name (without case).
std::vector<std::string> HeaderLines(const std::string& request, const std::string& name) {
    std::vector<std::string> found;
    size_t pos = request.find("\r\n");
    while (pos != std::string::npos && pos + 2 < request.size()) {
        size_t end = request.find("\r\n", pos + 2);
        std::string line = request.substr(pos + 2, end == std::string::npos ? std::string::npos : end - pos - 2);
        std::string lower = line;
        // Only the copy is lowered, so lines come back as sent; name must be given in lower case
        // because it is not lowered.
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // Comparing name plus the colon means "accept" matches "Accept: x" but not
        // "Accept-Language: x".
        if (lower.compare(0, name.size() + 1, name + ":") == 0) found.push_back(line);
        pos = end;
    }
    return found;
}

class HttpGetTest : public testing::Test {
  protected:
    // Puts back default-constructed limits after each test, so shortened waits or caps set by one
    // test never reach the next.
    void TearDown() override { RadioTestSetRequestLimits(RadioRequestLimits()); }
};

TEST_F(HttpGetTest, SendsItsAgentOneAcceptLinePlusTheCallersAndNoMetadataRequest) {
    LocalServer server = Answering("HTTP/1.0 200 OK\r\n\r\nok");
    EXPECT_EQ(HttpGet(Wide(server.Url("/plain"))), L"ok");
    // The caller's extra line ends in CRLF, as a header line must, and is the only difference
    // between the two requests.
    EXPECT_EQ(HttpGet(Wide(server.Url("/json")), L"Accept: application/json\r\n"), L"ok");
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestPath(requests[0]), "/plain");
    EXPECT_EQ(HeaderLines(requests[0], "user-agent"), std::vector<std::string>{"User-Agent: Corvanta/1.0"});
    EXPECT_EQ(HeaderLines(requests[0], "accept"), std::vector<std::string>{"Accept: */*"});
    // The caller's Accept comes after the default one instead of replacing it.
    EXPECT_EQ(HeaderLines(requests[1], "accept"),
              (std::vector<std::string>{"Accept: */*", "Accept: application/json"}));
    // Neither request may ask for in-stream metadata; the failing request's text is printed with
    // the failure.
    for (const std::string& request : requests) EXPECT_TRUE(HeaderLines(request, "icy-metadata").empty()) << request;
}

TEST_F(HttpGetTest, GivesTheBodyAsItArrivedWhateverItsStatusOrFraming) {
    std::string tenThousand;
    // The letters a to z repeat, so a dropped, doubled or reordered piece changes the body the
    // test compares.
    for (int i = 0; i < 10000; ++i) tenThousand += static_cast<char>('a' + i % 26);
    // Each case gives what the server sends and the body HttpGet must return. The body must come
    // back even for a 404, must stop at an embedded zero byte, must be unchunked, and must keep a
    // short body cut off before its Content-Length. Bytes that are not valid UTF-8 must become
    // U+FFFD.
    struct Case {
        const char* name;
        std::function<void(SOCKET)> answer;
        std::wstring expected;
    } cases[] = {
        {"empty 200", [](SOCKET c) { SendAll(c, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"); }, L""},
        {"404 page", [](SOCKET c) { SendAll(c, "HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>"); },
         L"<html>gone</html>"},
        {"zero byte", [](SOCKET c) { SendAll(c, std::string("HTTP/1.0 200 OK\r\n\r\nbefore\0after", 30)); }, L"before"},
        {"10000 bytes in pieces",
         [&](SOCKET c) {
             // The head goes first on its own, then the body in 1500-byte pieces with a short
             // pause between them, so the client has to read several times. 10000 bytes make six
             // full pieces and a last piece of 1000.
             SendAll(c, "HTTP/1.0 200 OK\r\n\r\n");
             for (size_t at = 0; at < tenThousand.size(); at += 1500) {
                 SendAll(c, tenThousand.substr(at, 1500));
                 Sleep(5);
             }
         },
         Wide(tenThousand)},
        {"chunked",
         [](SOCKET c) {
             // The chunk sizes 5 and 6 are in hex, and a size of 0 ends the body; the expected
             // text has none of the size lines.
             SendAll(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
         },
         L"hello world"},
        {"cut connection",
         [](SOCKET c) { SendAll(c, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nthe first part"); },
         L"the first part"},
        {"UTF-8 and a broken sequence", [](SOCKET c) { SendAll(c, "HTTP/1.0 200 OK\r\n\r\nCaf\xc3\xa9 \xff!"); },
         L"Caf\u00e9 \ufffd!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server lives only inside the loop body, as c does, and each case gets a fresh server
        // so requests cannot mix.
        LocalServer server([&](LocalServer&, SOCKET client, const std::string&) { c.answer(client); });
        EXPECT_EQ(HttpGet(Wide(server.Url("/body"))), c.expected);
    }
}

TEST_F(HttpGetTest, FollowsARedirect) {
    LocalServer target = Answering("HTTP/1.0 200 OK\r\n\r\nmoved here");
    // The first server's Location points at the target's full URL, so HttpGet must open a second
    // connection to another port.
    LocalServer first = Answering("HTTP/1.0 302 Found\r\nLocation: " + target.Url("/there") + "\r\n\r\n");
    EXPECT_EQ(HttpGet(Wide(first.Url("/here"))), L"moved here");
    // The target must be asked exactly once, at the path given in Location.
    ASSERT_EQ(target.Requests().size(), 1u);
    EXPECT_EQ(RequestPath(target.Requests()[0]), "/there");
}

TEST_F(HttpGetTest, RefusesAnythingButOneLineOfHttpWithoutAskingAServer) {
    LocalServer server = Answering("HTTP/1.0 200 OK\r\n\r\nanswered");
    const std::wstring port = std::to_wstring(server.Port());
    // The list holds other schemes, a UNC path, a drive path, a URL with CR LF in it, an embedded
    // NUL, and an empty string. The NUL case is built with an explicit length so the NUL and the
    // "b" after it stay in the string.
    const std::wstring urls[] = {
        L"file:///C:/windows/win.ini",
        L"ftp://127.0.0.1:" + port + L"/a",
        L"\\\\127.0.0.1\\share\\a.pls",
        L"C:\\radio\\a.pls",
        L"http://127.0.0.1:" + port + L"/a\r\nX-Injected: yes",
        std::wstring(L"http://127.0.0.1:") + port + std::wstring(L"/a\0b", 4),
        L"",
    };
    for (const std::wstring& url : urls) EXPECT_EQ(HttpGet(url), L"") << testing::PrintToString(url);
    // A header line of the caller that would add a line of its own.
    EXPECT_EQ(HttpGet(Wide(server.Url("/h")), L"Accept: a\r\nX-Injected: yes"), L"");
    // A bare LF inside the caller's line is refused just like a CR LF.
    EXPECT_EQ(HttpGet(Wide(server.Url("/h")), L"Accept: a\nX-Injected: yes\r\n"), L"");
    // No request reached the server, even for the http URLs on its port, so each refusal happens
    // before any connection.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpGetTest, GivesNothingForARefusedConnectionOrASilentServer) {
    // The connection is refused outright, so HttpGet must give an empty body at once.
    EXPECT_EQ(HttpGet(L"http://127.0.0.1:" + std::to_wstring(RefusingPort()) + L"/"), L"");

    RadioRequestLimits limits;
    limits.waitMs = 300;
    limits.deadlineMs = 2000;
    // A 300 ms wait and a 2000 ms deadline keep the silent case short.
    RadioTestSetRequestLimits(limits);
    // This server holds the connection open and never answers until it is stopped.
    LocalServer silent([](LocalServer& server, SOCKET, const std::string&) {
        while (!server.Stopping()) Sleep(20);
    });
    DWORD start = GetTickCount();
    EXPECT_EQ(HttpGet(Wide(silent.Url("/"))), L"");
    // The 5000 ms bound leaves room above the 2000 ms deadline; DWORD subtraction stays right even
    // if the tick count wraps.
    EXPECT_LT(GetTickCount() - start, 5000u);
    // Exactly one request arrived, so the time was spent waiting for an answer, not failing to
    // connect.
    EXPECT_EQ(silent.Requests().size(), 1u);
}

// A "playlist" that is really an endless stream: the request ends at its
// cap, or at its deadline when the stream trickles, with what came.
TEST_F(HttpGetTest, AnEndlessBodyEndsAtTheCapOrTheDeadline) {
    RadioRequestLimits limits;
    limits.waitMs = 2000;
    // The deadline is shorter than the wait, so either limit can be the one that ends the request.
    limits.deadlineMs = 1500;
    limits.maxBodyBytes = 64 * 1024;
    RadioTestSetRequestLimits(limits);
    LocalServer flood([](LocalServer& server, SOCKET client, const std::string&) {
        if (!SendAll(client, "HTTP/1.0 200 OK\r\n\r\n")) return;
        // This sends 4096-byte blocks until the server stops or a send fails because the client
        // closed; sixteen blocks fill the 64 KiB cap.
        while (!server.Stopping() && SendAll(client, std::string(4096, 'x'))) {
        }
    });
    std::wstring body = HttpGet(Wide(flood.Url("/endless.pls")));
    // The body is exactly the cap, 65536 'x' characters, not more.
    EXPECT_EQ(body, std::wstring(64 * 1024, L'x'));

    // A 16 MiB cap cannot be reached in 1500 ms at this rate, so only the deadline can end the
    // second request.
    limits.maxBodyBytes = 16u * 1024u * 1024u;
    RadioTestSetRequestLimits(limits);
    LocalServer trickle([](LocalServer& server, SOCKET client, const std::string&) {
        if (!SendAll(client, "HTTP/1.0 200 OK\r\n\r\n")) return;
        while (!server.Stopping() && SendAll(client, "y")) Sleep(50);
    });
    DWORD start = GetTickCount();
    body = HttpGet(Wide(trickle.Url("/slow.m3u")));
    EXPECT_LT(GetTickCount() - start, 4000u);
    EXPECT_FALSE(body.empty());
    // Whatever arrived before the deadline is returned, and it holds nothing but 'y'.
    EXPECT_EQ(body.find_first_not_of(L'y'), std::wstring::npos);
}

TEST(UrlEncodeQueryTest, EncodesAQueryValue) {
    struct Case {
        std::wstring text, expected;
    } cases[] = {
        {L"", L""},
        {L" ", L"+"},
        {L"Jazz FM 1", L"Jazz+FM+1"},
        {L"-._~", L"-._~"},
        {L"*", L"%2A"},
        {L"/", L"%2F"},
        {L"a&b", L"a%26b"},
        {L"+", L"%2B"},
        {L"\u00e9", L"%C3%A9"},
        {L"\U0001F3B5", L"%F0%9F%8E%B5"},
        {L"\xD800x", L"%EF%BF%BDx"},  // a lone surrogate is no character
    };
    // Spaces become "+" and only "-._~" stay literal. Every other character is percent-encoded as
    // UTF-8 in upper-case hex, so U+1F3B5, a surrogate pair in a 16-bit wchar_t, gives four bytes.
    // A lone surrogate is encoded as U+FFFD.
    for (const Case& c : cases) EXPECT_EQ(UrlEncodeQuery(c.text), c.expected) << testing::PrintToString(c.text);
}

}  // namespace
