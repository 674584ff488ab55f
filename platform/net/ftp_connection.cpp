#include "platform/net/ftp_connection.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Caps both unparsed control bytes and one joined reply, so a server sending no line end or
// endless continuation lines fails the read instead of growing memory.
constexpr size_t kMaxReplyBytes = 64 * 1024;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; false for a broken escape.
bool Decode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // The escape needs two characters after '%': for "a%4", i is 1 and 1 + 2 reaches the size
        // 3, so it fails.
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// The port of an EPSV answer, "229 Entering Extended Passive Mode (|||6446|)".
int ExtendedPassivePort(const std::string& reply) {
    const size_t open = reply.find("(|||");
    if (open == std::string::npos) return 0;
    // atoi stops at the closing '|', so "(|||6446|)" gives 6446; anything outside 1-65535 means no
    // port.
    const int port = std::atoi(reply.c_str() + open + 4);
    return port > 0 && port <= 65535 ? port : 0;
}

// The port of a PASV answer, "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)";
// its address is not used.
int PassivePort(const std::string& reply) {
    const size_t open = reply.find('(');
    if (open == std::string::npos) return 0;
    int numbers[6];
    const char* at = reply.c_str() + open + 1;
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        const long n = std::strtol(at, &end, 10);
        if (end == at || n < 0 || n > 255) return 0;
        numbers[i] = static_cast<int>(n);
        at = end;
        if (i < 5) {
            if (*at != ',') return 0;
            ++at;
        }
    }
    // Only the last two numbers count: p1 25 and p2 70 give 25 * 256 + 70 = 6470; a zero port is
    // refused.
    const int port = numbers[4] * 256 + numbers[5];
    return port > 0 ? port : 0;
}

}  // namespace

bool ParseFtpUrl(const std::string& url, FtpUrl* out) {
    if (HasControlCharacters(url) || url.size() < 6 || _strnicmp(url.c_str(), "ftp://", 6) != 0) return false;
    const size_t slash = url.find('/', 6);
    if (slash == std::string::npos) return false;
    std::string authority = url.substr(6, slash - 6);
    // The last '@' splits, so a raw '@' earlier stays in the credentials; the first ':' then
    // splits user from password, and with no colon the password stays as out held it.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string credentials = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = credentials.find(':');
        if (!Decode(credentials.substr(0, colon), &out->user)) return false;
        if (colon != std::string::npos && !Decode(credentials.substr(colon + 1), &out->password)) return false;
        if (out->user.empty()) return false;
    }
    std::string host, port;
    if (!SplitAuthority(authority, &host, &port)) return false;
    if (!port.empty() && !ParsePortNumber(port, &out->port)) return false;
    out->host = host;
    std::string path = url.substr(slash + 1);
    // Query, fragment and ';' parameters are cut before decoding, so an encoded %3F stays in the
    // file name.
    const size_t end = path.find_first_of("?#;");
    if (end != std::string::npos) path.resize(end);
    if (!Decode(path, &out->path) || out->path.empty()) return false;
    // Decoded text goes into commands: a line break there would be a
    // command of its own.
    return !HasControlCharacters(out->user) && !HasControlCharacters(out->password) &&
           !HasControlCharacters(out->path);
}

FtpConnection::~FtpConnection() = default;

// The next reply, its lines joined: "123-..." lines until "123 ...".
NetError FtpConnection::Reply(int* code) {
    lastReply_.clear();
    std::string first;
    for (;;) {
        // Receives in 1 KB blocks until a whole line is buffered; bytes after it stay in pending_
        // for the next line or reply.
        size_t end = pending_.find('\n');
        while (end == std::string::npos) {
            if (pending_.size() > kMaxReplyBytes) return NetError::Failed;
            char block[1024];
            const int n = control_->Receive(block, sizeof(block));
            if (n <= 0) return n < 0 && control_->TimedOut() ? NetError::Timeout : NetError::Failed;
            pending_.append(block, static_cast<size_t>(n));
            end = pending_.find('\n');
        }
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lastReply_ += line + "\n";
        if (lastReply_.size() > kMaxReplyBytes) return NetError::Failed;
        const bool numbered = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                              std::isdigit(static_cast<unsigned char>(line[1])) &&
                              std::isdigit(static_cast<unsigned char>(line[2]));
        // The first line fixes the reply's code: "220-Welcome" then "220 Ready" gives 220, and
        // lines between may be anything.
        if (first.empty()) {
            if (!numbered) return NetError::Failed;
            first = line.substr(0, 3);
        }
        // The reply ends at a line of its own code followed by a space (or
        // nothing).
        if (numbered && line.compare(0, 3, first) == 0 && (line.size() == 3 || line[3] == ' ')) break;
    }
    *code = std::atoi(first.c_str());
    return NetError::None;
}

