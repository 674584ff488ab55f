/*
 * Parses HTTP(S) URLs and reads one GET response, following redirects. Open checks the caller's
 * headers, then loops: ConnectOnce sends each URL as an HTTP/1.0 request, and ReadHead reads its
 * head, leaving any body bytes it pulled in pending_. Reads then layer upward: ReadRaw serves
 * pending_ before the transport, ReadBody removes chunked framing and stops at Content-Length, and
 * Read serves pushed-back bytes first and strips ICY metadata blocks at the announced interval.
 * The URL and port helpers are also used by the FTP code.
 */
#include "platform/net/http_connection.h"

#include "platform/net/proxy_settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Open follows at most this many redirects: the sixth 3xx answer fails.
constexpr int kMaxRedirects = 5;
constexpr size_t kMaxHeadBytes = 64 * 1024;  // a response head longer than this is not HTTP
constexpr size_t kMaxLineBytes = 8 * 1024;
// Bytes of audio between metadata blocks; a larger or zero icy-metaint leaves metadata in the
// stream untouched.
constexpr uint64_t kMaxMetaInterval = 1 << 20;  // icy-metaint beyond this is not believed

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return text.size() >= n && EqualsNoCase(text.substr(0, n), prefix);
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Bytes a request line cannot carry as they are.
std::string EncodeTarget(const std::string& target) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : target) {
        // Space, control bytes, DEL and every non-ASCII byte become %XX; an existing '%' is kept,
        // so already-encoded targets pass through unchanged.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A Location header against the URL it came from.
std::string ResolveLocation(const std::string& base, const std::string& location) {
    // Absolute locations are used as they are; otherwise origin is base up to its first '/' after
    // "://".
    if (location.find("://") != std::string::npos) return location;
    size_t scheme = base.find("://");
    if (scheme == std::string::npos) return location;
    size_t hostEnd = base.find('/', scheme + 3);
    std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
    // A scheme-relative "//host/x" keeps only the scheme of base, with its colon.
    if (location.compare(0, 2, "//") == 0) return base.substr(0, scheme + 1) + location;
    if (!location.empty() && location[0] == '/') return origin + location;
    std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
    size_t q = path.find_first_of("?#");
    if (q != std::string::npos) path.resize(q);
    path.resize(path.find_last_of('/') + 1);
    return origin + path + location;
}

}  // namespace

// Any byte below 0x20 (tab, CR and LF included) or DEL counts; bytes from 0x80 up do not.
bool HasControlCharacters(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool ParseHttpUrl(const std::string& url, HttpUrl* out) {
    if (HasControlCharacters(url)) return false;
    size_t rest;
    if (StartsWithNoCase(url, "http://")) {
        out->tls = false;
        out->port = 80;
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        out->tls = true;
        out->port = 443;
        rest = 8;
    } else {
        return false;
    }
    size_t end = url.find_first_of("/?#", rest);
    std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);  // user information is not sent
    std::string host, port;
    if (!SplitAuthority(authority, &host, &port)) return false;
    if (!port.empty() && !ParsePortNumber(port, &out->port)) return false;
    out->host = host;
    // Fragments are cut but queries kept; a target like "?q" becomes "/?q", and no path at all
    // becomes "/".
    std::string target = end == std::string::npos ? "/" : url.substr(end);
    size_t hash = target.find('#');
    if (hash != std::string::npos) target.resize(hash);
    if (target.empty() || target[0] != '/') target = "/" + target;
    out->target = EncodeTarget(target);
    // Only a bracketed IPv6 host can contain ':' here, since SplitAuthority rejects any other; it
    // regains its brackets in the Host header, which keeps an explicit port as written.
    bool v6 = host.find(':') != std::string::npos;
    out->hostHeader = (v6 ? "[" + host + "]" : host);
    if (!port.empty()) out->hostHeader += ":" + port;
    return true;
}

bool SplitAuthority(const std::string& authority, std::string* host, std::string* port) {
    port->clear();
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        *host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            *port = authority.substr(close + 2);
        }
    } else {
        // The last ':' splits off the port; a host still holding ':' is a bare IPv6 address and is
        // refused, as is a bracketed host followed by anything but ':'.
        const size_t colon = authority.rfind(':');
        *host = authority.substr(0, colon);
        if (colon != std::string::npos) *port = authority.substr(colon + 1);
        if (host->find(':') != std::string::npos) return false;
    }
    // An empty host, or one holding a space, quote, angle bracket, backslash, caret, backtick,
    // brace, bar or slash, fails.
    return !host->empty() && host->find_first_of(" \"<>\\^`{|}/") == std::string::npos;
}

