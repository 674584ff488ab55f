#include "tests/playback/local_server.h"

#include <ws2tcpip.h>

namespace {

void StartWinsock() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}


// How long a wait for a peer may make no progress before it gives up, so a
// server thread never outlives its test; and how often such a wait looks at
// the server's stop flag.
constexpr DWORD kStallLimitMs = 10000;
constexpr long kSliceUs = 100 * 1000;

// Waits until the socket is readable (or writable); false when the limit
// passed, the socket failed or stop was set.
bool WaitReady(SOCKET socket, bool forWrite, const std::atomic<bool>* stop) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kStallLimitMs) {
        if (stop && *stop) return false;
        fd_set set, errors;
        FD_ZERO(&set);
        FD_ZERO(&errors);
        FD_SET(socket, &set);
        FD_SET(socket, &errors);
        timeval tv{0, kSliceUs};
        int r = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errors, &tv);
        if (r < 0 || FD_ISSET(socket, &errors)) return false;
        if (r > 0) return true;
    }
    return false;
}

}  // namespace

SOCKET ListenOnLoopback(int* port) {
    StartWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(s, 16) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    int len = sizeof(addr);
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return s;
}

LocalServer::LocalServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ListenOnLoopback(&port_);
    if (listener_ != INVALID_SOCKET) acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LocalServer::~LocalServer() {
    stopping_ = true;
    // The accept loop looks at the flag between short waits; the listener is
    // closed only after it has stopped, so its handle is never reused while
    // the loop still uses it.
    if (acceptThread_.joinable()) acceptThread_.join();
    closesocket(listener_);
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (SOCKET s : sockets_) shutdown(s, SD_BOTH);
        clients.swap(clients_);
    }
    for (std::thread& t : clients) t.join();
}

std::string LocalServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalServer::Requests() {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
}

void LocalServer::AcceptLoop() {
    while (!stopping_) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listener_, &set);
        timeval tv{0, kSliceUs};
        int ready = select(0, &set, nullptr, nullptr, &tv);
        if (ready < 0) break;
        if (ready == 0) continue;
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) break;
        // Non-blocking, so no send or receive of a handler can hang on a
        // peer that has stopped reading or writing.
        u_long nonBlocking = 1;
        ioctlsocket(client, FIONBIO, &nonBlocking);
        std::lock_guard<std::mutex> lock(lock_);
        sockets_.push_back(client);
        clients_.emplace_back([this, client] { Serve(client); });
    }
}

void LocalServer::Serve(SOCKET client) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!WaitReady(client, false, &stopping_)) break;
        int n = recv(client, buffer, sizeof(buffer), 0);
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    if (!head.empty()) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            requests_.push_back(head);
        }
        handler_(*this, client, head);
    }
    shutdown(client, SD_SEND);
    closesocket(client);
}

bool SendAll(SOCKET socket, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (!WaitReady(socket, true, nullptr)) return false;
        int n = send(socket, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int RefusingPort() {
    int port = 0;
    SOCKET s = ListenOnLoopback(&port);
    closesocket(s);
    return port;
}

std::string RequestPath(const std::string& request) {
    size_t a = request.find(' ');
    if (a == std::string::npos) return std::string();
    size_t b = request.find(' ', a + 1);
    return request.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

std::string IcyMetaBlock(const std::string& text) {
    size_t units = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}
