/*
 * Opens the byte connections behind NetTransport::Connect and carries bytes over them. Connect
 * resolves the host (or the proxy), tries each address with a non-blocking connect, then wraps the
 * socket in a TcpTransport or a TlsTransport. For TLS it first opens a CONNECT tunnel when there
 * is a proxy, then runs the schannel handshake and checks the certificate itself. Every wait is
 * cut into slices by SliceMs, which looks at the abort flag, the time-out and CurrentDeadline on
 * each slice. A TlsTransport keeps undecrypted bytes in encrypted_ across the handshake and later
 * reads, and its Send and Receive rely on a Handshake that returned None.
 */
#include "platform/net/net_transport.h"

#include "platform/net/net_test.h"
#include "platform/system/system.h"

#include <ws2tcpip.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Each select waits at most this long, so a set abort flag is seen within about 100 ms; a 5000 ms
// time-out is thus about 50 slices.
constexpr DWORD kSliceMs = 100;  // how often a wait looks at the abort flag
// Handshake bytes held while a server message is still incomplete; beyond this the handshake fails
// as Tls rather than growing without bound.
constexpr size_t kMaxHandshakeBytes = 1 << 20;
// Cap on the proxy's CONNECT answer head; a longer head ends the connection as Failed.
constexpr size_t kMaxTunnelHeadBytes = 16 * 1024;
constexpr DWORD kIgnoreUnknownRoot = 0x00000100;  // SECURITY_FLAG_IGNORE_UNKNOWN_CA of the SSL policy
// Shared by Handshake and Continue so that post-handshake steps ask for the same context.
// ALLOCATE_MEMORY makes schannel allocate output tokens, which are freed with FreeContextBuffer,
// and MANUAL_CRED_VALIDATION leaves the certificate to VerifyServer.
constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                ISC_REQ_MANUAL_CRED_VALIDATION;

// call_once runs the startup only once per process, even when several threads connect at the same
// moment.
void StartWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Only unreachable or down networks count as NoNetwork; a refused or reset connection is Failed,
// so callers can tell an offline machine from a bad server.
NetError SocketError(int wsa) {
    switch (wsa) {
        case WSAENETUNREACH:
        case WSAENETDOWN:
        case WSAEHOSTUNREACH: return NetError::NoNetwork;
        case WSAETIMEDOUT: return NetError::Timeout;
        default: return NetError::Failed;  // refused, reset, and the rest
    }
}

// A null flag never aborts.
bool Aborted(const std::atomic<bool>* abort) { return abort && abort->load(); }

// A zero deadline means none, so it is never past.
bool PastDeadline(const NetLimits& limits) {
    const ULONGLONG deadline = CurrentDeadline(limits);
    return deadline && GetTickCount64() >= deadline;
}

// The next slice of a wait that has lasted waited ms: at most kSliceMs, and
// never past the time-out or the deadline; 0 once either has come.
DWORD SliceMs(const NetLimits& limits, DWORD waited) {
    // Example: timeout 5000 ms and 4950 ms waited gives min(100, 50) = 50; if the deadline is only
    // 30 ms away the slice becomes 30.
    if (waited >= limits.timeoutMs) return 0;
    DWORD slice = std::min(kSliceMs, limits.timeoutMs - waited);
    if (const ULONGLONG deadline = CurrentDeadline(limits)) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return 0;
        slice = static_cast<DWORD>(std::min<ULONGLONG>(slice, deadline - now));
    }
    return slice;
}

// The certificate a test trusts (NetTestTrustServerCertificate). Made on
// first use, since a test build sets it before main, while other files'
// statics may not be made yet.
std::mutex s_TrustedLock;
// A function-local static, built on its first call rather than at static initialization; every
// access goes through s_TrustedLock.
std::vector<unsigned char>& TrustedCertificate() {
    static std::vector<unsigned char> certificate;
    return certificate;
}

