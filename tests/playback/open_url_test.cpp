// Internet streams from servers on 127.0.0.1: an MP3 station with ICY
// metadata, a stream that stalls, an HLS playlist, and the error box for
// each way a URL can fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/core.h"
#include "platform/net/net_test.h"
#include "platform/system/system.h"
#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/transport.h"
#include "radio/radio.h"
#include "tempo/tempo.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"
#include "tests/support/read_to_end.h"
#include "tests/support/tls_server.h"

#include <wincrypt.h>

namespace {

// Decode-only streams, so the tests pull the samples themselves.
constexpr DWORD kDecodeUrl = BASS_STREAM_DECODE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS;
// The exact text of the first metadata block, StreamUrl included: tests compare the whole
// BASS_TAG_META string.
const char kFirstTitle[] = "StreamTitle='First Song';StreamUrl='';";
const char kSecondTitle[] = "StreamTitle='Second Song';";

// A station: the MP3 fixture over and over, ICY metadata every 4096 bytes,
// "First Song" in the first block and "Second Song" in the 25th (six seconds in).
// stallAfterBytes > 0: the sending pauses there for stallMs, the
// connection kept open; totalBytes > 0: the station closes after that much.
struct Station {
    // "ICY 200 OK" as the status line instead of HTTP. The first test checks that this puts the
    // headers under BASS_TAG_ICY rather than BASS_TAG_HTTP.
    bool icyStatus = true;
    bool chunked = false;  // HTTP/1.1 with the body in chunks
    size_t stallAfterBytes = 0;
    DWORD stallMs = 0;
    // Counts audio bytes only, not metadata or chunk framing.
    size_t totalBytes = 0;
    HANDLE stallEnded = nullptr;  // set once the stall is over, when given
    std::string mp3 = ReadFileBytes(OpenFixture(L"tone.mp3"));

    // Sends the head, then endless 4096-byte audio blocks, each followed by a metadata block.
    // Block 24 starts 98304 bytes in, about 6.1 s at 16000 bytes a second. The file loops through
    // pos, modulo its size. Returning, on a failed send, a reached total or a stop, ends the
    // connection.
    void Serve(LocalServer& server, SOCKET client) const {
        std::string head = icyStatus ? "ICY 200 OK\r\n" : chunked ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
        head +=
            "icy-name: Test Station\r\nicy-genre: Testing\r\nicy-br: 128\r\nicy-metaint: 4096\r\n"
            "Content-Type: audio/mpeg\r\n";
        if (chunked) head += "Transfer-Encoding: chunked\r\n";
        head += "\r\n";
        if (!SendAll(client, head)) return;
        size_t sent = 0, pos = 0;
        for (int block = 0; !server.Stopping(); ++block) {
            std::string audio;
            // Fills a block across the file's end: with a 5000-byte file, the second block takes
            // the last 904 bytes and then 3192 from the start.
            while (audio.size() < 4096) {
                size_t n = std::min(mp3.size() - pos, 4096 - audio.size());
                audio.append(mp3, pos, n);
                pos = (pos + n) % mp3.size();
            }
            std::string meta = block == 0    ? IcyMetaBlock(kFirstTitle)
                               : block == 24 ? IcyMetaBlock(kSecondTitle)
                                             : std::string(1, '\0');
            std::string body = audio + meta;
            if (chunked) {
                // Chunks that do not line up with the metadata blocks.
                std::string framed;
                // Splits the body into 1500-byte chunks with hex sizes. A 4097-byte body gives
                // 5dc, 5dc and 449, so chunk edges fall inside audio and metadata alike.
                for (size_t at = 0; at < body.size(); at += 1500) {
                    size_t n = std::min<size_t>(1500, body.size() - at);
                    char size[16];
                    std::snprintf(size, sizeof(size), "%zx\r\n", n);
                    framed += size + body.substr(at, n) + "\r\n";
                }
                body = framed;
            }
            if (!SendAll(client, body)) return;
            // Only audio bytes are counted, so stall and total points are multiples of 4096. A
            // stallAfterBytes that is not one is never equalled, and then nothing stalls.
            sent += 4096;
            if (stallAfterBytes && sent == stallAfterBytes) {
                // Sleeping keeps the connection open but silent.
                Sleep(stallMs);
                if (stallEnded) SetEvent(stallEnded);
            }
            if (totalBytes && sent >= totalBytes) return;
        }
    }
};

// A tag block is a run of NUL-terminated strings ended by an empty one. The split stops at that
// empty string or at length, whichever comes first.
std::vector<std::string> HeaderLines(const char* block, DWORD length) {
    std::vector<std::string> lines;
    for (DWORD i = 0; i < length && block[i];) {
        std::string line(block + i);
        i += static_cast<DWORD>(line.size()) + 1;
        lines.push_back(line);
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Empty when the stream has no metadata tag.
std::string MetaOf(DWORD channel) {
    const char* meta = BASS_ChannelGetTags(channel, BASS_TAG_META);
    return meta ? meta : "";
}

// Polls every 5 ms; false once 5 s pass without the count reaching wanted.
bool WaitForCount(const std::atomic<int>& count, int wanted) {
    DWORD start = GetTickCount();
    while (count < wanted) {
        if (GetTickCount() - start > 5000) return false;
        Sleep(5);
    }
    return true;
}

// Runs on a thread of the library, hence the atomic counter passed as user.
void CALLBACK CountSync(HSYNC, DWORD, DWORD, void* user) { ++*static_cast<std::atomic<int>*>(user); }

// The agent string is set here so the request check can find it. There is a 5 s timeout, a 1000 ms
// buffer and no pre-buffer wait.
class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(playback.ok());
        BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "CorvantaTest/1.0");
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
        BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 1000);
        BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
    }
    PlaybackFixture playback;
};

