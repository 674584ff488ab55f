// A stand-in for the web directories on 127.0.0.1: answers each request
// target from a table (200 with the body), anything else with a 404 and
// no body, and keeps every request head.
#pragma once

#include <map>
#include <string>

#include "tests/playback/local_server.h"

class DirectoryServer {
  public:
    DirectoryServer()
        : server_([this](LocalServer&, SOCKET client, const std::string& request) {
              std::string body;
              bool found = false;
              {
                  std::lock_guard<std::mutex> lock(lock_);
                  auto it = answers_.find(RequestPath(request));
                  found = it != answers_.end();
                  if (found) body = it->second;
              }
              SendAll(client, found ? "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body
                                    : std::string("HTTP/1.0 404 Not Found\r\n\r\n"));
          }) {}

    void Answer(const std::string& target, const std::string& body) {
        std::lock_guard<std::mutex> lock(lock_);
        answers_[target] = body;
    }
    // "http://127.0.0.1:<port>", and with a path.
    std::wstring Base() const { return Wide(server_.Url("")); }
    std::wstring Url(const std::string& path) const { return Wide(server_.Url(path)); }
    std::string NarrowUrl(const std::string& path) const { return server_.Url(path); }
    std::vector<std::string> Requests() { return server_.Requests(); }
    // The targets requested, in order.
    std::vector<std::string> Targets() {
        std::vector<std::string> targets;
        for (const std::string& r : server_.Requests()) targets.push_back(RequestPath(r));
        return targets;
    }

    static std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

  private:
    std::mutex lock_;
    std::map<std::string, std::string> answers_;
    LocalServer server_;
};
