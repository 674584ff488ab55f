/*
 * Runs a looping test station on one client socket: the request path picks the MP3 or FLAC fixture
 * and whether a plain HTTP or an ICY header goes first, then 1024-byte audio blocks follow, each
 * trailed by a metadata block unless the path is the plain one. The fixture bytes are read once
 * per process into function statics and shared by every connection. The loop ends when the server
 * is stopping or a send fails. ServeStation and ServeCuedStation both run Serve and differ only in
 * the cue pointer.
 */
#include "tests/trackinfo/station.h"

#include <algorithm>

#include "tests/support/e2e.h"

namespace {

// Also sent as icy-metaint, so the client counts exactly this many audio bytes before each
// metadata block; an audio chunk of any other size would put metadata bytes in the sound.
constexpr size_t kMetaInterval = 1024;

std::string FixtureBytes(const std::wstring& name) {
    return E2eReadFile(E2eJoinPath(E2eBuildDir(), L"tests\\fixtures\\" + name)).value_or(std::string());
}

// secondTitleCue null: the second title comes at the 40th block.
void Serve(LocalServer& server, SOCKET client, const std::string& request, const std::atomic<bool>* secondTitleCue) {
    static const std::string mp3 = FixtureBytes(L"open\\tone.mp3");
    static const std::string flac = FixtureBytes(L"e2e\\tagged.flac");
    const std::string path = RequestPath(request);
    // FLAC states no bitrate of its own: only the icy-br header tells it.
    const std::string& sound = path == kFlacStreamPath ? flac : mp3;
    // A missing fixture reads as empty; returning here also keeps the modulo on the sound's size
    // below from dividing by zero.
    if (sound.empty()) return;
    const bool titled = path == "/radio";
    const bool plain = path == kPlainStreamPath;
    std::string head = plain ? "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"
                             : "ICY 200 OK\r\nicy-name: Radio One\r\nicy-genre: Testing\r\nicy-br: 128\r\n"
                               "icy-metaint: " +
                                   std::to_string(kMetaInterval) + "\r\nContent-Type: audio/mpeg\r\n\r\n";
    if (!SendAll(client, head)) return;
    size_t pos = 0;
    bool secondTitleSent = false;
    for (int block = 0; !server.Stopping(); ++block) {
        std::string audio;
        while (audio.size() < kMetaInterval) {
            // Wraps around the fixture: with 3000 bytes and pos 2500, the first pass takes 500
            // bytes and resets pos to 0, the second takes the remaining 524.
            size_t n = std::min(sound.size() - pos, kMetaInterval - audio.size());
            audio.append(sound, pos, n);
            pos = (pos + n) % sound.size();
        }
        const bool secondTitle =
            titled && !secondTitleSent && block >= 40 && (secondTitleCue == nullptr || secondTitleCue->load());
        // A lone zero byte is a metadata block of length zero; ICY paths without a title still
        // send it so every block keeps the interval in step.
        std::string meta = plain         ? std::string()
                           : !titled     ? std::string(1, '\0')
                           : block == 0  ? IcyMetaBlock("StreamTitle='Early Bird - Dawn';")
                           : secondTitle ? IcyMetaBlock("StreamTitle='Late Owl - Dusk';")
                                         : std::string(1, '\0');
        // Latches, so the second title goes out in one block only.
        secondTitleSent = secondTitleSent || secondTitle;
        if (!SendAll(client, audio + meta)) return;
        // About the stream's own pace, so the station stays live.
        if (block % 16 == 15) Sleep(50);
    }
}

}  // namespace

void ServeStation(LocalServer& server, SOCKET client, const std::string& request) {
    Serve(server, client, request, nullptr);
}

void ServeCuedStation(LocalServer& server, SOCKET client, const std::string& request,
                      const std::atomic<bool>& secondTitleCue) {
    Serve(server, client, request, &secondTitleCue);
}