bool ParsePortNumber(const std::string& digits, int* port) {
    // At most five digits keeps stoi in range; 0 and values above 65535, such as 99999, are
    // refused.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(digits);
    if (n < 1 || n > 65535) return false;
    *port = n;
    return true;
}

NetLimits RequestLimits(const HttpOptions& options) {
    NetLimits limits;
    limits.timeoutMs = options.timeoutMs;
    limits.abort = options.abort;
    limits.openDeadline = options.openDeadline;
    // A zero deadlineMs sets no deadlineTick; otherwise the deadline counts from when the limits
    // are made.
    if (options.deadlineMs) limits.deadlineTick = GetTickCount64() + options.deadlineMs;
    return limits;
}

HttpConnection::~HttpConnection() { Close(); }

void HttpConnection::Close() { net_.reset(); }

// Each header line given by the caller ends in CRLF, has a name before its
// colon and holds no other control character.
static bool ValidExtraHeaders(const std::string& text) {
    // Empty text passes; a last line without CRLF, an empty name or a stray CR or LF inside a line
    // fails.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) return false;
        std::string line = text.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || HasControlCharacters(line)) return false;
        pos = end + 2;
    }
    return true;
}

std::unique_ptr<HttpConnection> HttpConnection::Open(const std::string& url, const HttpOptions& options,
                                                     NetError* error) {
    if (!ValidExtraHeaders(options.extraHeaders)) {
        *error = NetError::BadRequest;
        return nullptr;
    }
    const NetLimits limits = RequestLimits(options);
    std::unique_ptr<HttpConnection> c(new HttpConnection());
    c->abort_ = options.abort;
    c->icyMetadata_ = options.icyMetadata;
    std::string current = url;
    bool cameOverTls = false;
    // Each pass issues one request; a 3xx with Location resolves the next URL and closes the
    // connection before the next pass.
    for (int redirect = 0;; ++redirect) {
        HttpUrl parts;
        // A redirect never leaves TLS: what was asked for securely is not
        // fetched in the clear (WinINet refuses that redirect too). Nor
        // does it go to another scheme, a local file above all.
        if (!ParseHttpUrl(current, &parts) || ((options.tlsOnly || cameOverTls) && !parts.tls)) {
            *error = NetError::BadRequest;
            return nullptr;
        }
        cameOverTls = parts.tls;
        c->url_ = current;
        NetError r = c->ConnectOnce(parts, options, limits);
        if (r != NetError::None) {
            *error = r;
            return nullptr;
        }
        if (c->status_ >= 300 && c->status_ < 400 && c->status_ != 304) {
            std::string location = c->Header("Location");
            if (location.empty() || redirect >= kMaxRedirects || HasControlCharacters(location)) {
                *error = NetError::Failed;
                return nullptr;
            }
            current = ResolveLocation(current, location);
            c->Close();
            continue;
        }
        // Without anyStatus only 2xx succeed, so 206 from a Range request passes and 404 fails.
        if (!options.anyStatus && (c->status_ < 200 || c->status_ >= 300)) {
            *error = NetError::Failed;
            return nullptr;
        }
        break;
    }
    *error = NetError::None;
    return c;
}

NetError HttpConnection::ConnectOnce(const HttpUrl& url, const HttpOptions& options, const NetLimits& limits) {
    NetError error = NetError::None;
    NetProxy proxy;
    const bool viaProxy = SystemProxyFor(url.tls, url.host, &proxy);
    net_ = NetTransport::Connect(url.host, url.port, url.tls, limits, &error, viaProxy ? &proxy : nullptr);
    if (!net_) return error;

    // A plain request through a proxy names the whole URL; a TLS one goes
    // through the proxy's tunnel as it would go directly.
    const std::string target = viaProxy && !url.tls ? "http://" + url.hostHeader + url.target : url.target;
    // HTTP/1.0 with Connection: close lets the body end at connection close when there is no
    // Content-Length; the Host header carries the port only when the URL named one.
    std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + url.hostHeader + "\r\n";
    if (!options.agent.empty() && !HasControlCharacters(options.agent))
        request += "User-Agent: " + options.agent + "\r\n";
    request += "Accept: */*\r\n";
    request += options.extraHeaders;
    if (options.icyMetadata) request += "Icy-MetaData: 1\r\n";
    if (options.offset) request += "Range: bytes=" + std::to_string(options.offset) + "-\r\n";
    request += "Connection: close\r\n\r\n";
    if (!net_->Send(request.data(), static_cast<int>(request.size())))
        return net_->TimedOut() ? NetError::Timeout : NetError::Failed;
    return ReadHead();
}

