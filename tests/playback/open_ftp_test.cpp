// ftp:// streams from a stand-in FTP server on 127.0.0.1: the login, the
// passive data connection (EPSV, else PASV, always to the server itself),
// REST for an offset, the decoded path, and a path that would smuggle a
// command in.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/net/ftp_connection.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/read_to_end.h"

namespace {

// BASS_STREAM_DECODE makes a decode-only stream: the tests pull the samples themselves, and no
// output plays them.
constexpr DWORD kDecodeUrl = BASS_STREAM_DECODE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS;

// A connection on the listener within 5 s, or none.
SOCKET AcceptWithin(SOCKET listener, const std::atomic<bool>& stopping) {
    // Up to 50 select polls of 100 ms each, so at most about 5 s. The stopping flag is checked
    // between polls, so a destructor's join waits at most one poll. The result is the accepted
    // socket, or INVALID_SOCKET on timeout or stop.
    for (int i = 0; i < 50 && !stopping; ++i) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listener, &set);
        timeval tv{0, 100000};
        // Winsock ignores select's first argument. A positive count means the listener is
        // readable, so a connection is pending and accept returns without blocking.
        if (select(0, &set, nullptr, nullptr, &tv) > 0) return accept(listener, nullptr, nullptr);
    }
    return INVALID_SOCKET;
}

// One FTP server that serves one file at one path, a control connection at
// a time, and records every command.
class FtpStandIn {
  public:
    // The listening socket is made before the thread starts, so port_ and Url are usable as soon
    // as the constructor returns.
    FtpStandIn(std::string path, std::string file, bool epsv) : path_(path), file_(file), epsv_(epsv) {
        listener_ = ListenOnLoopback(&port_);
        thread_ = std::thread([this] { Run(); });
    }
    // The flag is set before the join so Run and Session leave their loops, within a poll or a
    // receive timeout. The listener is closed only after the join, because the thread still
    // selects on it until then.
    ~FtpStandIn() {
        stopping_ = true;
        thread_.join();
        closesocket(listener_);
    }
    std::string Url(const std::string& rest) const { return "ftp://" + rest + "127.0.0.1:" + std::to_string(port_); }
    // Returns a copy taken under the lock, because Session appends from the server thread while
    // the test reads.
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> lock(lock_);
        return commands_;
    }
    int Connections() const { return connections_; }

  private:
    // Serves one control connection at a time, in the order they come. The 5 s receive timeout
    // stops a client that never sends from holding the session. After it, the socket is closed and
    // the next connection accepted.
    void Run() {
        while (!stopping_) {
            SOCKET control = AcceptWithin(listener_, stopping_);
            if (control == INVALID_SOCKET) continue;
            ++connections_;
            DWORD timeout = 5000;
            setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
            Session(control);
            closesocket(control);
        }
    }

    // Reads the control connection one byte at a time up to '\n', drops a trailing '\r', records
    // the line and answers it. Unknown verbs get 502. An EPSV or PASV opens the data listener that
    // RETR later accepts on. The offset set by REST stays for any RETR after it on this
    // connection.
    void Session(SOCKET control) {
        // A two-line greeting: the client must read past the "220-" line to the final "220 " one.
        if (!SendAll(control, "220-stand-in\r\n220 ready\r\n")) return;
        SOCKET data = INVALID_SOCKET;
        size_t offset = 0;
        std::string line;
        char c;
        while (!stopping_ && recv(control, &c, 1, 0) == 1) {
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            {
                std::lock_guard<std::mutex> lock(lock_);
                commands_.push_back(line);
            }
            // verb is the text before the first space, or the whole line when there is none.
            // argument is everything after that space, so "RETR a b.mp3" keeps "a b.mp3" whole.
            const std::string verb = line.substr(0, line.find(' '));
            const std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
            std::string reply = "502 not here\r\n";
            int dataPort = 0;
            if (verb == "USER") reply = "331 password please\r\n";
            if (verb == "PASS") reply = "230 in\r\n";
            // Only TYPE I, binary, is accepted.
            if (verb == "TYPE") reply = argument == "I" ? "200 binary\r\n" : "504 no\r\n";
            // With epsv_ false, EPSV falls through to 502, so the client has to retry with PASV.
            if ((verb == "EPSV" && epsv_) || verb == "PASV") {
                // A second passive request replaces the earlier data listener instead of leaving
                // it open.
                if (data != INVALID_SOCKET) closesocket(data);
                data = ListenOnLoopback(&dataPort);
                // The address named is not this server's: the client must
                // connect to the server it reached, not to this one.
                reply = verb == "EPSV" ? "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)\r\n"
                                       : "227 Entering Passive Mode (127,0,0,2," + std::to_string(dataPort / 256) +
                                             "," + std::to_string(dataPort % 256) + ")\r\n";
            }
            if (verb == "REST") {
                // REST 20000 makes the next RETR send the file from byte 20000.
                offset = std::stoul(argument);
                reply = "350 from there\r\n";
            }
            if (verb == "RETR") {
                // A wrong path, or a RETR with no passive request before it, gets 550, and nothing
                // is sent on a data connection.
                if (argument != path_ || data == INVALID_SOCKET) {
                    reply = "550 no such file\r\n";
                } else {
                    // The 150 preliminary reply goes out before the data connection is accepted;
                    // 226 follows once the bytes are sent. std::min keeps an offset past the end
                    // at the size, which gives an empty body.
                    SendAll(control, "150 here it comes\r\n");
                    SOCKET transfer = AcceptWithin(data, stopping_);
                    if (transfer != INVALID_SOCKET) {
                        SendAll(transfer, file_.substr(std::min(offset, file_.size())));
                        // Closing the transfer socket marks the end of the file for the client.
                        closesocket(transfer);
                    }
                    reply = "226 done\r\n";
                }
            }
            line.clear();
            // A reply that cannot be sent means the client has gone, which ends the session.
            if (!SendAll(control, reply)) break;
        }
        if (data != INVALID_SOCKET) closesocket(data);
    }

    std::string path_, file_;
    bool epsv_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    // Atomic because Run counts on the server thread while the test reads it.
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> commands_;
};

