// The playlist kept between runs, through the real program: a prepared
// settings file is what the last exit left, the start without files
// rebuilds the playlist from it, and the file the exit writes is read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/support/plain_path_limit.h"

namespace {

// A value of the settings file the program left (UTF-16), read whole.
std::wstring IniValue(Player& player, const wchar_t* section, const wchar_t* key) {
    std::vector<wchar_t> buffer(4096);
    GetPrivateProfileStringW(section, key, L"<missing>", buffer.data(), static_cast<DWORD>(buffer.size()),
                             player.Path(L"Corvanta.ini").c_str());
    return buffer.data();
}

// The keys of a section, in file order.
std::vector<std::wstring> SectionKeys(Player& player, const wchar_t* section) {
    std::vector<wchar_t> buffer(8192);
    const DWORD length = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   player.Path(L"Corvanta.ini").c_str());
    std::vector<std::wstring> keys;
    for (const wchar_t* at = buffer.data(); at < buffer.data() + length && *at; at += wcslen(at) + 1) {
        const std::wstring line = at;
        keys.push_back(line.substr(0, line.find(L'=')));
    }
    return keys;
}

// A folder deep enough that a file in it has a path of more than 260
// characters.
const std::wstring kDeepFolder = std::wstring(70, L'd') + L"\\" + std::wstring(70, L'e') + L"\\" +
                                 std::wstring(70, L'f') + L"\\" + std::wstring(70, L'g');

// A saved state: names are sandbox files (copies of a 70 s file), URLs stay
// as they are; "missing.wav" does not exist.
struct RestoreCase {
    const char* what;
    std::vector<std::wstring> tracks;
    int currentTrack;
    std::wstring lastFile;
    std::string lastPosition;
    std::vector<std::wstring> playlist;  // what comes back
    std::wstring opened;                 // the entry that plays, empty for none
    int fromSecond, toSecond;            // where it plays
    long long savedTrackCount = -1;      // TrackCount as saved; -1 for the tracks' number
};

// The case's words name it in test output.
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.what; }

std::wstring Resolve(Player& player, const std::wstring& name) {
    if (name.rfind(L"http", 0) == 0 || name.empty()) return name;
    return player.Path(name);
}

class RestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTest, ThePlaylistOfTheLastExitComesBack) {
    const RestoreCase& c = GetParam();
    Player player;
    ASSERT_TRUE(player.Prepare({}));
    ASSERT_TRUE(player.box.MakeFolder(kDeepFolder));
    for (const wchar_t* name : {L"x1.wav", L"x2.wav", L"x3.wav"})
        ASSERT_TRUE(player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), L"seventy.wav"), name));
    ASSERT_TRUE(player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), L"seventy.wav"), kDeepFolder + L"\\deep.wav"));

    const long long trackCount = c.savedTrackCount >= 0 ? c.savedTrackCount : static_cast<long long>(c.tracks.size());
    std::wstring ini = L"[Playback]\r\nRememberState=1\r\n[State]\r\nTrackCount=" + std::to_wstring(trackCount) +
                       L"\r\nCurrentTrack=" + std::to_wstring(c.currentTrack) + L"\r\nLastFile=" +
                       Resolve(player, c.lastFile) + L"\r\nLastPosition=" + E2eFromUtf8(c.lastPosition) +
                       L"\r\n[Playlist]\r\n";
    for (size_t i = 0; i < c.tracks.size(); ++i)
        ini += L"Track" + std::to_wstring(i) + L"=" + Resolve(player, c.tracks[i]) + L"\r\n";
    ASSERT_TRUE(player.box.WriteFile(L"Corvanta.ini", E2eToUtf8(ini)));

    ASSERT_TRUE(player.Start());
    // The restore runs after the window exists; the first answer of the
    // message loop comes after it.
    EXPECT_EQ(player.Location(), c.opened.empty() ? "Nothing playing" : "Filename: " + E2eToUtf8(c.opened));
    std::vector<std::wstring> expected;
    for (const std::wstring& name : c.playlist) expected.push_back(Resolve(player, name));
    EXPECT_EQ(player.Playlist(), expected);
    if (!c.opened.empty()) {
        const int at = ClockSeconds(player.Elapsed());
        EXPECT_GE(at, c.fromSecond);
        EXPECT_LE(at, c.toSecond);
    }
    ASSERT_EQ(player.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Saved, RestoreTest,
    ::testing::Values(RestoreCase{"the second of three at 42.5 s",
                                  {L"x1.wav", L"x2.wav", L"x3.wav"},
                                  1,
                                  L"x2.wav",
                                  "42.50",
                                  {L"x1.wav", L"x2.wav", L"x3.wav"},
                                  L"x2.wav",
                                  42,
                                  45},
                      RestoreCase{"a first entry gone while LastFile survives",
                                  {L"missing.wav", L"x1.wav", L"x2.wav"},
                                  2,
                                  L"x2.wav",
                                  "42.50",
                                  {L"x1.wav", L"x2.wav"},
                                  L"x2.wav",
                                  42,
                                  45},
                      RestoreCase{"LastFile gone: CurrentTrack past the survivors opens entry 0 unsought",
                                  {L"x1.wav", L"x2.wav", L"missing.wav"},
                                  5,
                                  L"missing.wav",
                                  "30.00",
                                  {L"x1.wav", L"x2.wav"},
                                  L"x1.wav",
                                  0,
                                  3},
                      RestoreCase{"URLs only",
                                  {L"http://127.0.0.1:9/a", L"https://127.0.0.1:9/b"},
                                  1,
                                  L"http://127.0.0.1:9/b",
                                  "12.00",
                                  {},
                                  L"",
                                  0,
                                  0},
                      RestoreCase{"every entry gone: LastFile alone",
                                  {L"missing.wav", L"missing.wav"},
                                  0,
                                  L"x3.wav",
                                  "42.50",
                                  {L"x3.wav"},
                                  L"x3.wav",
                                  42,
                                  45},
                      RestoreCase{"a position that is no number starts at 0",
                                  {L"x1.wav"},
                                  0,
                                  L"x1.wav",
                                  "1e999",
                                  {L"x1.wav"},
                                  L"x1.wav",
                                  0,
                                  3},
                      RestoreCase{"a path past 260 characters",
                                  {kDeepFolder + L"\\deep.wav"},
                                  0,
                                  kDeepFolder + L"\\deep.wav",
                                  "10.00",
                                  {kDeepFolder + L"\\deep.wav"},
                                  L"deep.wav",
                                  10,
                                  13},
                      // Read key by key, this count took minutes.
                      RestoreCase{"a corrupt TrackCount far beyond the keys held",
                                  {L"x1.wav", L"x2.wav"},
                                  1,
                                  L"x2.wav",
                                  "42.50",
                                  {L"x1.wav", L"x2.wav"},
                                  L"x2.wav",
                                  42,
                                  45,
                                  2000000000}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return "Case" + std::to_string(info.index); });