// Runs once for each kind of answer: ICY, plain HTTP/1.0, and HTTP/1.1 with chunks.
TEST_F(OpenUrlTest, AStationGivesItsHeadersAndEachNewTitle) {
    struct Answer {
        const char* status;
        bool icy, chunked;
    };
    for (const Answer& answer : {Answer{"ICY 200 OK", true, false}, Answer{"HTTP/1.0 200 OK", false, false},
                                 Answer{"HTTP/1.1 200 OK", false, true}}) {
        SCOPED_TRACE(answer.status);
        const bool icy = answer.icy;
        Station station;
        station.icyStatus = icy;
        station.chunked = answer.chunked;
        LocalServer server([&](LocalServer& s, SOCKET client, const std::string&) { station.Serve(s, client); });
        HSTREAM stream =
            BASS_StreamCreateURL(server.Url("/stream").c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        std::atomic<int> metaSyncs{0};
        ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, CountSync, &metaSyncs), 0u);

        // The status line decides which tag kind holds the headers; the other kind must be absent.
        DWORD kind = icy ? BASS_TAG_ICY : BASS_TAG_HTTP;
        const char* block = BASS_ChannelGetTags(stream, kind);
        ASSERT_NE(block, nullptr);
        // The block's length keeps HeaderLines inside it.
        std::vector<std::string> lines = HeaderLines(block, AudioChannelGetTagsLength(stream, kind));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], answer.status);
        EXPECT_TRUE(Contains(lines, "icy-name: Test Station"));
        EXPECT_TRUE(Contains(lines, "icy-br: 128"));
        EXPECT_EQ(BASS_ChannelGetTags(stream, icy ? BASS_TAG_HTTP : BASS_TAG_ICY), nullptr);

        // The request asked for metadata, with the configured agent.
        std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The request is HTTP/1.0 even when the station answers in chunked HTTP/1.1.
        EXPECT_NE(requests[0].find("GET /stream HTTP/1.0\r\n"), std::string::npos);
        EXPECT_NE(requests[0].find("Icy-MetaData: 1\r\n"), std::string::npos);
        EXPECT_NE(requests[0].find("User-Agent: CorvantaTest/1.0\r\n"), std::string::npos);

        EXPECT_EQ(MetaOf(stream), kFirstTitle);
        std::vector<float> audio;
        DWORD start = GetTickCount();
        // Decodes until the second title arrives, for at most 15 s. It keeps the audio for the
        // tone check and sleeps 5 ms after an empty read.
        while (MetaOf(stream) != kSecondTitle && GetTickCount() - start < 15000) {
            std::vector<float> more = Pull(stream, 4096);
            if (more.empty()) Sleep(5);
            audio.insert(audio.end(), more.begin(), more.end());
        }
        EXPECT_EQ(MetaOf(stream), kSecondTitle);
        // The title that came with the connection was there before the
        // sync was set; the change fires it.
        EXPECT_TRUE(WaitForCount(metaSyncs, 1));
        // Exactly one: the second title. The first arrived before the sync was set.
        EXPECT_EQ(metaSyncs, 1);
        // The tone, measured before the station's first loop back to the
        // file's start.
        ASSERT_GT(audio.size(), 3u * 44100 * 2);
        audio.resize(3 * 44100 * 2);
        EXPECT_NEAR(ZeroCrossingHz(audio, 2, 44100), 440.0, 3.0);
        BASS_StreamFree(stream);
    }
}

