// The YouTube dialog in the test build of the real program, with the yt-dlp
// stand-in beside it, a station on 127.0.0.1 for the streams and the HTTPS
// server of the test run standing in for the Data API.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/support/tls_server.h"
#include "tests/trackinfo/station.h"
#include "tests/youtube/ytdlp_standin_copy.h"

namespace {

const char kYtDlpBesideTheProgram[] = "[YouTube]\r\nYtdlpPath=yt-dlp.exe\r\n";

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

HWND FocusOf(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool WaitForFocus(HWND dialog, HWND control) {
    return E2eWaitFor([&] { return FocusOf(dialog) == control; });
}

// Types text into the box and presses Enter there.
void Submit(HWND dialog, const std::wstring& text) {
    HWND edit = GetDlgItem(dialog, IDC_YOUTUBE_QUERY);
    ASSERT_TRUE(E2eSend(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
    ASSERT_TRUE(PostKey(edit, VK_RETURN));
}

// Chooses a line and presses Enter on it.
void PlayLine(HWND dialog, int line) {
    HWND list = GetDlgItem(dialog, IDC_YOUTUBE_RESULTS);
    ASSERT_TRUE(E2ePost(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0));
    ASSERT_TRUE(E2eWaitFor([&] {
        LRESULT selected = -1;
        return E2eSend(list, LB_GETCURSEL, 0, 0, &selected) && selected == line;
    }));
    ASSERT_TRUE(PostKey(list, VK_RETURN));
}

std::vector<std::wstring> Lines(HWND dialog) { return ListLines(GetDlgItem(dialog, IDC_YOUTUBE_RESULTS)); }
bool LoadMoreEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDC_YOUTUBE_LOAD_MORE)) != FALSE; }

constexpr int kStatePart = 2;  // of the status bar

// The dialog's client area and its controls, in client coordinates.
struct Layout {
    RECT client, queryLabel, edit, resultsLabel, list, loadMore, close;
};

RECT ClientRectOf(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

Layout LayoutOf(HWND dialog) {
    Layout l{};
    GetClientRect(dialog, &l.client);
    HWND edit = GetDlgItem(dialog, IDC_YOUTUBE_QUERY), list = GetDlgItem(dialog, IDC_YOUTUBE_RESULTS);
    l.edit = ClientRectOf(dialog, edit);
    l.queryLabel = ClientRectOf(dialog, GetWindow(edit, GW_HWNDPREV));
    l.list = ClientRectOf(dialog, list);
    l.resultsLabel = ClientRectOf(dialog, GetWindow(list, GW_HWNDPREV));
    l.loadMore = ClientRectOf(dialog, GetDlgItem(dialog, IDC_YOUTUBE_LOAD_MORE));
    l.close = ClientRectOf(dialog, GetDlgItem(dialog, IDCANCEL));
    return l;
}

HWND OpenYouTube(Player& player) {
    if (!E2ePostCommand(player.window, CMD_YOUTUBE)) return nullptr;
    return WaitForDialog(player.app.Id(), L"YouTube");
}

TEST(YouTubeE2e, WithoutYtDlpCtrlYOnlyWarns) {
    // No path, or a batch file beside the program: neither counts.
    for (const char* ini : {"", "[YouTube]\r\nYtdlpPath=yt-dlp.bat\r\n"}) {
        Player player;
        ASSERT_TRUE(player.Prepare({}, ini, PlayerBuild::TestBuild));
        ASSERT_TRUE(player.box.WriteFile(L"yt-dlp.bat", "@echo off\r\necho ran> \"%~dp0marker.txt\"\r\n"));
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.WaitUntilRunning());
        ASSERT_TRUE(E2ePostCommand(player.window, CMD_YOUTUBE));
        E2eMessageBox box;
        ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"yt-dlp")) << ini;
        EXPECT_EQ(box.caption, L"YouTube");
        EXPECT_EQ(box.text, L"yt-dlp is not configured. Please set the yt-dlp path in Options > YouTube tab.");
        ASSERT_TRUE(E2ePressButton(box.window, IDOK));
        ASSERT_TRUE(E2eWaitForWindowGone(box.window));
        EXPECT_TRUE(E2eTopLevelWindows(player.app.Id(), L"#32770").empty()) << "no dialog opened";
        EXPECT_FALSE(player.box.Exists(L"marker.txt"));
        EXPECT_EQ(player.Close(), 0);
    }
}