NetError FtpConnection::Command(const std::string& line, int* code) {
    const std::string text = line + "\r\n";
    if (!control_->Send(text.data(), static_cast<int>(text.size())))
        return control_->TimedOut() ? NetError::Timeout : NetError::Failed;
    return Reply(code);
}

NetError FtpConnection::Login(const FtpUrl& url) {
    int code = 0;
    NetError error = Reply(&code);
    while (error == NetError::None && code >= 100 && code < 200) error = Reply(&code);  // "120 ready in a moment"
    if (error != NetError::None) return error;
    if (code != 220) return NetError::Failed;
    if ((error = Command("USER " + url.user, &code)) != NetError::None) return error;
    // PASS is sent only when USER asks for it with 331; 230 or 202 after either step means logged
    // in.
    if (code == 331 && (error = Command("PASS " + url.password, &code)) != NetError::None) return error;
    if (code != 230 && code != 202) return NetError::Failed;
    if ((error = Command("TYPE I", &code)) != NetError::None) return error;
    return code == 200 ? NetError::None : NetError::Failed;
}

NetError FtpConnection::OpenData(const FtpUrl& url, const NetLimits& limits) {
    int code = 0;
    NetError error = Command("EPSV", &code);
    if (error != NetError::None) return error;
    // EPSV answered with another code, or without a readable port, falls back to PASV; a send or
    // receive failure returns at once.
    int port = code == 229 ? ExtendedPassivePort(lastReply_) : 0;
    if (port == 0) {
        if ((error = Command("PASV", &code)) != NetError::None) return error;
        if (code != 227 || (port = PassivePort(lastReply_)) == 0) return NetError::Failed;
    }
    // Whichever command gave the port, the data connection goes to the URL's host, never to the
    // address in the reply.
    data_ = NetTransport::Connect(url.host, port, false, limits, &error);
    return data_ ? NetError::None : error;
}

std::unique_ptr<FtpConnection> FtpConnection::Open(const std::string& url, const HttpOptions& options,
                                                   NetError* error) {
    FtpUrl parts;
    if (!ParseFtpUrl(url, &parts)) {
        *error = NetError::BadRequest;
        return nullptr;
    }
    const NetLimits limits = RequestLimits(options);
    std::unique_ptr<FtpConnection> c(new FtpConnection());
    c->control_ = NetTransport::Connect(parts.host, parts.port, false, limits, error);
    if (!c->control_) return nullptr;
    if ((*error = c->Login(parts)) != NetError::None) return nullptr;
    if ((*error = c->OpenData(parts, limits)) != NetError::None) return nullptr;
    int code = 0;
    if (options.offset) {
        if ((*error = c->Command("REST " + std::to_string(options.offset), &code)) != NetError::None) return nullptr;
        // REST must be accepted with 350; otherwise the transfer would begin at byte 0 instead of
        // the offset.
        if (code != 350) {
            *error = NetError::Failed;
            return nullptr;
        }
    }
    if ((*error = c->Command("RETR " + parts.path, &code)) != NetError::None) return nullptr;
    // 125 and 150 both mean the transfer is starting; any other code fails.
    if (code != 125 && code != 150) {
        *error = NetError::Failed;
        return nullptr;
    }
    *error = NetError::None;
    return c;
}

int FtpConnection::Read(uint8_t* buffer, int size) {
    if (!data_ || size <= 0) return 0;
    const int n = data_->Receive(buffer, size);
    // Dropping the data transport at end of file makes later calls return 0 without touching the
    // socket; a negative count leaves it in place.
    if (n == 0) data_.reset();  // the whole file has come
    return n;
}