// The program's URL opener leaves a playing tempo stream with a meta sync set. The title change
// reaches the window as WM_USER_STREAM_META.
TEST_F(OpenUrlTest, AStationPlaysAndEveryTitleChangeReachesTheWindow) {
    Station station;
    LocalServer server([&](LocalServer& s, SOCKET client, const std::string&) { station.Serve(s, client); });
    std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/live";
    ASSERT_TRUE(OpenAndPlayUrl(url));
    EXPECT_NE(g_Playback.PlaybackStream, 0u);
    EXPECT_EQ(g_Playback.SourceStream, 0u);  // the tempo stream owns it
    EXPECT_NE(g_Playback.MetaSync, 0u);
    EXPECT_EQ(GetTempoProcessor()->GetAlgorithm(), TempoAlgorithmSoundTouch);

    // The tags are asked of the tempo stream, which answers for its source.
    EXPECT_EQ(MetaOf(g_Playback.PlaybackStream), kFirstTitle);
    // Up to 20 s for the sync's message.
    EXPECT_TRUE(playback.window().WaitFor([&](const MSG& m) { return m.message == WM_USER_STREAM_META; }, 20000));
    EXPECT_EQ(MetaOf(g_Playback.PlaybackStream), kSecondTitle);
    const char* icy = BASS_ChannelGetTags(g_Playback.PlaybackStream, BASS_TAG_ICY);
    ASSERT_NE(icy, nullptr);
    // EXPECT_STREQ sees only the first string of the block: the status line.
    EXPECT_STREQ(icy, "ICY 200 OK");
    EXPECT_EQ(BASS_ChannelIsActive(g_Playback.PlaybackStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
}

// 8 blocks (32768 bytes, about 2 s at 16000 bytes a second), then a 4 s pause, then 12 blocks in
// all (about 3.07 s) before the close. A 15 s network timeout keeps the pause from counting as a
// failure.
TEST_F(OpenUrlTest, AStallingStationWaitsAndEndsOnlyWhenTheServerCloses) {
    Station station;
    station.stallAfterBytes = 4096 * 8;  // two seconds of audio
    station.stallMs = 4000;
    station.totalBytes = 4096 * 12;
    LocalServer server([&](LocalServer& s, SOCKET client, const std::string&) { station.Serve(s, client); });
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 15000);
    ASSERT_TRUE(OpenAndPlayUrl(L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/stall"));
    HSTREAM stream = g_Playback.PlaybackStream;

    // Within the pause: the two seconds have been heard, nothing ends.
    auto isNext = [](const MSG& m) { return m.message == WM_COMMAND && LOWORD(m.wParam) == CMD_NEXT; };
    // 3.5 s with no CMD_NEXT: the pause does not end the stream.
    EXPECT_FALSE(playback.window().WaitFor(isNext, 3500));
    EXPECT_NE(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));

    // After it the rest plays and the closed connection ends the stream.
    MSG next{};
    EXPECT_TRUE(playback.window().WaitFor(
        [&](const MSG& m) {
            next = m;
            return isNext(m);
        },
        20000));
    EXPECT_EQ(static_cast<DWORD>(next.lParam), stream);
    double heard = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE));
    // 12 × 4096 / 16000 = 3.07 s heard, within half a second.
    EXPECT_NEAR(heard, 12 * 4096 / 16000.0, 0.5);  // 128 kbps
}