class YouTubeDialogE2e : public testing::Test {
  protected:
    // The program with t1.wav as its playlist, yt-dlp.exe beside it and a
    // decoy yt-dlp.exe in its current folder.
    void StartPlayer(const std::string& ini, const E2eVariables& variables = {}) {
        ASSERT_TRUE(player_.Prepare({L"t1.wav"}, ini, PlayerBuild::TestBuild));
        ASSERT_TRUE(standin_.Install(player_.box.Dir()));
        ASSERT_TRUE(player_.box.MakeFolder(L"current"));
        ASSERT_TRUE(decoy_.Install(player_.Path(L"current")));
        // Whatever yt-dlp is asked to play, it names the station after a warning.
        ASSERT_TRUE(standin_.Answer(nullptr, "WARNING: [youtube] falling back\n" + station_.Url("/radio") + "\n"));
        player_.variables = variables;
        ASSERT_TRUE(player_.StartWith({player_.Path(L"t1.wav")}, player_.Path(L"current")));
        ASSERT_TRUE(player_.WaitUntilRunning());
        entries_ = player_.Entries();
        ASSERT_EQ(entries_.size(), 1u);
    }
    // "Playing", the station asked for its stream, and the playlist as it was.
    void ExpectPlayedBesideThePlaylist(size_t mark) {
        EXPECT_TRUE(player_.WaitSpoken(mark, "Playing"));
        EXPECT_TRUE(E2eWaitFor([&] { return station_.Requests().size() > stationRequests_; }));
        stationRequests_ = station_.Requests().size();
        EXPECT_EQ(player_.Entries(), entries_);
        EXPECT_EQ(player_.CurrentIndex(), 0);
    }

    LocalServer station_{ServeStation};
    size_t stationRequests_ = 0;
    Player player_;
    YtDlpStandinCopy standin_, decoy_;
    std::vector<std::wstring> entries_;
};