// Defaults are port 21, user anonymous and password guest@. The scheme is matched in any case and
// a ";type=i" suffix is dropped. User, password and path are percent-decoded, and IPv6 brackets
// are stripped from the host.
TEST(FtpUrl, SplitsTheLoginTheServerAndTheDecodedPath) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* path;
    } good[] = {
        {"ftp://h/a.mp3", "h", 21, "anonymous", "guest@", "a.mp3"},
        {"FTP://h:2121/dir/a%20b.mp3;type=i", "h", 2121, "anonymous", "guest@", "dir/a b.mp3"},
        {"ftp://u:p@h/a", "h", 21, "u", "p", "a"},
        {"ftp://u@h/a", "h", 21, "u", "guest@", "a"},
        {"ftp://%41:%3a%40@[::1]:990/x", "::1", 990, "A", ":@", "x"},
    };
    for (const Case& c : good) {
        FtpUrl parts;
        ASSERT_TRUE(ParseFtpUrl(c.url, &parts)) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.user, c.user) << c.url;
        EXPECT_EQ(parts.password, c.password) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
    }
    // Rejected: no path or an empty one, an empty host, ports 0 and 65536, a non-numeric port, an
    // unclosed bracket, two colons in the host part, an encoded or raw line break in path or user,
    // a password without a user, bad or cut-off escapes, and another scheme.
    for (const char* bad : {"ftp://h", "ftp://h/", "ftp:///a", "ftp://h:0/a", "ftp://h:65536/a", "ftp://h:2x/a",
                            "ftp://[::1/a", "ftp://a:b:1/x", "ftp://h/a%0d%0aDELE%20a", "ftp://u%0A@h/a",
                            "ftp://:p@h/a", "ftp://h/%zz", "ftp://h/a%2", "http://h/a", "ftp://h/a\nb"}) {
        FtpUrl parts;
        EXPECT_FALSE(ParseFtpUrl(bad, &parts)) << bad;
    }
}

// Each test gets a 5 s network timeout and a 1000 ms buffer. With no pre-buffering, creating a
// stream does not wait for the buffer to fill.
class OpenFtpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(playback.ok());
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
        BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 1000);
        BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
    }
    PlaybackFixture playback;
    // Read fresh for each test. The checks below expect about four seconds of a 440 Hz tone from
    // it.
    const std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));
};