// Whether a chain ends at the certificate a test trusts: that one is a
// root of trust beside the system's own, and the chain still has to be
// valid and name the host.
bool EndsAtRootTrustedForTest(PCCERT_CHAIN_CONTEXT chain) {
    // The last element of the first simple chain is the chain's root.
    if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) return false;
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    std::lock_guard<std::mutex> lock(s_TrustedLock);
    const std::vector<unsigned char>& trusted = TrustedCertificate();
    // An empty vector never matches, so with nothing set only the system's roots are trusted; the
    // match is byte for byte on the DER encoding.
    return !trusted.empty() && root->cbCertEncoded == trusted.size() &&
           std::memcmp(root->pbCertEncoded, trusted.data(), trusted.size()) == 0;
}

// Plain TCP: Send and Receive are the socket's own, with the sliced waits.
class TcpTransport : public NetTransport {
  public:
    using NetTransport::NetTransport;
    bool Send(const void* data, int size) override { return SendRaw(data, size); }
    int Receive(void* buffer, int size) override { return ReceiveRaw(buffer, size); }
};

// context_ and sizes_ come from Handshake, so Send and Receive are only usable after it returned
// None.
class TlsTransport : public NetTransport {
  public:
    using NetTransport::NetTransport;
    ~TlsTransport() override;
    // Shakes hands and verifies the server.
    NetError Handshake(const std::string& host);
    bool Send(const void* data, int size) override;
    int Receive(void* buffer, int size) override;

  private:
    bool VerifyServer(const std::wstring& host);
    // Hands post-handshake messages to the context; data keeps what follows them.
    bool Continue(std::vector<char>* data);

    std::wstring host_;
    CredHandle cred_{};
    CtxtHandle context_{};
    bool haveCred_ = false, haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::vector<char> encrypted_;  // received, not yet decrypted
    std::vector<char> plain_;      // decrypted, not yet handed out
    size_t plainPos_ = 0;
    bool closed_ = false;
};

// Frees only what Handshake acquired; the base destructor then closes the socket.
TlsTransport::~TlsTransport() {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCred_) FreeCredentialsHandle(&cred_);
}

NetError TlsTransport::Handshake(const std::string& hostName) {
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    // The certificate is checked below, the same way on every system.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    if (AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &cred,
                                  nullptr, nullptr, &cred_, nullptr) != SEC_E_OK)
        return NetError::Tls;
    haveCred_ = true;

    // Kept for Continue, which must name the same target as the handshake.
    host_ = Utf8ToWide(hostName);
    const std::wstring& host = host_;
    const DWORD flags = kContextFlags;
    // The first call has no input and creates context_; each later call passes the server bytes
    // gathered in encrypted_.
    bool first = true;
    bool needData = false;
    for (;;) {
        if (needData) {
            char buffer[16384];
            int n = ReceiveRaw(buffer, sizeof(buffer));
            if (n <= 0) return timedOut_ ? NetError::Timeout : NetError::Tls;
            encrypted_.insert(encrypted_.end(), buffer, buffer + n);
            // Checked after appending, so a handshake stuck on an ever-incomplete message ends as
            // Tls.
            if (encrypted_.size() > kMaxHandshakeBytes) return NetError::Tls;
        }
        SecBuffer in[2] = {};
        in[0].BufferType = SECBUFFER_TOKEN;
        in[0].cbBuffer = static_cast<unsigned long>(encrypted_.size());
        in[0].pvBuffer = encrypted_.data();
        in[1].BufferType = SECBUFFER_EMPTY;
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        SecBuffer out[1] = {};
        out[0].BufferType = SECBUFFER_TOKEN;
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
        unsigned long attributes = 0;
        SECURITY_STATUS status = InitializeSecurityContextW(
            &cred_, first ? nullptr : &context_, const_cast<SEC_WCHAR*>(host.c_str()), flags, 0, 0,
            first ? nullptr : &inDesc, 0, first ? &context_ : nullptr, &outDesc, &attributes, nullptr);
        // Only the first call creates the context, so haveContext_ is set there, and the
        // destructor deletes only a context that exists.
        if (first) haveContext_ = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
        first = false;
        if (out[0].pvBuffer) {
            // A zero-length token is not sent but is still freed.
            bool sent = out[0].cbBuffer == 0 || SendRaw(out[0].pvBuffer, static_cast<int>(out[0].cbBuffer));
            FreeContextBuffer(out[0].pvBuffer);
            if (!sent) return timedOut_ ? NetError::Timeout : NetError::Tls;
        }
        // The server's record is only partly here: the bytes stay in encrypted_, more are
        // appended, and the same step is tried again.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            needData = true;
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) return NetError::Tls;
        // What the server sent beyond this step stays for the next one.
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0 && in[1].cbBuffer <= encrypted_.size())
            encrypted_.erase(encrypted_.begin(), encrypted_.end() - in[1].cbBuffer);
        else encrypted_.clear();
        if (status == SEC_E_OK) break;
        // When bytes remain they may already hold the server's next message, so the next step runs
        // on them before reading more.
        needData = encrypted_.empty();
    }
    // The server is checked once the handshake is complete and before any request byte is sent.
    if (!haveContext_ || !VerifyServer(host)) return NetError::Tls;
    // Send uses these header, trailer and maximum message sizes to build each record.
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) return NetError::Tls;
    return NetError::None;
}