TEST_F(YouTubeDialogE2e, SearchesPlaysAndListsThroughYtDlp) {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(kYtDlpBesideTheProgram));
    ASSERT_TRUE(
        standin_.Answer(L"ytsearch25:lofi \"beats\"", "WARNING: [youtube] a warning first\n" +
                                                          YtDlpResultLine("vid1", "One \\u00e9", "Chan", "3:25") +
                                                          YtDlpResultLine("vid2", "Two", "", "1:02:03")));
    ASSERT_TRUE(
        standin_.Answer(L"https://www.youtube.com/playlist?list=PL1", YtDlpResultLine("pv1", "Listed", "C", "0:10")));

    HWND dialog = OpenYouTube(player_);
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, IDC_YOUTUBE_QUERY);
    HWND list = GetDlgItem(dialog, IDC_YOUTUBE_RESULTS);
    EXPECT_EQ(E2eWindowText(GetWindow(edit, GW_HWNDPREV)), L"&Search or paste URL:");
    EXPECT_EQ(E2eWindowText(GetWindow(list, GW_HWNDPREV)), L"&Results:");
    EXPECT_TRUE(WaitForFocus(dialog, edit));

    // An empty box: Enter does nothing.
    size_t mark = player_.Mark();
    ASSERT_TRUE(PostKey(edit, VK_RETURN));
    ASSERT_TRUE(player_.WaitForQueue());
    EXPECT_TRUE(player_.SpokenSince(mark).empty());

    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, L"lofi \"beats\""));
    ASSERT_TRUE(player_.WaitSpoken(mark, "2 results"));
    EXPECT_EQ(Lines(dialog), (std::vector<std::wstring>{L"One \u00e9 - Chan [3:25]", L"Two [1:02:03]"}));
    EXPECT_FALSE(LoadMoreEnabled(dialog));
    // The relative path ran the stand-in beside the program, not the one in
    // the current folder, with the text as one argument.
    ASSERT_EQ(standin_.Runs().size(), 1u);
    EXPECT_EQ(standin_.Runs()[0],
              (std::vector<std::string>{"--flat-playlist", "--dump-json", "ytsearch25:lofi \"beats\""}));
    EXPECT_TRUE(decoy_.Runs().empty());

    // Enter on a line plays the URL yt-dlp printed after its warning.
    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(PlayLine(dialog, 1));
    ExpectPlayedBesideThePlaylist(mark);
    EXPECT_EQ(standin_.Runs().back(),
              (std::vector<std::string>{"-f", "bestaudio", "--get-url", "https://www.youtube.com/watch?v=vid2"}));

    // Keys of the main window (Space pauses) do not act while the dialog
    // is in front, in the dialog or sent to the main window.
    HWND bar = player_.StatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Playing"));
    ASSERT_TRUE(PostKey(list, VK_SPACE));
    ASSERT_TRUE(PostKey(player_.window, VK_SPACE));
    ASSERT_TRUE(player_.WaitForQueue());
    EXPECT_EQ(E2eStatusBarText(bar, kStatePart), L"Playing");

    // Resized, the box and the list keep their margins, the buttons stay at
    // the bottom and Close at the right, and each label above its control.
    const Layout before = LayoutOf(dialog);
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(dialog, &frame));
    ASSERT_TRUE(SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 90,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(E2eWaitFor([&] { return LayoutOf(dialog).client.right == before.client.right + 120; }));
    const Layout after = LayoutOf(dialog);
    EXPECT_EQ(after.client.bottom, before.client.bottom + 90);
    EXPECT_EQ(after.edit.left, before.edit.left);
    EXPECT_EQ(after.client.right - after.edit.right, before.client.right - before.edit.right);
    EXPECT_EQ(after.client.right - after.list.right, before.client.right - before.list.right);
    EXPECT_EQ(after.list.top, before.list.top);
    EXPECT_GT(after.list.bottom, before.list.bottom + 60);
    EXPECT_LE(after.list.bottom, after.loadMore.top);
    EXPECT_EQ(after.client.bottom - after.loadMore.top, before.client.bottom - before.loadMore.top);
    EXPECT_EQ(after.loadMore.left, before.loadMore.left);
    EXPECT_EQ(after.client.right - after.close.right, before.client.right - before.close.right);
    EXPECT_EQ(after.client.bottom - after.close.bottom, before.client.bottom - before.close.bottom);
    EXPECT_EQ(after.queryLabel.left, after.edit.left);
    EXPECT_LE(after.queryLabel.bottom, after.edit.top);
    EXPECT_EQ(after.resultsLabel.left, after.list.left);
    EXPECT_LE(after.resultsLabel.bottom, after.list.top);
    EXPECT_GT(after.resultsLabel.top, after.edit.bottom);

    // Alt+S and Alt+R move to the box and the list.
    ASSERT_TRUE(PostKey(list, 'S', true));
    EXPECT_TRUE(WaitForFocus(dialog, edit));
    ASSERT_TRUE(PostKey(edit, 'R', true));
    EXPECT_TRUE(WaitForFocus(dialog, list));

    // A second Ctrl+Y keeps what the dialog holds.
    ASSERT_TRUE(E2eSend(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"kept text")));
    ASSERT_TRUE(E2ePostCommand(player_.window, CMD_YOUTUBE));
    ASSERT_TRUE(player_.WaitForQueue());
    EXPECT_EQ(WaitForDialog(player_.app.Id(), L"YouTube"), dialog);
    EXPECT_EQ(E2eWindowText(edit), L"kept text");
    EXPECT_EQ(Lines(dialog).size(), 2u);

    // A pasted video plays at once, and the earlier lines go.
    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, L"https://youtu.be/vid9?si=x"));
    ExpectPlayedBesideThePlaylist(mark);
    EXPECT_EQ(standin_.Runs().back().back(), "https://www.youtube.com/watch?v=vid9");
    EXPECT_TRUE(Lines(dialog).empty());

    // A pasted playlist is listed, even from a video link.
    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, L"https://www.youtube.com/watch?v=vid1&list=PL1"));
    ASSERT_TRUE(player_.WaitSpoken(mark, "Playlist loaded"));
    EXPECT_EQ(Lines(dialog), std::vector<std::wstring>{L"Listed - C [0:10]"});
    EXPECT_FALSE(LoadMoreEnabled(dialog));
    // A playlist that lists nothing says so.
    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, L"https://www.youtube.com/playlist?list=PLnothing"));
    ASSERT_TRUE(player_.WaitSpoken(mark, "No results or search failed"));
    EXPECT_TRUE(Lines(dialog).empty());

    // A channel link is searched as text; finding nothing empties the list.
    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, L"https://www.youtube.com/@SomeChannel"));
    ASSERT_TRUE(player_.WaitSpoken(mark, "No results or search failed"));
    EXPECT_EQ(standin_.Runs().back().back(), "ytsearch25:https://www.youtube.com/@SomeChannel");
    EXPECT_TRUE(Lines(dialog).empty());

    // A longer text is cut to its first 511 characters.
    mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, std::wstring(511, L'a') + L"bcd"));
    ASSERT_TRUE(player_.WaitSpoken(mark, "No results or search failed"));
    EXPECT_EQ(standin_.Runs().back().back(), "ytsearch25:" + std::string(511, 'a'));

    // Escape closes it.
    ASSERT_TRUE(PostKey(edit, VK_ESCAPE));
    EXPECT_TRUE(E2eWaitForWindowGone(dialog));
    // Without the dialog, Space pauses again.
    ASSERT_TRUE(PostKey(player_.window, VK_SPACE));
    EXPECT_TRUE(E2eWaitForStatusBarText(bar, kStatePart, L"Paused"));
    EXPECT_TRUE(decoy_.Runs().empty());
    for (const auto& run : standin_.Runs())
        for (const std::string& line : run) EXPECT_NE(line, "SPLIT-MISMATCH");
    EXPECT_EQ(player_.Close(), 0);
}

