// The Internet Radio dialog in the real program: searches of each
// directory, playing a result and a favourite, keeping and removing
// favourites, and the dialog's keyboard, labels and layout.
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/radio/radio_e2e.h"
#include "tests/trackinfo/station.h"

namespace {

using Lines = std::vector<std::wstring>;

std::wstring Wide(const std::string& ascii) { return DirectoryServer::Wide(ascii); }

// The request paths a server has seen.
std::vector<std::string> Paths(LocalServer& server) {
    // The paths come back in the order Requests() gives them; the tests below use front() for the
    // first request and back() for the latest.
    std::vector<std::string> paths;
    for (const std::string& request : server.Requests()) paths.push_back(RequestPath(request));
    return paths;
}

// This is the full request target that the first source must send for "jazz". Any change to the
// parameters or their order means the directory's registered answer no longer applies.
const char kSearchTarget[] = "/json/stations/search?name=jazz&limit=50&hidebroken=true";

}  // namespace

TEST(RadioDialogE2e, EachSourceFindsItsStationsAndAFailedSearchSaysSo) {
    // The directory is held in a unique_ptr so it can be destroyed part way through, to play a
    // directory that is gone.
    auto directory = std::make_unique<DirectoryServer>();
    // The three stations are one with country and bitrate, one with bitrate 0, and one with
    // neither. The expected lines show that bitrate 0 adds no "[..k]" and missing fields leave the
    // name alone.
    directory->Answer(kSearchTarget, R"([
 {"name":"Jazz FM","url_resolved":"http://radio.example/jazzfm","country":"London","bitrate":128},
 {"name":"Smooth","url_resolved":"http://radio.example/smooth","country":"Oslo","bitrate":0},
 {"name":"Plain","url_resolved":"http://radio.example/plain"}])");
    // This answer is for source 1 and is in OPML: one outline carries bitrate and subtext, the
    // other only a name and URL.
    directory->Answer("/Search.ashx?query=jazz",
                      R"(<opml><body><outline type="audio" text="Tune Jazz" URL="http://radio.example/t1" )"
                      R"(bitrate="64" subtext="Bergen"/><outline type="audio" text="Tune Two" )"
                      R"(URL="http://radio.example/t2"/></body></opml>)");
    // For source 2, city and state are joined with a comma in the line, as "(Austin, TX)".
    directory->Answer("/api/v2/content/liveStations?countryCode=US&limit=20&q=jazz",
                      R"({"hits":[{"id":7,"name":"Heart Jazz","city":"Austin","state":"TX"}]})");
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, directory->Base()));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND dialog = OpenRadioDialog(player);
    ASSERT_NE(dialog, nullptr);
    // Page 1 is the Search page, chosen by key the way a user would.
    ASSERT_TRUE(ShowRadioPageByKey(dialog, 1));
    HWND results = GetDlgItem(dialog, IDC_RADIO_RESULTS);

    // source is the index in the source combo box; spoken is the announcement the search must end
    // with; lines are the results list exactly.
    struct SourceCase {
        int source;
        const char* spoken;
        Lines lines;
    };
    const SourceCase cases[] = {
        {0, "Found 3 stations", {L"Jazz FM (London) [128k]", L"Smooth (Oslo)", L"Plain"}},
        {1, "Found 2 stations", {L"Tune Jazz (Bergen) [64k]", L"Tune Two"}},
        {2, "Found 1 stations", {L"Heart Jazz (Austin, TX)"}},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.source);
        // The mark is a position in the spoken log; WaitSpoken and SpokenSince only look at what
        // was spoken after it.
        size_t mark = player.Mark();
        SearchFor(dialog, c.source, L"jazz");
        ASSERT_TRUE(player.WaitSpoken(mark, c.spoken));
        // "Searching" is heard before the search holds the dialog.
        const std::vector<std::string> spoken = player.SpokenSince(mark);
        ASSERT_GE(spoken.size(), 2u);
        // The last two announcements must be "Searching" and then the count.
        EXPECT_EQ(spoken[spoken.size() - 2], "Searching");
        EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_RESULTS), c.lines);
        EXPECT_EQ(DialogListSelection(dialog, IDC_RADIO_RESULTS), 0);
        // After results arrive the first is selected and the list takes the focus.
        EXPECT_EQ(FocusedWindow(dialog), results);
    }

    // The Search button searches too.
    ASSERT_TRUE(E2eSend(GetDlgItem(dialog, IDC_RADIO_SOURCE), CB_SETCURSEL, 0, 0));
    // The search text still holds "jazz" from the loop, so choosing source 0 and pressing Search
    // must repeat the first case's three results.
    size_t mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDC_RADIO_SEARCH));
    ASSERT_TRUE(player.WaitSpoken(mark, "Found 3 stations"));

    // An empty text asks for one and leaves the results.
    mark = player.Mark();
    SearchFor(dialog, 0, L"");
    ASSERT_TRUE(player.WaitSpoken(mark, "Enter a search term"));
    // An empty term searches nothing, so the three earlier lines stay.
    EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_RESULTS).size(), 3u);

    // A search the directory does not answer, then one of a directory that
    // is gone, empties the list.
    mark = player.Mark();
    // The directory was given no answer for "nothing", and that empties the list with its own
    // announcement.
    SearchFor(dialog, 0, L"nothing");
    ASSERT_TRUE(player.WaitSpoken(mark, "No stations found"));
    EXPECT_TRUE(DialogListLines(dialog, IDC_RADIO_RESULTS).empty());
    // Filling the list first makes the emptying below visible.
    SearchFor(dialog, 1, L"jazz");
    ASSERT_TRUE(player.WaitSpoken(mark, "Found 2 stations"));
    // This destroys the server, so the same search next has nowhere to connect.
    directory.reset();
    mark = player.Mark();
    SearchFor(dialog, 1, L"jazz");
    ASSERT_TRUE(player.WaitSpoken(mark, "No stations found"));
    EXPECT_TRUE(DialogListLines(dialog, IDC_RADIO_RESULTS).empty());
    // Searching never adds to the playlist.
    EXPECT_TRUE(player.Entries().empty());
    EXPECT_EQ(player.Close(), 0);
}