// The chain must end at a trusted root, be valid for server use and name
// the host.
bool TlsTransport::VerifyServer(const std::wstring& host) {
    PCCERT_CONTEXT cert = nullptr;
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK || !cert) return false;
    // With USAGE_MATCH_TYPE_OR, a certificate allowing any one of these three usages passes.
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH), const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO),
                      const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = 3;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The store the server's certificate came with supplies the intermediate certificates sent in
    // the handshake.
    bool ok = CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &chain) && chain;
    if (ok) {
        HTTPSPolicyCallbackData https{};
        https.cbStruct = sizeof(https);
        https.dwAuthType = AUTHTYPE_SERVER;
        https.pwszServerName = const_cast<wchar_t*>(host.c_str());
        // Only the root is the test's own; every other check runs.
        if (EndsAtRootTrustedForTest(chain)) https.fdwChecks = kIgnoreUnknownRoot;
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof(policy);
        policy.pvExtraPolicyPara = &https;
        CERT_CHAIN_POLICY_STATUS result{};
        result.cbSize = sizeof(result);
        // The SSL policy also compares the certificate's names with pwszServerName; ok only when
        // the call succeeds and reports no error.
        ok = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &result) && result.dwError == 0;
    }
    // Both the chain and the certificate queried above are released on every path.
    if (chain) CertFreeCertificateChain(chain);
    CertFreeCertificateContext(cert);
    return ok;
}

// Runs one more handshake step on the existing context; false when sending its answer fails or
// schannel reports an error.
bool TlsTransport::Continue(std::vector<char>* data) {
    SecBuffer in[2] = {};
    in[0].BufferType = SECBUFFER_TOKEN;
    in[0].cbBuffer = static_cast<unsigned long>(data->size());
    in[0].pvBuffer = data->empty() ? nullptr : data->data();
    in[1].BufferType = SECBUFFER_EMPTY;
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
    SecBuffer out[1] = {};
    out[0].BufferType = SECBUFFER_TOKEN;
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
    unsigned long attributes = 0;
    SECURITY_STATUS status =
        InitializeSecurityContextW(&cred_, &context_, const_cast<SEC_WCHAR*>(host_.c_str()), kContextFlags, 0, 0,
                                   &inDesc, 0, nullptr, &outDesc, &attributes, nullptr);
    if (out[0].pvBuffer) {
        bool sent = out[0].cbBuffer == 0 || SendRaw(out[0].pvBuffer, static_cast<int>(out[0].cbBuffer));
        FreeContextBuffer(out[0].pvBuffer);
        if (!sent) return false;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) return false;
    // As in Handshake, data keeps only the bytes the step did not consume.
    if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0 && in[1].cbBuffer <= data->size())
        data->erase(data->begin(), data->end() - in[1].cbBuffer);
    else data->clear();
    return true;
}