// One page of 25 Data API items from first on.
std::string ApiPage(int first, const std::string& nextToken) {
    std::string items;
    for (int i = first; i < first + 25; ++i) {
        const std::string n = std::to_string(i);
        if (!items.empty()) items += ",";
        items += "{\"id\": {\"kind\": \"youtube#video\", \"videoId\": \"api" + n +
                 "\"}, \"snippet\": {\"title\": \"Song " + n + " &amp; more\", \"channelTitle\": \"Band " + n + "\"}}";
    }
    return "{\"kind\": \"youtube#searchListResponse\", " +
           (nextToken.empty() ? std::string() : "\"nextPageToken\": \"" + nextToken + "\", ") + "\"items\": [" + items +
           "]}";
}

TEST_F(YouTubeDialogE2e, WithAKeyTheDataApiPagesAndTheKeyGoesNowhereElse) {
    if (TlsServerPort() == 0) GTEST_SKIP() << "the TLS test server of the CTest fixture is not running";
    const std::string key = "AIzaE2eKey_0123456789-abcdefghijklmnop";
    const std::string first = "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=night%20drive&key=" + key;
    ASSERT_TRUE(TlsServerSetRoutes({{first, 200, ApiPage(1, "PAGE2"), ""},
                                    {first + "&pageToken=PAGE2", 200, ApiPage(26, "PAGE3"), ""},
                                    {first + "&pageToken=PAGE3", 200, ApiPage(51, ""), ""}}));
    ASSERT_NO_FATAL_FAILURE(StartPlayer(std::string(kYtDlpBesideTheProgram) + "ApiKey=" + key + "\r\n",
                                        {{L"CORVANTA_TEST_BASES", L"youtube-api=" + Wide(TlsServerUrl(""))},
                                         {L"CORVANTA_TEST_CERT", TlsServerCertificatePath()}}));
    HWND dialog = OpenYouTube(player_);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(LoadMoreEnabled(dialog)) << "as the template has it until the first fill";

    size_t mark = player_.Mark();
    ASSERT_NO_FATAL_FAILURE(Submit(dialog, L"night drive"));
    ASSERT_TRUE(player_.WaitSpoken(mark, "25 results"));
    std::vector<std::wstring> lines = Lines(dialog);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], L"Song 1 & more - Band 1");
    EXPECT_TRUE(LoadMoreEnabled(dialog));

    // Alt+L loads the next page, until the last one disables the button.
    HWND edit = GetDlgItem(dialog, IDC_YOUTUBE_QUERY);
    for (size_t pages = 2; pages <= 3; ++pages) {
        mark = player_.Mark();
        ASSERT_TRUE(PostKey(edit, 'L', true));
        ASSERT_TRUE(player_.WaitSpoken(mark, "25 more loaded"));
        EXPECT_EQ(Lines(dialog).size(), 25 * pages);
    }
    lines = Lines(dialog);
    EXPECT_EQ(lines[25], L"Song 26 & more - Band 26");
    EXPECT_EQ(lines[74], L"Song 75 & more - Band 75");
    EXPECT_FALSE(LoadMoreEnabled(dialog));
    mark = player_.Mark();
    ASSERT_TRUE(PostKey(edit, 'L', true));
    ASSERT_TRUE(player_.WaitForQueue());
    EXPECT_TRUE(player_.SpokenSince(mark).empty());

    // A double click on a line plays it.
    mark = player_.Mark();
    HWND list = GetDlgItem(dialog, IDC_YOUTUBE_RESULTS);
    ASSERT_TRUE(E2eSend(list, LB_SETCURSEL, 60, 0));
    ASSERT_TRUE(
        E2ePost(dialog, WM_COMMAND, MAKEWPARAM(IDC_YOUTUBE_RESULTS, LBN_DBLCLK), reinterpret_cast<LPARAM>(list)));
    ExpectPlayedBesideThePlaylist(mark);
    EXPECT_EQ(standin_.Runs().back().back(), "https://www.youtube.com/watch?v=api61");
    EXPECT_TRUE(standin_.Runs().size() == 1u) << "the searches went to the API";

    // The key reached the API server, over TLS, and nothing else.
    size_t withKey = 0;
    for (const std::string& request : TlsServerRequests())
        if (request.find("&key=" + key) != std::string::npos) ++withKey;
    EXPECT_EQ(withKey, 3u);
    const std::wstring wideKey = Wide(key);
    for (const std::string& text : player_.box.SpeechLog()) EXPECT_EQ(text.find(key), std::string::npos) << text;
    EXPECT_EQ(standin_.LogText().find(key), std::string::npos);
    for (HWND window : {player_.window, dialog, edit})
        EXPECT_EQ(E2eWindowText(window).find(wideKey), std::wstring::npos);
    for (HWND child : E2eChildWindows(dialog)) EXPECT_EQ(E2eWindowText(child).find(wideKey), std::wstring::npos);
    for (const std::wstring& line : Lines(dialog)) EXPECT_EQ(line.find(wideKey), std::wstring::npos);

    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    EXPECT_TRUE(E2eWaitForWindowGone(dialog));
    EXPECT_EQ(player_.Close(), 0);
    // The settings file keeps it only protected.
    const std::optional<std::string> ini = E2eReadFile(player_.Ini());
    ASSERT_TRUE(ini.has_value());
    const std::wstring text(reinterpret_cast<const wchar_t*>(ini->data()), ini->size() / 2);
    EXPECT_EQ(text.find(wideKey), std::wstring::npos);
    EXPECT_NE(text.find(L"ApiKey=protected:"), std::wstring::npos);
}

}  // namespace