int HttpConnection::ReadRaw(uint8_t* buffer, int size) {
    // Bytes the head read took past the blank line are served first, at most size at a time;
    // pending_ is emptied once used up.
    if (pendingPos_ < pending_.size()) {
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), pending_.size() - pendingPos_));
        std::memcpy(buffer, pending_.data() + pendingPos_, static_cast<size_t>(n));
        pendingPos_ += static_cast<size_t>(n);
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
        return n;
    }
    if (!net_) return 0;
    return net_->Receive(buffer, size);
}

bool HttpConnection::ReadLine(std::string* line, size_t limit) {
    line->clear();
    for (;;) {
        uint8_t c;
        // A line needs its '\n': a read failure or connection end before it returns false, as does
        // a line over limit bytes.
        if (ReadRaw(&c, 1) != 1) return false;
        if (c == '\n') break;
        if (line->size() >= limit) return false;
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

NetError HttpConnection::ReadHead() {
    lines_.clear();
    pending_.clear();
    pendingPos_ = 0;
    size_t total = 0;
    std::string line;
    for (;;) {
        uint8_t probe[4096];
        // Reads in blocks, then splits: one byte at a time would cost a
        // system call each.
        size_t end = pending_.find("\r\n\r\n");
        // Both CRLF and bare LF endings are accepted, and the search covers everything buffered,
        // so an end marker split across two reads is still found.
        size_t endLf = pending_.find("\n\n");
        if (end != std::string::npos || endLf != std::string::npos) break;
        // The cap is checked before each read, so the buffer can pass 64 KB by up to one 4 KB
        // block.
        if (total > kMaxHeadBytes) return NetError::Failed;
        int r = net_ ? net_->Receive(probe, sizeof(probe)) : 0;
        if (r < 0 && net_->TimedOut()) return NetError::Timeout;
        if (r <= 0) {
            // A closed connection is a failure only with nothing received; otherwise what came is
            // parsed as the head.
            if (pending_.empty()) return NetError::Failed;
            break;  // a head ended by the connection's end
        }
        pending_.append(reinterpret_cast<const char*>(probe), static_cast<size_t>(r));
        total += static_cast<size_t>(r);
    }
    while (ReadLine(&line, kMaxLineBytes) && !line.empty()) lines_.push_back(line);
    if (lines_.empty()) return NetError::Failed;

    // "HTTP/1.1 200 OK" or "ICY 200 OK".
    const std::string& status = lines_[0];
    icy_ = StartsWithNoCase(status, "ICY ");
    if (!icy_ && !StartsWithNoCase(status, "HTTP/")) return NetError::Failed;
    size_t space = status.find(' ');
    // The number after the first space: "ICY 200 OK" and "HTTP/1.1 206 Partial Content" give 200
    // and 206; no space gives 0.
    status_ = space == std::string::npos ? 0 : std::atoi(status.c_str() + space + 1);

    chunked_ = StartsWithNoCase(Header("Transfer-Encoding"), "chunked");
    chunkLeft_ = 0;
    std::string length = Header("Content-Length");
    // -1 means the length is unknown: chunked bodies, a missing or non-numeric header, or 19
    // digits or more, which could overflow stoll.
    contentLeft_ = !chunked_ && !length.empty() && length.find_first_not_of("0123456789") == std::string::npos &&
                           length.size() < 19
                       ? std::stoll(length)
                       : -1;
    bodyDone_ = false;
    std::string metaint = Header("icy-metaint");
    metaInterval_ = 0;
    // Metadata is taken out only when it was asked for.
    if (icyMetadata_ && !metaint.empty() && metaint.size() < 10 &&
        metaint.find_first_not_of("0123456789") == std::string::npos) {
        uint64_t n = std::stoull(metaint);
        if (n > 0 && n <= kMaxMetaInterval) metaInterval_ = n;
    }
    untilMeta_ = metaInterval_;
    return NetError::None;
}

// Searches from the second line, skipping the status line; names match in any case with blanks
// trimmed, and the first match wins.
std::string HttpConnection::Header(const char* name) const {
    for (size_t i = 1; i < lines_.size(); ++i) {
        size_t colon = lines_[i].find(':');
        if (colon == std::string::npos) continue;
        if (EqualsNoCase(Trim(lines_[i].substr(0, colon)), name)) return Trim(lines_[i].substr(colon + 1));
    }
    return std::string();
}

// The body as sent, its chunked framing taken off.
int HttpConnection::ReadBody(uint8_t* buffer, int size) {
    if (bodyDone_) return 0;
    // contentLeft_ counts down only when it started positive; -1 never reaches 0, so such a body
    // ends at a zero read or the last chunk.
    if (contentLeft_ == 0) {
        bodyDone_ = true;
        return 0;
    }
    if (chunked_ && chunkLeft_ == 0) {
        std::string line;
        if (!ReadLine(&line, kMaxLineBytes)) return -1;
        // After a chunk's data, its trailing CRLF is met first as an empty line; strtoll then
        // stops at ';', so chunk extensions are ignored.
        if (line.empty() && !ReadLine(&line, kMaxLineBytes)) return -1;  // CRLF after a chunk
        char* end = nullptr;
        long long n = std::strtoll(line.c_str(), &end, 16);
        if (end == line.c_str() || n < 0) return -1;
        // A zero-size chunk ends the body; trailer lines after it are not read.
        if (n == 0) {
            bodyDone_ = true;
            return 0;
        }
        chunkLeft_ = n;
    }
    int want = size;
    // Each read stays within the current chunk and the declared length, so a chunk's end is
    // followed by a size-line read.
    if (chunked_) want = static_cast<int>(std::min<int64_t>(want, chunkLeft_));
    if (contentLeft_ > 0) want = static_cast<int>(std::min<int64_t>(want, contentLeft_));
    int r = ReadRaw(buffer, want);
    if (r == 0) {
        bodyDone_ = true;
        return 0;
    }
    if (r < 0) return r;
    if (chunked_) chunkLeft_ -= r;
    if (contentLeft_ > 0) contentLeft_ -= r;
    return r;
}

int HttpConnection::Read(uint8_t* buffer, int size) {
    if (size <= 0) return 0;
    if (!unread_.empty()) {
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), unread_.size()));
        std::memcpy(buffer, unread_.data(), static_cast<size_t>(n));
        unread_.erase(0, static_cast<size_t>(n));
        return n;
    }
    if (metaInterval_ && untilMeta_ == 0) {
        // One length byte (in units of 16), then the metadata text.
        uint8_t length = 0;
        // With an interval of 16000, after 16000 body bytes a length byte of 2 reads 32 bytes of
        // text, cut at its first NUL; a length byte of 0 resets the count and calls nothing.
        int r = ReadBody(&length, 1);
        if (r <= 0) return r;
        std::string meta(static_cast<size_t>(length) * 16, '\0');
        for (size_t done = 0; done < meta.size();) {
            r = ReadBody(reinterpret_cast<uint8_t*>(&meta[done]), static_cast<int>(meta.size() - done));
            if (r <= 0) return r == 0 ? 0 : r;
            done += static_cast<size_t>(r);
        }
        untilMeta_ = metaInterval_;
        size_t end = meta.find('\0');
        if (end != std::string::npos) meta.resize(end);
        if (length && onMetadata) onMetadata(meta);
    }
    int want = size;
    // Capped at untilMeta_ so a block of audio never runs into the next metadata length byte.
    if (metaInterval_) want = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(want), untilMeta_));
    int r = ReadBody(buffer, want);
    if (r > 0 && metaInterval_) untilMeta_ -= static_cast<uint64_t>(r);
    return r;
}

void HttpConnection::Unread(const uint8_t* data, int size) {
    // Inserted at the front, so the latest bytes pushed back are read first.
    if (size > 0) unread_.insert(0, reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

std::string HttpGetBody(const std::string& url, const HttpOptions& options, size_t maxBytes, NetError* error) {
    const ULONGLONG deadline = GetTickCount64() + options.deadlineMs;
    std::unique_ptr<HttpConnection> http = HttpConnection::Open(url, options, error);
    if (!http) return std::string();
    // Reading also ends at the deadline, for a server that never pauses,
    // and at the cap, for one that never ends.
    std::string body;
    uint8_t block[4096];
    while (body.size() < maxBytes && (options.deadlineMs == 0 || GetTickCount64() < deadline)) {
        int want = static_cast<int>(std::min<size_t>(sizeof(block), maxBytes - body.size()));
        int n = http->Read(block, want);
        if (n <= 0) break;
        // The body stops at its first NUL byte, keeping only the bytes before it.
        const void* zero = std::memchr(block, 0, static_cast<size_t>(n));
        if (zero) {
            body.append(reinterpret_cast<const char*>(block), static_cast<const uint8_t*>(zero) - block);
            break;
        }
        body.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
    }
    return body;
}
