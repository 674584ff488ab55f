// A byte connection to a server: plain TCP through Winsock, or TLS over it
// through Windows' schannel. Every wait (connecting, each read, each write)
// ends after the time-out, at the deadline when one is given, or as soon as
// the abort flag is set; past the deadline no read or write is made, so a
// server that keeps sending a trickle cannot hold a caller beyond it.
//
// TLS verifies the server itself: the certificate chain must lead to a
// trusted root and name the host, whatever schannel's own checking does.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <memory>
#include <string>

// How a connection or a request failed; the callers map these to their own
// codes (the audio library to its BASS_ERROR_* values).
enum class NetError {
    None,
    BadRequest,  // not an http:// or https:// URL, or a header line that is not one
    NoNetwork,
    Timeout,  // a wait's time-out or the request's deadline
    Tls,      // the handshake failed or the certificate does not verify
    Failed,   // refused, unknown host, cut, not HTTP, and the rest
};

// When a connection's waits end. deadlineTick is a GetTickCount64() value;
// 0 means no deadline. openDeadline is a second such deadline that its
// owner may lift (set to 0) or move while the connection lives: a stream's
// open, after which the stream plays as long as data comes.
struct NetLimits {
    DWORD timeoutMs = 5000;
    ULONGLONG deadlineTick = 0;
    const std::atomic<bool>* abort = nullptr;
    const std::atomic<ULONGLONG>* openDeadline = nullptr;
};

// The earlier of the two deadlines of limits as it stands now; 0 for none.
ULONGLONG CurrentDeadline(const NetLimits& limits);

// A proxy server a connection goes through.
struct NetProxy {
    std::string host;
    int port = 0;
};

class NetTransport {
  public:
    virtual ~NetTransport();
    // Connects to host:port (and shakes hands for TLS). Null with *error set.
    // Through a proxy, plain connections go to the proxy itself (the caller
    // then names the whole URL in its request), and TLS ones through a
    // CONNECT tunnel to host:port, the handshake made with host end to end.
    static std::unique_ptr<NetTransport> Connect(const std::string& host, int port, bool tls, const NetLimits& limits,
                                                 NetError* error, const NetProxy* proxy = nullptr);

    // Sends everything; false when the connection failed.
    virtual bool Send(const void* data, int size) = 0;
    // Up to size bytes: the count, 0 once the server has closed, -1 on
    // failure. TimedOut() tells a time-out from other failures.
    virtual int Receive(void* buffer, int size) = 0;
    bool TimedOut() const { return timedOut_; }

  protected:
    NetTransport(SOCKET socket, const NetLimits& limits) : socket_(socket), limits_(limits) {}
    // The socket's own sends and receives, with the time-out.
    bool SendRaw(const void* data, int size);
    int ReceiveRaw(void* buffer, int size);
    // Asks the proxy at the other end for a tunnel to host:port; None once
    // it has answered 2xx.
    NetError OpenTunnel(const std::string& host, int port);

    SOCKET socket_;
    NetLimits limits_;
    bool timedOut_ = false;

  private:
    // Waits until the socket can be read (or written); false at the
    // time-out, the deadline or abort.
    bool Wait(bool forWrite);
};