// Splits the data into records of at most cbMaximumMessage bytes: with a maximum of 16384, 40000
// bytes go out as 16384, 16384 and 7232.
bool TlsTransport::Send(const void* data, int size) {
    const char* bytes = static_cast<const char*>(data);
    std::vector<char> message;
    while (size > 0) {
        int n = std::min<int>(size, static_cast<int>(sizes_.cbMaximumMessage));
        message.assign(sizes_.cbHeader + static_cast<size_t>(n) + sizes_.cbTrailer, 0);
        std::memcpy(message.data() + sizes_.cbHeader, bytes, static_cast<size_t>(n));
        SecBuffer buffers[4] = {};
        buffers[0] = {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, message.data()};
        buffers[1] = {static_cast<unsigned long>(n), SECBUFFER_DATA, message.data() + sizes_.cbHeader};
        buffers[2] = {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, message.data() + sizes_.cbHeader + n};
        buffers[3].BufferType = SECBUFFER_EMPTY;
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return false;
        // The sizes come from the buffers after EncryptMessage, which may have shortened the
        // trailer, so only the record's real length is sent.
        int total = static_cast<int>(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        if (!SendRaw(message.data(), total)) return false;
        bytes += n;
        size -= n;
    }
    return true;
}

// Hands out leftover plaintext first, then decrypts what encrypted_ holds, and reads from the
// socket only when a record is incomplete or nothing is buffered.
int TlsTransport::Receive(void* buffer, int size) {
    for (;;) {
        if (plainPos_ < plain_.size()) {
            int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), plain_.size() - plainPos_));
            std::memcpy(buffer, plain_.data() + plainPos_, static_cast<size_t>(n));
            plainPos_ += static_cast<size_t>(n);
            return n;
        }
        // Once the server has ended the session, every later call returns 0.
        if (closed_) return 0;
        plain_.clear();
        plainPos_ = 0;
        SECURITY_STATUS status = SEC_E_INCOMPLETE_MESSAGE;
        if (!encrypted_.empty()) {
            SecBuffer buffers[4] = {};
            buffers[0] = {static_cast<unsigned long>(encrypted_.size()), SECBUFFER_DATA, encrypted_.data()};
            for (int i = 1; i < 4; ++i) buffers[i].BufferType = SECBUFFER_EMPTY;
            SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
            status = DecryptMessage(&context_, &desc, 0, nullptr);
            // A record may decrypt to nothing, and then the loop goes on decrypting what remains.
            if (status == SEC_E_OK) {
                std::vector<char> extra;
                for (const SecBuffer& b : buffers) {
                    if (b.BufferType == SECBUFFER_DATA && b.pvBuffer)
                        plain_.insert(plain_.end(), static_cast<char*>(b.pvBuffer),
                                      static_cast<char*>(b.pvBuffer) + b.cbBuffer);
                    if (b.BufferType == SECBUFFER_EXTRA && b.pvBuffer)
                        extra.assign(static_cast<char*>(b.pvBuffer), static_cast<char*>(b.pvBuffer) + b.cbBuffer);
                }
                // The undecrypted rest, if any, becomes the new encrypted_ and is decrypted on a
                // later pass.
                encrypted_.swap(extra);
                continue;
            }
            if (status == SEC_I_CONTEXT_EXPIRED) {  // the server closed the session
                closed_ = true;
                return 0;
            }
            if (status == SEC_I_RENEGOTIATE) {
                // TLS 1.3 sends handshake messages (session tickets) after
                // the handshake: they go back to the security context.
                std::vector<char> extra;
                for (const SecBuffer& b : buffers)
                    if (b.BufferType == SECBUFFER_EXTRA && b.pvBuffer)
                        extra.assign(static_cast<char*>(b.pvBuffer), static_cast<char*>(b.pvBuffer) + b.cbBuffer);
                if (!Continue(&extra)) return -1;
                encrypted_.swap(extra);
                continue;
            }
            // Any other status is a failure of the session.
            if (status != SEC_E_INCOMPLETE_MESSAGE) return -1;
        }
        char raw[16384];
        int n = ReceiveRaw(raw, sizeof(raw));
        // Passes 0 (server closed) and -1 straight through; ReceiveRaw has already set timedOut_
        // for a time-out.
        if (n <= 0) return n;
        encrypted_.insert(encrypted_.end(), raw, raw + n);
    }
}

}  // namespace

