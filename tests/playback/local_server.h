// A small HTTP server on 127.0.0.1 inside the test program: each
// connection's request head is read and recorded, then a handler of the
// test writes whatever answer it wants (or none) on the socket.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalServer {
  public:
    // request: the request head up to its blank line. The handler may
    // write and return at once (the connection is then closed) or keep
    // streaming while !Stopping().
    using Handler = std::function<void(LocalServer& server, SOCKET client, const std::string& request)>;

    explicit LocalServer(Handler handler);
    ~LocalServer();

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    bool Stopping() const { return stopping_; }
    // Every request head received so far.
    std::vector<std::string> Requests();

  private:
    void AcceptLoop();
    void Serve(SOCKET client);

    Handler handler_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex lock_;
    std::vector<std::thread> clients_;
    std::vector<SOCKET> sockets_;
    std::vector<std::string> requests_;
};

// Sends all bytes; false once the peer has gone.
bool SendAll(SOCKET socket, const std::string& bytes);

// A port on 127.0.0.1 where nothing listens: connections are refused.
int RefusingPort();

// A socket listening on 127.0.0.1 at a free port (Winsock started first);
// INVALID_SOCKET when none could be made.
SOCKET ListenOnLoopback(int* port);

// One ICY metadata block as a station interleaves it: its length in 16-byte
// units, then the text padded with zeros.
std::string IcyMetaBlock(const std::string& text);

// The path of the request line ("GET /a HTTP/1.0" gives "/a").
std::string RequestPath(const std::string& request);
