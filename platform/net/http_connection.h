// The one HTTP client of the program, for internet streams and web
// requests alike: one GET over a Winsock connection, with TLS through
// Windows' schannel for https (the server's certificate chain and name are
// verified), redirects, the response's header lines kept as they came,
// chunked bodies, and ICY metadata taken out of the body as it passes; the
// manual proxy of the user's Internet settings is used as WinINet uses it
// (proxy_settings.h).
//
// Every failure is reported as a NetError: BadRequest for a URL that is not
// one (control characters included, so a pasted multi-line text never
// becomes extra request headers) or an extra header line that is not one,
// NoNetwork, Timeout (a wait or the whole request's deadline), Tls for a
// failed handshake (a certificate that does not verify), and Failed for
// every other connection or HTTP failure.
#pragma once

#include "platform/net/net_transport.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct HttpUrl {
    bool tls = false;
    std::string host;  // without brackets for an IPv6 address
    int port = 80;
    std::string target;      // path and query, percent-encoded where needed
    std::string hostHeader;  // the Host header's value
};

// Splits an http:// or https:// URL; false for anything else, or a URL
// holding control characters or no host.
bool ParseHttpUrl(const std::string& url, HttpUrl* out);

// "host", "host:port", "[v6]" or "[v6]:port": the host without brackets and
// the port's text (empty when there is none); false for an unclosed
// bracket, a colon in a host without brackets, or a host that is empty or
// holds a character no host name has.
bool SplitAuthority(const std::string& authority, std::string* host, std::string* port);
// A port's decimal digits as a number from 1 to 65535; false for anything else.
bool ParsePortNumber(const std::string& digits, int* port);

// True when the text holds a byte below 0x20 or 0x7F.
bool HasControlCharacters(const std::string& text);

struct HttpOptions {
    std::string agent;       // User-Agent, none when empty
    DWORD timeoutMs = 5000;  // connecting, and each wait for data
    DWORD deadlineMs = 0;    // the whole request, redirects and body; 0 for none
    // A deadline (GetTickCount64) its owner lifts by setting 0: a stream's
    // open, which must not outlast it, then plays on. Null for none.
    const std::atomic<ULONGLONG>* openDeadline = nullptr;
    uint64_t offset = 0;                       // asks for the body from this byte on
    const std::atomic<bool>* abort = nullptr;  // ends every wait when set
    // Further request header lines, each ending in "\r\n" (such as
    // "Accept: application/json\r\n"); a line with a control character
    // or without a name fails the request before anything is sent.
    std::string extraHeaders;
    bool icyMetadata = true;  // sends "Icy-MetaData: 1"
    bool anyStatus = false;   // a final answer of any status gives its body, not only 2xx
    bool tlsOnly = false;     // only https:// URLs, redirects included (a request carrying a secret)
};

// The waits of a request made with these options, its deadline counted
// from now.
NetLimits RequestLimits(const HttpOptions& options);

class HttpConnection {
  public:
    ~HttpConnection();
    // Connects, sends the request and reads the response head, following up
    // to five redirects, each to http:// or https:// only and never from
    // https:// to http:// (BadRequest). Null with *error set.
    static std::unique_ptr<HttpConnection> Open(const std::string& url, const HttpOptions& options, NetError* error);

    // The status line and then each header line, as received.
    const std::vector<std::string>& HeaderLines() const { return lines_; }
    // True when the status line was an ICY one ("ICY 200 OK").
    bool IsIcy() const { return icy_; }
    // The first value of a header, names compared without case; empty when absent.
    std::string Header(const char* name) const;
    // The status code of the final answer (200, 404, ...).
    int Status() const { return status_; }
    // The URL that answered, after redirects.
    const std::string& FinalUrl() const { return url_; }

    // Body bytes, ICY metadata taken out: the count read, 0 at the end of
    // the body, negative when the connection failed or timed out.
    int Read(uint8_t* buffer, int size);
    // Gives back bytes that Read returned, so they are read again.
    void Unread(const uint8_t* data, int size);

    // Called with each ICY metadata string as it arrives (on the reading
    // thread), trailing zero bytes removed.
    std::function<void(const std::string&)> onMetadata;

  private:
    HttpConnection() = default;
    NetError ConnectOnce(const HttpUrl& url, const HttpOptions& options, const NetLimits& limits);
    NetError ReadHead();
    int ReadRaw(uint8_t* buffer, int size);
    bool ReadLine(std::string* line, size_t limit);
    int ReadBody(uint8_t* buffer, int size);
    void Close();

    std::unique_ptr<NetTransport> net_;
    const std::atomic<bool>* abort_ = nullptr;
    std::string url_;
    std::vector<std::string> lines_;
    bool icy_ = false;
    int status_ = 0;
    std::string pending_;  // received bytes not handed out yet
    size_t pendingPos_ = 0;
    bool chunked_ = false;
    int64_t chunkLeft_ = 0;     // bytes left in the current chunk
    int64_t contentLeft_ = -1;  // from Content-Length; -1 when not known
    bool bodyDone_ = false;
    bool icyMetadata_ = true;
    uint64_t metaInterval_ = 0;  // icy-metaint; 0 without metadata
    uint64_t untilMeta_ = 0;
    std::string unread_;  // body bytes given back by Unread
};

// One GET read whole, for web requests: the body of the answer up to its
// first zero byte (a text ends there) and at most maxBytes, read until the
// body ends, a read fails or the options' deadline passes; what arrived by
// then is kept, as for a cut transfer. Empty with *error set when the
// request itself fails.
std::string HttpGetBody(const std::string& url, const HttpOptions& options, size_t maxBytes, NetError* error);
