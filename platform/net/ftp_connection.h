// One download over FTP, for ftp:// streams: the login (the URL's user and
// password, else anonymous), binary type, a passive data connection (EPSV,
// else PASV), REST for an offset and RETR of the URL's path. The data
// connection always goes to the server the control connection reached: the
// address in a PASV answer is not used, so a server can never send the
// program to another host. Failures are NetErrors as for HTTP: BadRequest
// for a URL that is not one (a user, password or path that holds a control
// character once decoded never becomes an extra command), Failed for a
// server that refuses a step.
#pragma once

#include "platform/net/http_connection.h"

#include <cstdint>
#include <memory>
#include <string>

struct FtpUrl {
    std::string host;  // without brackets for an IPv6 address
    int port = 21;
    std::string user = "anonymous";
    std::string password = "guest@";
    std::string path;  // decoded, without the leading "/"
};

// Splits an ftp:// URL; false for anything else, no host or no path.
bool ParseFtpUrl(const std::string& url, FtpUrl* out);

class FtpConnection {
  public:
    ~FtpConnection();
    // Logs in and starts the transfer of the file (from options.offset on);
    // the options' agent, extra headers and ICY choice do not apply. Null
    // with *error set.
    static std::unique_ptr<FtpConnection> Open(const std::string& url, const HttpOptions& options, NetError* error);

    // The file's bytes: the count read, 0 at its end, negative when the
    // connection failed or timed out.
    int Read(uint8_t* buffer, int size);

  private:
    FtpConnection() = default;
    NetError Command(const std::string& line, int* code);
    NetError Reply(int* code);
    NetError Login(const FtpUrl& url);
    NetError OpenData(const FtpUrl& url, const NetLimits& limits);

    std::unique_ptr<NetTransport> control_;
    std::unique_ptr<NetTransport> data_;
    std::string pending_;  // control bytes received, not read yet
    std::string lastReply_;
};