// A station that buffers is still playing to the user, and having no
// length it cannot be rewound: Play/Pause pauses it, Previous leaves it.
TEST_F(OpenUrlTest, WhileAStationBuffersPlayPausePausesAndPreviousGoesToThePreviousEntry) {
    Station station;
    // 16 blocks are 65536 bytes, about 4.1 s. The 8 s of silence after them is long enough to see
    // the stream stall.
    station.stallAfterBytes = 4096 * 16;  // four seconds of audio, then nothing for a while
    station.stallMs = 8000;
    LocalServer server([&](LocalServer& s, SOCKET client, const std::string&) { station.Serve(s, client); });
    g_Playlist.entries = {OpenFixture(L"tone.mp3"),
                          L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/buffering"};
    PlayTrack(1);
    ASSERT_EQ(g_Playlist.currentIndex, 1);
    HSTREAM stream = g_Playback.PlaybackStream;
    ASSERT_NE(stream, 0u);

    DWORD start = GetTickCount();
    // Up to 15 s for BASS_ACTIVE_STALLED.
    while (BASS_ChannelIsActive(stream) != BASS_ACTIVE_STALLED) {
        ASSERT_LT(GetTickCount() - start, 15000u) << "the station never ran dry";
        Sleep(20);
    }
    // Most of the four seconds had played before the buffer ran dry.
    ASSERT_GT(GetPositionSeconds(), 3.0);
    // A stalled stream counts as playing, so the toggle pauses it.
    TogglePlayPause();
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PAUSED));

    // With no length to rewind in, Previous moves to entry 0 and plays it.
    PlayPreviousTrack();
    EXPECT_EQ(g_Playlist.currentIndex, 0);
    EXPECT_NE(g_Playback.PlaybackStream, stream);
    EXPECT_EQ(BASS_ChannelIsActive(g_Playback.PlaybackStream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
}

TEST_F(OpenUrlTest, NothingIsGivenUntilThePreBufferIsFilled) {
    // Two seconds of audio, then a pause; the buffer holds four seconds
    // and three quarters of it must be there before the stream gives any.
    // So the first audio can only come after the pause, however long the
    // opening took.
    struct Event {
        // Manual reset, so once set it stays set for every later check. Declared before the
        // server, it is destroyed only after the server's threads end.
        HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Event() { CloseHandle(handle); }
    } stallEnded;  // outlives the server's threads, declared before it
    ASSERT_NE(stallEnded.handle, nullptr);
    Station station;
    station.stallAfterBytes = 4096 * 8;
    station.stallMs = 3000;
    station.stallEnded = stallEnded.handle;
    LocalServer server([&](LocalServer& s, SOCKET client, const std::string&) { station.Serve(s, client); });
    // A 4000 ms buffer with a 75% pre-buffer means 3000 ms, 48000 bytes at 128 kbps, before any
    // audio. That is more than the 32768 bytes sent before the pause.
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 4000);
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 75);
    HSTREAM stream =
        BASS_StreamCreateURL(server.Url("/prebuffer").c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    float buffer[4096];
    DWORD got = 0;
    bool stallWasOver = false;
    const DWORD start = GetTickCount();
    while (got == 0 && GetTickCount() - start < 20000) {
        // The size is in bytes: 4096 floats make 16384. The flag asks for float samples.
        got = BASS_ChannelGetData(stream, buffer, sizeof(buffer) | BASS_DATA_FLOAT);
        // Looked at after the read: audio given while the station was
        // still silent came from a buffer short of its pre-buffer.
        stallWasOver = WaitForSingleObject(station.stallEnded, 0) == WAIT_OBJECT_0;
        if (got == 0) Sleep(10);
    }
    BASS_StreamFree(stream);
    EXPECT_TRUE(stallWasOver) << "audio was given before the pre-buffer was filled";
    // Once the pre-buffer is full, the whole buffer is filled in one read.
    EXPECT_EQ(got, sizeof(buffer));
}