TEST(RadioDialogE2e, AResultPlaysTheStreamItsPlaylistNamesAndIsKeptAsThatStream) {
    LocalServer station(ServeStation);
    DirectoryServer directory;
    // The stream and the plain stream are both on the station server, so its request paths show
    // which one played.
    const std::string stream = station.Url("/radio");
    const std::string plain = station.Url(kPlainStreamPath);
    // The result's URL is a .pls on the directory, not the stream; the test checks it is resolved
    // through the playlist.
    directory.Answer(
        "/json/stations/search?name=one&limit=50&hidebroken=true",
        R"([{"name":"Radio One","url_resolved":")" + directory.NarrowUrl("/one.pls") + R"(","bitrate":128}])");
    directory.Answer("/one.pls", "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + stream + "\r\n");
    // TuneIn's link answers nothing: no stream URL can be had.
    directory.Answer("/Search.ashx?query=gone", R"(<outline type="audio" text="Gone" URL=")" +
                                                    directory.NarrowUrl("/Tune.ashx?id=gone") + R"("/>)");
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, directory.Base()));
    // The favourite is written to the database before Start, so it is there when the dialog first
    // opens.
    AddStoredFavorites(player.Path(L"Corvanta.db"), {{L"Plain Station", Wide(plain)}});
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND dialog = OpenRadioDialog(player);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ShowRadioPageByKey(dialog, 1));

    size_t mark = player.Mark();
    SearchFor(dialog, 0, L"one");
    ASSERT_TRUE(player.WaitSpoken(mark, "Found 1 stations"));
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_RADIO_RESULTS), VK_RETURN));
    // The playlist holds the stream named inside the .pls, not the .pls URL itself.
    EXPECT_TRUE(player.WaitForEntries({Wide(stream)}));
    EXPECT_EQ(player.CurrentIndex(), 0);
    EXPECT_TRUE(E2eWaitFor([&] { return !Paths(station).empty(); }));
    // The station's first request is the stream path, so playback really opened it.
    EXPECT_EQ(Paths(station).front(), "/radio");
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";

    // Kept as a favourite: the stream the playlist names, under the
    // result's name.
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDC_RADIO_ADD_TO_FAVORITES));
    ASSERT_TRUE(player.WaitSpoken(mark, "Added to favorites"));
    // Selection -1 clears the selection, so the same button must now ask for a station.
    ASSERT_TRUE(SelectLine(dialog, IDC_RADIO_RESULTS, -1));
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDC_RADIO_ADD_TO_FAVORITES));
    ASSERT_TRUE(player.WaitSpoken(mark, "Select a station first"));

    mark = player.Mark();
    SearchFor(dialog, 1, L"gone");
    ASSERT_TRUE(player.WaitSpoken(mark, "Found 1 stations"));
    mark = player.Mark();
    ASSERT_TRUE(DoubleClickSelection(dialog, IDC_RADIO_RESULTS));
    // The failed lookup speaks an error and leaves the playlist as it was.
    ASSERT_TRUE(player.WaitSpoken(mark, "Could not get stream URL"));
    EXPECT_EQ(player.Entries(), Lines{Wide(stream)});

    // Enter on a favourite plays its URL.
    ASSERT_TRUE(ShowRadioPageByKey(dialog, 0));
    // Both favourites are listed in sorted order: the one stored before start and the one just
    // added.
    ASSERT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES), (Lines{L"Plain Station", L"Radio One"}));
    ASSERT_TRUE(SelectLine(dialog, IDC_RADIO_FAVORITES, 0));
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_RADIO_FAVORITES), VK_RETURN));
    EXPECT_TRUE(player.WaitForEntries({Wide(plain)}));
    EXPECT_EQ(player.CurrentIndex(), 0);
    // The latest request to the station is the plain stream's path, so the favourite's own URL is
    // what played.
    EXPECT_TRUE(E2eWaitFor([&] { return Paths(station).back() == kPlainStreamPath; }));
    EXPECT_TRUE(IsWindowVisible(dialog));
    // So does a double click.
    ASSERT_TRUE(SelectLine(dialog, IDC_RADIO_FAVORITES, 1));
    ASSERT_TRUE(DoubleClickSelection(dialog, IDC_RADIO_FAVORITES));
    EXPECT_TRUE(player.WaitForEntries({Wide(stream)}));
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_RADIO_FAVORITES), VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_EQ(player.Close(), 0);
    // After Close the database keeps both favourites, and the one added from the search holds the
    // stream URL rather than the .pls URL.
    EXPECT_EQ(StoredFavorites(player.Path(L"Corvanta.db")),
              (std::vector<StoredFavorite>{{L"Plain Station", Wide(plain)}, {L"Radio One", Wide(stream)}}));
}

