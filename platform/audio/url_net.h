// A byte connection to a server for the internet streams: plain TCP through
// Winsock, or TLS over it through Windows' schannel. Every wait (connecting,
// each read, each write) ends after the time-out or as soon as the abort
// flag is set.
//
// TLS verifies the server itself: the certificate chain must lead to a
// trusted root and name the host, whatever schannel's own checking does.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <memory>
#include <string>

class AudioNetTransport {
  public:
    virtual ~AudioNetTransport();
    // Connects to host:port (and shakes hands for TLS). Null with *error set
    // to the library's code: BASS_ERROR_FILEOPEN (refused, unknown host),
    // BASS_ERROR_NONET, BASS_ERROR_TIMEOUT, BASS_ERROR_SSL (the handshake
    // failed or the certificate does not verify).
    static std::unique_ptr<AudioNetTransport> Connect(const std::string& host, int port, bool tls, DWORD timeoutMs,
                                                      const std::atomic<bool>* abort, int* error);

    // Sends everything; false when the connection failed.
    virtual bool Send(const void* data, int size) = 0;
    // Up to size bytes: the count, 0 once the server has closed, -1 on
    // failure. TimedOut() tells a time-out from other failures.
    virtual int Receive(void* buffer, int size) = 0;
    bool TimedOut() const { return timedOut_; }

  protected:
    AudioNetTransport(SOCKET socket, DWORD timeoutMs, const std::atomic<bool>* abort)
        : socket_(socket), timeoutMs_(timeoutMs), abort_(abort) {}
    // The socket's own sends and receives, with the time-out.
    bool SendRaw(const void* data, int size);
    int ReceiveRaw(void* buffer, int size);

    SOCKET socket_;
    DWORD timeoutMs_;
    const std::atomic<bool>* abort_;
    bool timedOut_ = false;

  private:
    // Waits until the socket can be read (or written); false at the
    // time-out or abort.
    bool Wait(bool forWrite);
};