// With the HLS plug-in loaded, the server serves files from the flat fixture folder by their last
// path component. Names without a dot, and files that cannot be read, get 404. Every segment the
// playlist names must be requested.
TEST_F(OpenUrlTest, AnHlsPlaylistPlaysItsSegmentsInOrder) {
    ASSERT_NE(LoadTestPlugin(L"basshls.dll"), 0u);
    std::filesystem::path folder = std::filesystem::path(OpenFixture(L"hls"));
    LocalServer server([&](LocalServer&, SOCKET client, const std::string& request) {
        std::string path = RequestPath(request);
        // "/radio/seg0.ts" gives "seg0.ts".
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::string body = ReadFileBytes((folder / name).wstring());
        if (name.find('.') == std::string::npos || body.empty()) {
            SendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        std::string type = name.find(".m3u8") != std::string::npos ? "application/vnd.apple.mpegurl" : "video/mp2t";
        SendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    HSTREAM stream = BASS_StreamCreateURL(server.Url("/radio/playlist.m3u8").c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT,
                                          nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // Everything the stream gives within 20 s.
    std::vector<float> audio = E2eReadToEnd(stream, true, 20000);
    // About 4 s of stereo at 44100 Hz, give or take 0.15 s.
    EXPECT_NEAR(audio.size() / 2 / 44100.0, 4.0, 0.15);
    EXPECT_NEAR(ZeroCrossingHz(audio, 2, 44100), 440.0, 5.0);
    std::vector<std::string> paths;
    for (const std::string& r : server.Requests()) paths.push_back(RequestPath(r));
    for (const char* segment : {"/radio/seg0.ts", "/radio/seg1.ts", "/radio/seg2.ts", "/radio/seg3.ts"})
        EXPECT_TRUE(Contains(paths, segment)) << segment;
    BASS_StreamFree(stream);
}

// A station whose directory URL is an HLS playlist with absolute addresses,
// a master one or the media one: what plays is the playlist, every segment
// of it, not its first line.
TEST_F(OpenUrlTest, AnHlsStationPlaysEverySegmentOfItsPlaylist) {
    ASSERT_NE(LoadTestPlugin(L"basshls.dll"), 0u);
    std::filesystem::path folder = std::filesystem::path(OpenFixture(L"hls"));
    std::string media, master;
    LocalServer server([&](LocalServer&, SOCKET client, const std::string& request) {
        std::string path = RequestPath(request);
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::string body = name == "media.m3u8"    ? media
                           : name == "master.m3u8" ? master
                                                   : ReadFileBytes((folder / name).wstring());
        // Only .ts and .m3u8 names are served; anything else gets 404.
        if (name.find(".ts") == std::string::npos && name.find(".m3u8") == std::string::npos) body.clear();
        if (body.empty()) {
            SendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // The playlists as a directory's web server may well send them.
        std::string type = name.find(".m3u8") != std::string::npos ? "text/plain" : "video/mp2t";
        SendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    std::istringstream lines(ReadFileBytes((folder / "playlist.m3u8").wstring()));
    for (std::string line; std::getline(lines, line);)
        media += (line.empty() || line[0] == '#' ? line : server.Url("/radio/" + line)) + "\n";
    master = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\n" + server.Url("/radio/media.m3u8") + "\n";

    // Master and media playlists alike must resolve to their own URL and play all four segments.
    for (const char* path : {"/radio/media.m3u8", "/radio/master.m3u8"}) {
        SCOPED_TRACE(path);
        StationResult result;
        result.name = L"HLS Station";
        result.url = Utf8ToWide(server.Url(path));
        const std::wstring url = ResolveStationStreamUrl(result);
        // The station's URL comes back unchanged, so the playlist itself is opened and not a line
        // read from it.
        EXPECT_EQ(url, result.url);
        HSTREAM stream =
            BASS_StreamCreateURL(WideToUtf8(url).c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        std::vector<float> audio = E2eReadToEnd(stream, true, 20000);
        BASS_StreamFree(stream);
        EXPECT_NEAR(audio.size() / 2 / 44100.0, 4.0, 0.15) << "all four segments, 1.3 s each but the last";
    }
    std::vector<std::string> paths;
    for (const std::string& r : server.Requests()) paths.push_back(RequestPath(r));
    for (const char* segment : {"/radio/seg0.ts", "/radio/seg1.ts", "/radio/seg2.ts", "/radio/seg3.ts"})
        EXPECT_TRUE(Contains(paths, segment)) << segment;
}

// Without the AAC plug-in, the AAC opener fails with BASS_ERROR_FILEFORM. With it, the stream is a
// URL stream owned by that plug-in. An MP3 station is still refused by the AAC opener.
TEST_F(OpenUrlTest, AnAacStationNeedsTheAacPlugIn) {
    const std::string aac = ReadFileBytes(OpenFixture(L"tone.aac"));
    ASSERT_FALSE(aac.empty());
    LocalServer server([&](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: audio/aacp\r\nicy-name: AAC Station\r\n\r\n" + aac);
    });
    const std::string url = server.Url("/aac");
    EXPECT_EQ(BASS_AAC_StreamCreateURL(url.c_str(), 0, kDecodeUrl, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    HPLUGIN plugin = LoadTestPlugin(L"bass_aac.dll");
    ASSERT_NE(plugin, 0u);
    HSTREAM stream = BASS_AAC_StreamCreateURL(url.c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.ctype, static_cast<DWORD>(BASS_CTYPE_STREAM_URL));
    EXPECT_EQ(info.plugin, plugin);
    // Everything the stream gives within 20 s.
    std::vector<float> audio = E2eReadToEnd(stream, true, 20000);
    EXPECT_NEAR(audio.size() / 2 / 44100.0, 4.0, 0.1);
    EXPECT_NEAR(ZeroCrossingHz(audio, 2, 44100), 440.0, 3.0);
    BASS_StreamFree(stream);

    // An MP3 station is not one for the AAC opener.
    Station station;
    LocalServer mp3([&](LocalServer& s, SOCKET client, const std::string&) { station.Serve(s, client); });
    EXPECT_EQ(BASS_AAC_StreamCreateURL(mp3.Url("/mp3").c_str(), 0, kDecodeUrl, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    // The plug-in is unloaded again at the end of the test.
    BASS_PluginFree(plugin);
}

// With server left nullptr, the request count is not checked.
struct UrlErrorCase {
    const char* name;
    std::wstring url;
    std::wstring text;
    LocalServer* server = nullptr;  // with the requests it must get: a connection
    size_t requests = 0;            // failure ends the attempts, a format failure does not
};

// A 1 s network timeout makes the silent server's case fail within about a second.
TEST_F(OpenUrlTest, EveryFailureShowsTheUrlTheReasonAndTheCode) {
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1000);
    // Takes the request and never answers, holding the connection until the server stops.
    LocalServer silent([](LocalServer& s, SOCKET, const std::string&) {
        while (!s.Stopping()) Sleep(20);
    });
    LocalServer missing(
        [](LocalServer&, SOCKET client, const std::string&) { SendAll(client, "HTTP/1.0 404 Not Found\r\n\r\n"); });
    LocalServer page([](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>" + std::string(20000, 'p') +
                            "</body></html>");
    });
    const std::wstring refused = L"http://127.0.0.1:" + std::to_wstring(RefusingPort());
    auto at = [](const LocalServer& s, const wchar_t* path) {
        return L"http://127.0.0.1:" + std::to_wstring(s.Port()) + path;
    };
    // Exactly 150 characters: the base, a slash and enough 'a's. The box shows the first 100
    // followed by "...".
    const std::wstring longUrl = refused + L"/" + std::wstring(150 - refused.size() - 1, L'a');
    const UrlErrorCase cases[] = {
        {"refused", refused + L"/stream",
         L"Cannot play URL:\n" + refused + L"/stream\n\nError: Could not connect to URL. (code 2)"},
        {"scheme in capitals", L"HTTP://127.0.0.1:" + refused.substr(17) + L"/Upper",
         L"Cannot play URL:\nHTTP://127.0.0.1:" + refused.substr(17) +
             L"/Upper\n\nError: Could not connect to URL. (code 2)"},
        {"never answers", at(silent, L"/quiet"),
         L"Cannot play URL:\n" + at(silent, L"/quiet") + L"\n\nError: Connection timed out. (code 40)", &silent, 1},
        {"not found", at(missing, L"/gone"),
         L"Cannot play URL:\n" + at(missing, L"/gone") + L"\n\nError: Could not connect to URL. (code 2)", &missing, 1},
        // Without the AAC plug-in the AAC opener does not connect; the
        // general opener tries both sets of flags.
        {"a web page", at(page, L"/index.html"),
         L"Cannot play URL:\n" + at(page, L"/index.html") +
             L"\n\nError: Unsupported stream format. Check bass_aac.dll is in lib folder. (code 41)",
         &page, 2},
        {"150 characters", longUrl,
         L"Cannot play URL:\n" + longUrl.substr(0, 100) + L"...\n\nError: Could not connect to URL. (code 2)"},
    };
    for (const UrlErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool played = true;
        std::wstring text = RunAndReadErrorBox([&] { played = OpenAndPlay(c.url); });
        EXPECT_FALSE(played);
        EXPECT_EQ(text, c.text);
        if (c.server) {
            // The silent and missing servers get 1 request, because a connection failure ends the
            // attempts. The web page gets 2, one for each set of flags.
            EXPECT_EQ(c.server->Requests().size(), c.requests);
        }
        EXPECT_EQ(g_Playback.SourceStream, 0u);
        EXPECT_EQ(g_Playback.PlaybackStream, 0u);
        EXPECT_FALSE(g_Playback.StreamLoading);
    }
}

// A URL with CR and LF in it fails with the format message, code 41, and no request ever reaches
// the server.
TEST_F(OpenUrlTest, AUrlWithLineBreaksIsRefusedBeforeAnythingIsSent) {
    LocalServer server(
        [](LocalServer&, SOCKET client, const std::string&) { SendAll(client, "HTTP/1.0 404 Not Found\r\n\r\n"); });
    std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/a\r\nX-Injected: yes";
    std::wstring text = RunAndReadErrorBox([&] { EXPECT_FALSE(OpenAndPlayUrl(url)); });
    EXPECT_EQ(text, L"Cannot play URL:\n" + url +
                        L"\n\nError: Unsupported stream format. Check bass_aac.dll is in lib folder. (code 41)");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(OpenUrlTest, AnHttpsServerWithACertificateThatDoesNotVerifyIsRefused) {
    int port = TlsServerPort();
    // The TLS server comes from the CTest fixture; when it is not running, the test is skipped.
    if (port == 0) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
    std::wstring url = L"https://127.0.0.1:" + std::to_wstring(port) + L"/secure";
    std::wstring text = RunAndReadErrorBox([&] { EXPECT_FALSE(OpenAndPlayUrl(url)); });
    // Without trust in the server's certificate, the open fails with code 10.
    EXPECT_EQ(text, L"Cannot play URL:\n" + url + L"\n\nError: SSL/HTTPS not supported. (code 10)");
}

TEST_F(OpenUrlTest, AnHttpsStreamPlaysOnceItsServerIsTrusted) {
    int port = TlsServerPort();
    if (port == 0) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
    std::vector<BYTE> der = TlsServerCertificate();
    ASSERT_FALSE(der.empty());
    // Trust is given only around the create call and then withdrawn with nullptr and 0.
    NetTestTrustServerCertificate(der.data(), der.size());
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/tone.mp3";
    HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, kDecodeUrl | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    NetTestTrustServerCertificate(nullptr, 0);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // Everything the stream gives within 20 s.
    std::vector<float> audio = E2eReadToEnd(stream, true, 20000);
    EXPECT_NEAR(audio.size() / 2 / 44100.0, 4.0, 0.1);
    EXPECT_NEAR(ZeroCrossingHz(audio, 2, 44100), 440.0, 3.0);
    BASS_StreamFree(stream);
}

}  // namespace