// The directory writes its texts with JSON escapes: the listener meets the
// characters, in the list, the spoken count, the stream that plays and the
// favourite kept; a favourite stored with its escapes earlier stays so.
TEST(RadioDialogE2e, EscapedNamesAndUrlsReadAsTheirCharacters) {
    LocalServer station(ServeStation);
    DirectoryServer directory;
    std::string escapedStream = station.Url("/radio");
    for (size_t at = 0; (at = escapedStream.find('/', at)) != std::string::npos; at += 2)
        escapedStream.replace(at, 1, "\\/");
    directory.Answer("/json/stations/search?name=cafe&limit=50&hidebroken=true",
                     R"([{"name":"Caf\u00e9 Jazz","url_resolved":")" + escapedStream + R"(","country":"S\u00e3o Paulo"},
 {"name":"Rock \/ Pop Hits","url":"http:\/\/radio.example\/rock"},
 {"name":"Say \"Hi\" \\ Back","url":"http://radio.example/say"},
 {"name":"\ud83c\udfb5 Tab\tLine\nFeed","url":"http://radio.example/notes"}])");
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, directory.Base()));
    // This name is stored with a literal backslash-u sequence and must be shown as stored, not
    // decoded.
    AddStoredFavorites(player.Path(L"Corvanta.db"), {{L"Old Caf\\u00e9", L"http://radio.example/old"}});
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND dialog = OpenRadioDialog(player);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES), Lines{L"Old Caf\\u00e9"});
    ASSERT_TRUE(ShowRadioPageByKey(dialog, 1));

    size_t mark = player.Mark();
    SearchFor(dialog, 0, L"cafe");
    ASSERT_TRUE(player.WaitSpoken(mark, "Found 4 stations"));
    EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_RESULTS), (Lines{L"Caf\u00e9 Jazz (S\u00e3o Paulo)", L"Rock / Pop Hits",
                                                                 L"Say \"Hi\" \\ Back", L"\U0001F3B5 Tab Line Feed"}));
    ASSERT_TRUE(SelectLine(dialog, IDC_RADIO_RESULTS, 0));
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_RADIO_RESULTS), VK_RETURN));
    // The entry is the stream URL with its slashes unescaped.
    EXPECT_TRUE(player.WaitForEntries({Wide(station.Url("/radio"))}));
    EXPECT_TRUE(E2eWaitFor([&] { return !Paths(station).empty(); }));
    EXPECT_EQ(Paths(station).front(), "/radio");
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDC_RADIO_ADD_TO_FAVORITES));
    ASSERT_TRUE(player.WaitSpoken(mark, "Added to favorites"));
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_RADIO_RESULTS), VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_EQ(player.Close(), 0);
    // The new favourite is named without the country and holds the unescaped URL; the old one
    // keeps its literal escape.
    EXPECT_EQ(StoredFavorites(player.Path(L"Corvanta.db")),
              (std::vector<StoredFavorite>{{L"Old Caf\\u00e9", L"http://radio.example/old"},
                                           {L"Caf\u00e9 Jazz", Wide(station.Url("/radio"))}}));
}

