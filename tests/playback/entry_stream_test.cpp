// A stream opened beside the playlist (as the YouTube dialog plays one,
// with OpenAndPlayUrl, leaving the playlist as it is) never stores anything
// under the playlist's current entry: not its remembered position, not a
// bookmark, not the LastPosition of the playlist state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "playback/open.h"
#include "playback/playback_state.h"
#include "playback/resume_positions.h"
#include "playback/transport.h"
#include "playback/playlist_state.h"
#include "storage/bookmarks.h"
#include "storage/database.h"
#include "tempo/tempo.h"
#include "tests/playback/local_server.h"
#include "tests/playback/open_test_support.h"

namespace {

std::wstring IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[512];
    GetPrivateProfileStringW(section, key, L"<missing>", buffer, 512, ini.c_str());
    return buffer;
}

// Polls condition until it holds (true) or timeoutMs pass (false).
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > deadline) return false;
        Sleep(20);
    }
    return true;
}

TEST(EntryStream, AStreamBesideThePlaylistStoresNothingUnderTheCurrentEntry) {
    PlaybackFixture playback;
    ASSERT_TRUE(playback.ok());
    const std::wstring database = ScratchPath(L"entry-stream.db");
    const std::wstring ini = ScratchPath(L"entry-stream.ini");
    ASSERT_TRUE(OpenDatabaseFile(database));
    // As the main window hands the database down at start-up.
    SetPositionStore({LoadFilePosition, SaveFilePosition});
    g_Settings.IniPath = ini;
    g_Settings.RememberPosMinutes = 1;
    g_Settings.RememberState = true;

    const std::wstring longFile = WriteSineWav(L"entry-long.wav", {330.0, 70.0, 8000, 1});
    const std::wstring nextFile = WriteSineWav(L"entry-next.wav", {440.0, 5.0, 8000, 1});
    g_Playlist.entries = {longFile, nextFile};
    g_Playlist.currentIndex = -1;

    // The entry's own stream stores its position: 30 s into the file.
    PlayTrack(0);
    ASSERT_EQ(g_Playlist.currentIndex, 0);
    ASSERT_TRUE(g_Playback.OpenedForCurrentEntry);
    SeekTo(30.0);
    ASSERT_NEAR(GetPositionSeconds(), 30.0, 0.5);
    SaveResumePosition(longFile);
    ASSERT_NEAR(LoadFilePosition(longFile), 30.0, 0.5);

    // A long stream from the local server, opened the way the YouTube
    // dialog opens one: long enough to be remembered if it counted as the
    // entry.
    const std::string wav = ReadFileBytes(WriteSineWav(L"entry-served.wav", {550.0, 90.0, 8000, 1}));
    LocalServer server([&](LocalServer&, SOCKET client, const std::string&) {
        SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + std::to_string(wav.size()) +
                            "\r\n\r\n" + wav);
    });
    ASSERT_TRUE(OpenAndPlayUrl(L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/video"));
    EXPECT_FALSE(g_Playback.OpenedForCurrentEntry);
    EXPECT_EQ(g_Playlist.currentIndex, 0) << "the playlist is left as it is";
    ASSERT_TRUE(WaitUntil([] { return GetPositionSeconds() > 0.2; }, 10000));

    // M, then what the shutdown stores, then the next entry.
    AddBookmarkForCurrentEntry();
    SaveResumePosition(g_Playlist.entries[0]);
    SavePlaylistState();
    PlayTrack(1);
    ASSERT_EQ(g_Playlist.currentIndex, 1);

    EXPECT_NEAR(LoadFilePosition(longFile), 30.0, 0.5) << "the stream's position replaced the entry's";
    EXPECT_TRUE(GetBookmarks().empty());
    EXPECT_EQ(IniValue(ini, L"State", L"LastPosition"), L"0");
    EXPECT_EQ(IniValue(ini, L"State", L"LastFile"), longFile);
    SetPositionStore({});
    CloseDatabase();
}

}  // namespace