// A null pointer is treated as size 0, so either a null or 0 bytes empties the trusted
// certificate.
void NetTestTrustServerCertificate(const void* der, size_t size) {
    std::lock_guard<std::mutex> lock(s_TrustedLock);
    const unsigned char* bytes = static_cast<const unsigned char*>(der);
    TrustedCertificate().assign(bytes, bytes + (der ? size : 0));
}

// The owner's atomic is read on each call, so lifting or moving it takes effect at the next wait.
// Example: open 1000 and deadlineTick 2000 give 1000; open lifted to 0 gives 2000.
ULONGLONG CurrentDeadline(const NetLimits& limits) {
    const ULONGLONG open = limits.openDeadline ? limits.openDeadline->load() : 0;
    if (!open) return limits.deadlineTick;
    return limits.deadlineTick ? std::min(open, limits.deadlineTick) : open;
}

NetTransport::~NetTransport() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
}

// Abort returns false without setting timedOut_, so callers report it as a failure rather than a
// Timeout.
bool NetTransport::Wait(bool forWrite) {
    DWORD waited = 0;
    for (;;) {
        if (Aborted(limits_.abort)) return false;
        DWORD slice = SliceMs(limits_, waited);
        if (slice == 0) {
            timedOut_ = true;
            return false;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket_, &set);
        fd_set errors;
        FD_ZERO(&errors);
        FD_SET(socket_, &errors);
        // Milliseconds to timeval: 100 ms is {0, 100000}.
        timeval tv{static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000)};
        // Winsock ignores select's first argument; the socket's errors are watched for both
        // directions.
        int r = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errors, &tv);
        if (r != 0) return true;  // ready, or an error the next call reports
        waited += slice;
    }
}

// The deadline is checked before every send, so a peer that accepts data slowly cannot stretch a
// request past it.
bool NetTransport::SendRaw(const void* data, int size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (PastDeadline(limits_)) {
            timedOut_ = true;
            return false;
        }
        int n = send(socket_, bytes, size, 0);
        if (n > 0) {
            bytes += n;
            size -= n;
            continue;
        }
        // WSAEWOULDBLOCK comes from the non-blocking socket and means wait until it is writable;
        // any other error fails without setting timedOut_.
        if (WSAGetLastError() != WSAEWOULDBLOCK || !Wait(true)) return false;
    }
    return true;
}

// recv's 0 is returned as is, meaning the server closed.
int NetTransport::ReceiveRaw(void* buffer, int size) {
    for (;;) {
        if (PastDeadline(limits_)) {
            timedOut_ = true;
            return -1;
        }
        int n = recv(socket_, static_cast<char*>(buffer), size, 0);
        if (n >= 0) return n;
        if (WSAGetLastError() != WSAEWOULDBLOCK || !Wait(false)) return -1;
    }
}

NetError NetTransport::OpenTunnel(const std::string& host, int port) {
    // An IPv6 host is bracketed: "::1" and 443 give "[::1]:443".
    const std::string authority =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    const std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    if (!SendRaw(request.data(), static_cast<int>(request.size())))
        return timedOut_ ? NetError::Timeout : NetError::Failed;
    // The answer's head, read a byte at a time: what follows it is the
    // server's side of the handshake, which must stay in the socket.
    auto ended = [](const std::string& text) {
        const size_t n = text.size();
        // Both "\r\n\r\n" and a bare "\n\n" end the head.
        return (n >= 2 && text.compare(n - 2, 2, "\n\n") == 0) || (n >= 4 && text.compare(n - 4, 4, "\r\n\r\n") == 0);
    };
    std::string head;
    while (!ended(head)) {
        if (head.size() >= kMaxTunnelHeadBytes) return NetError::Failed;
        char c;
        int n = ReceiveRaw(&c, 1);
        if (n <= 0) return timedOut_ ? NetError::Timeout : NetError::Failed;
        head.push_back(c);
    }
    // "HTTP/1.1 200 Connection established"; anything else (407 for a
    // proxy that wants credentials) ends the connection.
    if (head.compare(0, 5, "HTTP/") != 0) return NetError::Failed;
    const size_t space = head.find(' ');
    // The code follows the first space: "HTTP/1.1 407 Proxy Authentication Required" gives 407,
    // and a head without a space gives 0; both fail.
    const int status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
    return status >= 200 && status < 300 ? NetError::None : NetError::Failed;
}