TEST(RadioDialogE2e, RemovedFavoritesStayGoneAndTheRestComeBackSortedWithoutRegardToCase) {
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, L"http://127.0.0.1:9", {L"t1.wav"}));
    // The names are stored unsorted and in mixed case, so only a case-blind sort gives the order
    // checked below.
    AddStoredFavorites(player.Path(L"Corvanta.db"), {{L"delta", L"http://radio.example/d"},
                                                     {L"Alpha", L"http://radio.example/a"},
                                                     {L"echo", L"http://radio.example/e"},
                                                     {L"Charlie", L"http://radio.example/c"},
                                                     {L"bravo", L"http://radio.example/b"}});
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND dialog = OpenRadioDialog(player);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, IDC_RADIO_FAVORITES);
    EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES), (Lines{L"Alpha", L"bravo", L"Charlie", L"delta", L"echo"}));
    EXPECT_EQ(DialogListSelection(dialog, IDC_RADIO_FAVORITES), 0);
    // With favourites present, the first line is selected and the list has the focus.
    EXPECT_EQ(FocusedWindow(dialog), list);

    // The last of five: the new last line is selected.
    ASSERT_TRUE(SelectLine(dialog, IDC_RADIO_FAVORITES, 4));
    size_t mark = player.Mark();
    ASSERT_TRUE(PostKey(list, VK_DELETE));
    ASSERT_TRUE(player.WaitSpoken(mark, "Station removed"));
    EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES), (Lines{L"Alpha", L"bravo", L"Charlie", L"delta"}));
    EXPECT_EQ(DialogListSelection(dialog, IDC_RADIO_FAVORITES), 3);
    // One in the middle: the line that took its place is selected.
    mark = player.Mark();
    ASSERT_TRUE(SelectLine(dialog, IDC_RADIO_FAVORITES, 1));
    ASSERT_TRUE(PostKey(list, VK_DELETE));
    ASSERT_TRUE(player.WaitSpoken(mark, "Station removed"));
    EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES), (Lines{L"Alpha", L"Charlie", L"delta"}));
    EXPECT_EQ(DialogListSelection(dialog, IDC_RADIO_FAVORITES), 1);
    ASSERT_TRUE(PostKey(list, VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_EQ(player.Close(), 0);

    // After a restart they come back in the same order; removing them all
    // leaves a list on which Enter and Delete do nothing.
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    dialog = OpenRadioDialog(player);
    ASSERT_NE(dialog, nullptr);
    list = GetDlgItem(dialog, IDC_RADIO_FAVORITES);
    // After the restart the list is read back from the database: the two removed names are gone
    // and the sorted order is the same.
    ASSERT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES), (Lines{L"Alpha", L"Charlie", L"delta"}));
    // No line is selected by hand: each Delete removes the line left selected by the last removal,
    // and left counts the lines still there.
    for (int left = 3; left > 0; --left) {
        mark = player.Mark();
        ASSERT_TRUE(PostKey(list, VK_DELETE));
        ASSERT_TRUE(player.WaitSpoken(mark, "Station removed"));
        EXPECT_EQ(DialogListLines(dialog, IDC_RADIO_FAVORITES).size(), static_cast<size_t>(left - 1));
    }
    // An empty list has no selection.
    EXPECT_EQ(DialogListSelection(dialog, IDC_RADIO_FAVORITES), LB_ERR);
    mark = player.Mark();
    ASSERT_TRUE(PostKey(list, VK_RETURN));
    ASSERT_TRUE(PostKey(list, VK_DELETE));
    // Twice: what the keys spoke is handled before the second answer.
    ASSERT_TRUE(player.WaitForQueue());
    ASSERT_TRUE(player.WaitForQueue());
    EXPECT_TRUE(player.SpokenSince(mark).empty());
    // Enter and Delete on the empty list spoke nothing and left the playlist as the single local
    // file.
    EXPECT_EQ(player.Entries(), Lines{player.Path(L"t1.wav")});
    EXPECT_TRUE(IsWindowVisible(dialog));
    ASSERT_TRUE(PostKey(list, VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_EQ(player.Close(), 0);
    EXPECT_TRUE(StoredFavorites(player.Path(L"Corvanta.db")).empty());
}

namespace {

// Every control of each page; the tab control and Close are on both.
const std::vector<int> kFavoritesControls = {IDC_RADIO_FAVORITES_LABEL, IDC_RADIO_FAVORITES, IDC_RADIO_FAVORITES_HINT,
                                             IDC_RADIO_ADD, IDC_RADIO_IMPORT};
// CheckPage requires each of these to be shown only on the Search page.
const std::vector<int> kSearchControls = {IDC_RADIO_SOURCE_LABEL, IDC_RADIO_SOURCE,       IDC_RADIO_SEARCH_TEXT_LABEL,
                                          IDC_RADIO_SEARCH_TEXT,  IDC_RADIO_SEARCH,       IDC_RADIO_RESULTS_LABEL,
                                          IDC_RADIO_RESULTS,      IDC_RADIO_RESULTS_HINT, IDC_RADIO_ADD_TO_FAVORITES};

std::vector<HWND> ShownControls(HWND dialog) {
    std::vector<HWND> shown;
    // This walks the dialog's direct children in z order and keeps those that are visible.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) shown.push_back(child);
    return shown;
}

// What a page shows, and what a screen reader and the keyboard find there.
void CheckPage(HWND dialog, int page) {
    SCOPED_TRACE(page == 0 ? "Favorites page" : "Search page");
    // Each page's controls are shown only on that page, while the tab control and Close show on
    // both.
    for (int id : kFavoritesControls) EXPECT_EQ(Shown(dialog, id), page == 0) << id;
    for (int id : kSearchControls) EXPECT_EQ(Shown(dialog, id), page == 1) << id;
    EXPECT_TRUE(Shown(dialog, IDC_RADIO_TABS));
    EXPECT_TRUE(Shown(dialog, IDCANCEL));

    std::set<wchar_t> mnemonics;
    for (HWND control : ShownControls(dialog)) {
        const std::wstring text = E2eWindowText(control);
        const wchar_t letter = E2eMnemonic(text);
        if (letter != 0) {
            // insert returns false for a letter already in the set, so two controls with the same
            // Alt letter fail here.
            EXPECT_TRUE(mnemonics.insert(letter).second) << "Alt+" << char(letter) << " twice";
        }
        if (IsClass(control, L"Edit") || IsClass(control, L"ListBox") || IsClass(control, L"ComboBox")) {
            // The Alt letter of a static label moves the focus to the next control after it, so a
            // field's label must come right before it in z order and carry a letter.
            HWND label = GetWindow(control, GW_HWNDPREV);
            EXPECT_TRUE(IsClass(label, L"Static") && IsWindowVisible(label) && E2eMnemonic(E2eWindowText(label)) != 0)
                << "control " << GetDlgCtrlID(control) << " has no shown label right before it";
            // Alt with the label's key, pressed wherever the focus is, goes
            // to the field.
            HWND focused = FocusedWindow(dialog);
            // If the field already has the focus the key is posted to Close instead, so the key
            // starts from another control.
            if (focused == control) focused = GetDlgItem(dialog, IDCANCEL);
            // In the WM_SYSCHAR lParam, 1 is the repeat count and bit 29 marks Alt as held; the
            // character is the lower-case letter, as typed with Alt.
            ASSERT_TRUE(E2ePost(focused, WM_SYSCHAR, std::towlower(E2eMnemonic(E2eWindowText(label))), 1 | (1 << 29)));
            EXPECT_TRUE(E2eWaitFor([&] { return FocusedWindow(dialog) == control; }))
                << "Alt+" << char(E2eMnemonic(E2eWindowText(label))) << " misses control " << GetDlgCtrlID(control);
        }
    }
}

// Every shown static stands clear of every other shown control but the tab
// control, which holds them all.
void CheckLabelsClear(HWND dialog) {
    // Rectangles are in screen coordinates, so controls of every depth compare alike; each static
    // is checked against every other shown control.
    const std::vector<HWND> shown = ShownControls(dialog);
    for (HWND label : shown) {
        if (!IsClass(label, L"Static")) continue;
        RECT a;
        GetWindowRect(label, &a);
        for (HWND other : shown) {
            if (other == label || GetDlgCtrlID(other) == IDC_RADIO_TABS) continue;
            RECT b, overlap;
            GetWindowRect(other, &b);
            // IntersectRect reports no overlap for rectangles that only share an edge, so touching
            // controls pass.
            EXPECT_FALSE(IntersectRect(&overlap, &a, &b))
                << "label " << GetDlgCtrlID(label) << " overlaps control " << GetDlgCtrlID(other);
        }
    }
}

SIZE WindowSize(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    // The size includes the frame, matching the size Resize passes to SetWindowPos.
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The user's resize: the new size goes through the window's size limits.
void Resize(HWND dialog, LONG width, LONG height) {
    // The position and z order are kept; only the size is asked for.
    ASSERT_TRUE(SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
}

}  // namespace

TEST(RadioDialogE2e, TheKeyboardReachesBothPagesWhoseControlsAreLabelledAtAnySize) {
    Player player;
    // No search happens in this test, so the directory base is never contacted.
    ASSERT_TRUE(PrepareRadioPlayer(player, L"http://127.0.0.1:9"));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND dialog = OpenRadioDialog(player);
    ASSERT_NE(dialog, nullptr);
    HWND tabs = GetDlgItem(dialog, IDC_RADIO_TABS);
    // Below every page control, so it never paints over them.
    EXPECT_EQ(GetWindow(GetWindow(dialog, GW_CHILD), GW_HWNDLAST), tabs) << "the tab control is not last in z order";
    // No favourites: an empty list with nothing selected has the focus.
    EXPECT_TRUE(DialogListLines(dialog, IDC_RADIO_FAVORITES).empty());
    EXPECT_EQ(DialogListSelection(dialog, IDC_RADIO_FAVORITES), LB_ERR);
    EXPECT_EQ(FocusedWindow(dialog), GetDlgItem(dialog, IDC_RADIO_FAVORITES));
    CheckPage(dialog, 0);
    CheckTextsFit(dialog);

    // Tab goes round the page's controls to the tab control; Right there
    // shows the Search page and Left the Favorites page again.
    std::vector<int> visited;
    // Eight presses at most, so a tab order that never reaches the tab control fails instead of
    // looping. Each press waits for the focus to move.
    for (int i = 0; i < 8 && FocusedWindow(dialog) != tabs; ++i) {
        HWND before = FocusedWindow(dialog);
        ASSERT_TRUE(PostKey(before, VK_TAB));
        ASSERT_TRUE(E2eWaitFor([&] { return FocusedWindow(dialog) != before; }));
        visited.push_back(GetDlgCtrlID(FocusedWindow(dialog)));
    }
    // The list that held the focus at the start is not recorded, so the round is Add, Import,
    // Close, then the tab control.
    EXPECT_EQ(visited, (std::vector<int>{IDC_RADIO_ADD, IDC_RADIO_IMPORT, IDCANCEL, IDC_RADIO_TABS}));
    ASSERT_TRUE(PostKey(tabs, VK_RIGHT));
    // The Search page counts as shown once its results list is visible.
    ASSERT_TRUE(E2eWaitFor([&] { return Shown(dialog, IDC_RADIO_RESULTS); }));
    // On the Search page Tab moves from the tab control into the page.
    ASSERT_TRUE(PostKey(tabs, VK_TAB));
    // Tab from the tab control lands on the source combo box, the first control of the Search
    // page.
    EXPECT_TRUE(E2eWaitFor([&] { return FocusedWindow(dialog) == GetDlgItem(dialog, IDC_RADIO_SOURCE); }));
    CheckPage(dialog, 1);
    ASSERT_TRUE(ShowRadioPageByKey(dialog, 0));
    CheckPage(dialog, 0);

    // Grown and shrunk, each page's labels and hints stand clear.
    const SIZE start = WindowSize(dialog);
    for (double scale : {1.5, 0.8}) {
        SCOPED_TRACE(scale);
        // A start width of 500 becomes 750 and then 400. The width must come out exactly scaled,
        // so neither size was clamped.
        Resize(dialog, static_cast<LONG>(start.cx * scale), static_cast<LONG>(start.cy * scale));
        EXPECT_EQ(WindowSize(dialog).cx, static_cast<LONG>(start.cx * scale));
        CheckPage(dialog, 0);
        CheckLabelsClear(dialog);
        ASSERT_TRUE(ShowRadioPageByKey(dialog, 1));
        CheckPage(dialog, 1);
        CheckLabelsClear(dialog);
        ASSERT_TRUE(ShowRadioPageByKey(dialog, 0));
    }
    // Below 300 by 200 pixels is refused.
    Resize(dialog, 120, 80);
    // The 120 by 80 request is raised to the 300 by 200 minimum.
    EXPECT_EQ(WindowSize(dialog).cx, 300);
    EXPECT_EQ(WindowSize(dialog).cy, 200);

    // Escape closes from either list and from the search field.
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_RADIO_FAVORITES), VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    for (int control : {IDC_RADIO_RESULTS, IDC_RADIO_SEARCH_TEXT}) {
        SCOPED_TRACE(control);
        // The dialog is reopened for each control because Escape closed it.
        dialog = OpenRadioDialog(player);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ShowRadioPageByKey(dialog, 1));
        ASSERT_TRUE(PostKey(GetDlgItem(dialog, control), VK_ESCAPE));
        ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    }
    EXPECT_EQ(player.Close(), 0);
}