// Wine finds a deep file by its plain path, which Windows without the
// long-path opt-in refuses: the test build is held to that limit here.
TEST(PlaylistStateE2e, ADeepEntryComesBackUnderThePlainPathLimit) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, std::string(), PlayerBuild::TestBuild));
    ASSERT_TRUE(player.box.MakeFolder(kDeepFolder));
    ASSERT_TRUE(player.box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), L"seventy.wav"), kDeepFolder + L"\\deep.wav"));
    const std::wstring deep = player.Path(kDeepFolder + L"\\deep.wav");
    const std::wstring ini =
        L"[Playback]\r\nRememberState=1\r\n[State]\r\nTrackCount=1\r\nCurrentTrack=0\r\nLastFile=" + deep +
        L"\r\nLastPosition=10.00\r\n[Playlist]\r\nTrack0=" + deep + L"\r\n";
    ASSERT_TRUE(player.box.WriteFile(L"Corvanta.ini", E2eToUtf8(ini)));
    {
        // The limit is real for this program too: its plain call fails
        // where the long form finds the file.
        PlainPathLimit limit;
        ASSERT_TRUE(limit.Active());
        ASSERT_GE(deep.size(), static_cast<size_t>(MAX_PATH));
        EXPECT_EQ(GetFileAttributesW(deep.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(GetFileAttributesW((L"\\\\?\\" + deep).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    player.variables = {{L"CORVANTA_TEST_PLAIN_PATH_LIMIT", L"1"}};
    ASSERT_TRUE(player.Start());
    EXPECT_EQ(player.Location(), "Filename: deep.wav");
    EXPECT_EQ(player.Playlist(), std::vector<std::wstring>{deep});
    const int at = ClockSeconds(player.Elapsed());
    EXPECT_GE(at, 10);
    EXPECT_LE(at, 13);
    ASSERT_EQ(player.Close(), 0);
}

TEST(PlaylistStateE2e, TheExitWritesThePlaylistTheEntryAndItsPosition) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav", L"t1.wav"}));
    // A longer list saved before must not leave keys behind.
    ASSERT_TRUE(player.box.WriteFile(L"Corvanta.ini",
                                     "[Playback]\r\nRememberState=1\r\n[Playlist]\r\nTrack0=a\r\nTrack1=b\r\n"
                                     "Track2=c\r\nTrack3=d\r\n"));
    ASSERT_TRUE(player.Start({L"t1.wav", L"seventy.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    ASSERT_TRUE(player.Do(CMD_NEXT));
    ASSERT_EQ(player.Location(), "Filename: seventy.wav");
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));  // 5 s each
    ASSERT_EQ(player.Close(), 0);

    EXPECT_EQ(SectionKeys(player, L"Playlist"), (std::vector<std::wstring>{L"Track0", L"Track1"}));
    EXPECT_EQ(IniValue(player, L"Playlist", L"Track0"), player.Path(L"t1.wav"));
    EXPECT_EQ(IniValue(player, L"Playlist", L"Track1"), player.Path(L"seventy.wav"));
    EXPECT_EQ(IniValue(player, L"State", L"TrackCount"), L"2");
    EXPECT_EQ(IniValue(player, L"State", L"CurrentTrack"), L"1");
    EXPECT_EQ(IniValue(player, L"State", L"LastFile"), player.Path(L"seventy.wav"));
    const std::wstring position = IniValue(player, L"State", L"LastPosition");
    ASSERT_EQ(position.size(), 5u) << E2eToUtf8(position);  // "20.xx"
    EXPECT_EQ(position[2], L'.');
    EXPECT_GE(std::stod(E2eToUtf8(position)), 20.0);
    EXPECT_LT(std::stod(E2eToUtf8(position)), 24.0);
}

// A kill, a crash or a power cut skips the exit's save: what was written
// while the player ran is what comes back. The test build stores the
// playing position every 300 ms in place of every minute.
TEST(PlaylistStateE2e, AKillComesBackWhereACleanExitWouldHave) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"seventy.wav", L"thirty.wav", L"t1.wav"},
                               "[Playback]\r\nRememberState=1\r\nRememberPosMinutes=1\r\n[Movement]\r\n"
                               "Seek5s=0\r\nSeek10s=1\r\nCurrentSeek=2\r\n",
                               PlayerBuild::TestBuild));
    player.variables = {{L"CORVANTA_TEST_POSITION_STORE_MS", L"300"}};
    const std::wstring seventy = player.Path(L"seventy.wav");
    // Yesterday's playlist, left by a clean exit.
    ASSERT_TRUE(player.Start({L"t1.wav", L"thirty.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    ASSERT_EQ(player.Close(), 0);
    ASSERT_EQ(IniValue(player, L"State", L"LastFile"), player.Path(L"t1.wav"));

    // Today one long file plays for a while, and the player is killed.
    ASSERT_TRUE(player.Start({L"seventy.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(player.Do(CMD_SEEK_FORWARD));
    EXPECT_TRUE(E2eWaitFor([&] {
        return IniValue(player, L"State", L"LastFile") == seventy &&
               std::wcstod(IniValue(player, L"State", L"LastPosition").c_str(), nullptr) >= 30.0;
    })) << "the position store wrote no state";
    player.app.Kill();

    ASSERT_TRUE(player.Start());
    EXPECT_EQ(player.Location(), "Filename: seventy.wav");
    EXPECT_EQ(player.Playlist(), std::vector<std::wstring>{seventy});
    const int resumed = ClockSeconds(player.Elapsed());
    EXPECT_GE(resumed, 30);
    EXPECT_LE(resumed, 38);

    // A short file typed into Open URL replaces the playlist: no position
    // is stored, and a kill still brings the new list back.
    const std::wstring thirty = player.Path(L"thirty.wav");
    ASSERT_TRUE(OpenThroughOpenUrlDialog(player.window, player.app.Id(), thirty));
    ASSERT_TRUE(player.WaitForEntries({thirty}));
    EXPECT_TRUE(E2eWaitFor([&] { return IniValue(player, L"State", L"LastFile") == thirty; }))
        << "replacing the playlist wrote no state";
    player.app.Kill();

    ASSERT_TRUE(player.Start());
    EXPECT_EQ(player.Location(), "Filename: thirty.wav");
    EXPECT_EQ(player.Playlist(), std::vector<std::wstring>{thirty});
    ASSERT_EQ(player.Close(), 0);
}

// No playlist left in the file, with the CurrentTrack given.
void ExpectEmptyState(Player& player, const wchar_t* currentTrack) {
    EXPECT_TRUE(SectionKeys(player, L"Playlist").empty());
    EXPECT_EQ(IniValue(player, L"State", L"TrackCount"), L"0");
    EXPECT_EQ(IniValue(player, L"State", L"CurrentTrack"), currentTrack);
    EXPECT_EQ(IniValue(player, L"State", L"LastFile"), L"");
    EXPECT_EQ(IniValue(player, L"State", L"LastPosition"), L"0");
}

TEST(PlaylistStateE2e, NoCurrentEntryAtExitWritesMinusOneAndNoFile) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, "[Playback]\r\nRememberState=1\r\n"));
    ASSERT_TRUE(player.Start());
    ASSERT_EQ(player.Close(), 0);
    ExpectEmptyState(player, L"-1");
}

TEST(PlaylistStateE2e, WithRememberStateOffNothingComesBackAndTheStateIsReset) {
    Player player;
    ASSERT_TRUE(player.Prepare({L"t1.wav"}));
    const std::string saved =
        "[Playback]\r\nRememberState=0\r\n[State]\r\nTrackCount=1\r\nCurrentTrack=0\r\n"
        "LastFile=" +
        E2eToUtf8(player.Path(L"t1.wav")) +
        "\r\nLastPosition=12.00\r\n"
        "[Playlist]\r\nTrack0=" +
        E2eToUtf8(player.Path(L"t1.wav")) + "\r\n";
    ASSERT_TRUE(player.box.WriteFile(L"Corvanta.ini", saved));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    EXPECT_TRUE(player.Playlist().empty());
    ASSERT_EQ(player.Close(), 0);
    ExpectEmptyState(player, L"0");
}

}  // namespace