std::unique_ptr<NetTransport> NetTransport::Connect(const std::string& host, int port, bool tls, const NetLimits& given,
                                                    NetError* error, const NetProxy* proxy) {
    StartWinsock();
    NetLimits limits = given;
    // At least 1 ms, so that with 0 ms waited SliceMs gives a nonzero first slice and a select is
    // made before any time-out.
    limits.timeoutMs = std::max<DWORD>(limits.timeoutMs, 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    // Through a proxy only the proxy's own name is looked up.
    const std::string& peer = proxy ? proxy->host : host;
    const int peerPort = proxy ? proxy->port : port;
    int r = getaddrinfo(peer.c_str(), std::to_string(peerPort).c_str(), &hints, &addresses);
    if (r != 0) {
        // No answer at all about the name means no network; a name that
        // does not exist cannot be connected to.
        *error = r == WSATRY_AGAIN || r == WSAENETDOWN ? NetError::NoNetwork : NetError::Failed;
        return nullptr;
    }
    *error = NetError::Failed;
    SOCKET connected = INVALID_SOCKET;
    // Addresses are tried in the resolver's order until one connects.
    for (addrinfo* a = addresses; a && connected == INVALID_SOCKET; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        u_long nonBlocking = 1;
        // Non-blocking so the connect can be waited on in slices; the socket stays non-blocking,
        // which is why SendRaw and ReceiveRaw handle WSAEWOULDBLOCK.
        ioctlsocket(s, FIONBIO, &nonBlocking);
        int result = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
        if (result != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
            *error = SocketError(WSAGetLastError());
            closesocket(s);
            continue;
        }
        // A connection that fails is reported in the error set, one that
        // succeeds in the write set.
        DWORD waited = 0;
        for (;;) {
            if (Aborted(limits.abort)) {
                *error = NetError::Failed;
                break;
            }
            DWORD slice = SliceMs(limits, waited);
            if (slice == 0) {
                *error = NetError::Timeout;
                break;
            }
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_SET(s, &writable);
            FD_ZERO(&failed);
            FD_SET(s, &failed);
            timeval tv{static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000)};
            int ready = select(0, nullptr, &writable, &failed, &tv);
            // The error set is checked before the write set, so a failed connect is never taken as
            // connected.
            if (ready > 0 && FD_ISSET(s, &failed)) {
                int code = 0;
                int length = sizeof(code);
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length);
                *error = SocketError(code ? code : WSAECONNREFUSED);
                break;
            }
            if (ready > 0 && FD_ISSET(s, &writable)) {
                connected = s;
                break;
            }
            if (ready < 0) {
                *error = SocketError(WSAGetLastError());
                break;
            }
            waited += slice;
        }
        // The loop condition stops at the first connected socket; each other socket is closed
        // here.
        if (connected == INVALID_SOCKET) closesocket(s);
    }
    freeaddrinfo(addresses);
    if (connected == INVALID_SOCKET) return nullptr;
    BOOL noDelay = TRUE;
    // Disables Nagle's algorithm, so short writes such as the request and the handshake messages
    // are sent at once.
    setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    if (!tls) {
        *error = NetError::None;
        // Through a proxy this is the connection to the proxy itself.
        return std::unique_ptr<NetTransport>(new TcpTransport(connected, limits));
    }
    std::unique_ptr<TlsTransport> secure(new TlsTransport(connected, limits));
    if (proxy) {
        *error = secure->OpenTunnel(host, port);
        if (*error != NetError::None) return nullptr;
    }
    *error = secure->Handshake(host);
    if (*error != NetError::None) return nullptr;
    return secure;
}