// Anonymous login with EPSV accepted: exactly these five commands. There is no REST, because the
// offset is 0.
TEST_F(OpenFtpTest, AFilePlaysThroughAnonymousLoginAndAnExtendedPassiveConnection) {
    FtpStandIn server("music/tone.mp3", mp3, true);
    HSTREAM stream = BASS_StreamCreateURL((server.Url("") + "/music/tone.mp3").c_str(), 0,
                                          kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    const std::vector<float> audio = E2eReadToEnd(stream, true, 20000);
    // Interleaved stereo floats at 44100 Hz: 352800 floats are 4 s.
    EXPECT_NEAR(audio.size() / 2 / 44100.0, 4.0, 0.1);
    EXPECT_NEAR(ZeroCrossingHz(audio, 2, 44100), 440.0, 3.0);
    BASS_StreamFree(stream);
    EXPECT_EQ(server.Commands(),
              (std::vector<std::string>{"USER anonymous", "PASS guest@", "TYPE I", "EPSV", "RETR music/tone.mp3"}));
}

TEST_F(OpenFtpTest, TheUrlsCredentialsAndPathAreDecodedAndPasvReachesTheSameServer) {
    FtpStandIn server("a b.mp3", mp3, false);
    HSTREAM stream = BASS_StreamCreateURL((server.Url("us%40er:p%3Ass@") + "/a%20b.mp3").c_str(), 0,
                                          kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_NEAR(E2eReadToEnd(stream, true, 20000).size() / 2 / 44100.0, 4.0, 0.1);
    BASS_StreamFree(stream);
    EXPECT_EQ(server.Commands(),
              (std::vector<std::string>{"USER us@er", "PASS p:ss", "TYPE I", "EPSV", "PASV", "RETR a b.mp3"}));
}

// A 20000-byte offset sends REST before RETR. The six commands are USER, PASS, TYPE, EPSV, REST
// and RETR, so REST comes after the passive request.
TEST_F(OpenFtpTest, AnOffsetAsksTheServerToRestartThere) {
    FtpStandIn server("tone.mp3", mp3, true);
    HSTREAM stream = BASS_StreamCreateURL((server.Url("") + "/tone.mp3").c_str(), 20000,
                                          kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // The file from byte 20000 on: less than the whole four seconds.
    const double seconds = E2eReadToEnd(stream, true, 20000).size() / 2 / 44100.0;
    // More than 1 s and less than 3.5 s: only part of the four seconds after skipping 20000 bytes.
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 3.5);
    BASS_StreamFree(stream);
    const std::vector<std::string> commands = server.Commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[4], "REST 20000");
    EXPECT_EQ(commands[5], "RETR tone.mp3");
}

TEST_F(OpenFtpTest, AnFtpEntryPlaysThroughTheProgramsOpener) {
    FtpStandIn server("tone.mp3", mp3, true);
    const std::string url = server.Url("") + "/tone.mp3";
    // The URL is ASCII, so widening it char by char gives the same text as a wide string.
    ASSERT_TRUE(OpenAndPlay(std::wstring(url.begin(), url.end())));
    EXPECT_NE(g_Playback.PlaybackStream, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(g_Playback.PlaybackStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    const std::vector<std::string> commands = server.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "RETR tone.mp3");
}

// A missing file reaches the server as RETR, gets 550 and fails with BASS_ERROR_FILEOPEN. The four
// paths that follow are refused by the parser. An unchanged connection count shows nothing was
// sent for them.
TEST_F(OpenFtpTest, AMissingFileFailsAndAPathWithALineBreakIsRefusedUnsent) {
    FtpStandIn server("tone.mp3", mp3, true);
    EXPECT_EQ(BASS_StreamCreateURL((server.Url("") + "/gone.mp3").c_str(), 0, kDecodeUrl, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    ASSERT_FALSE(server.Commands().empty());
    EXPECT_EQ(server.Commands().back(), "RETR gone.mp3");
    const int connections = server.Connections();
    for (const char* path : {"/tone.mp3%0D%0ADELE%20tone.mp3", "/a%0Ab", "/", "/%zz"}) {
        EXPECT_EQ(BASS_StreamCreateURL((server.Url("") + path).c_str(), 0, kDecodeUrl, nullptr, nullptr), 0u)
            << path;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN) << path;
    }
    EXPECT_EQ(server.Connections(), connections);
}

}  // namespace
