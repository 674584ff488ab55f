// Favourites added by hand through the Add Radio Station dialog and
// imported from PLS and M3U files, in the real program; what was stored is
// read from Corvanta.db after it ends.
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/radio/radio_e2e.h"
#include "tests/trackinfo/station.h"

namespace {

using Lines = std::vector<std::wstring>;
using Favorites = std::vector<StoredFavorite>;

// The Add button, posted: it returns only when the dialog it opens ends.
HWND OpenAddStation(Player& player, HWND radio) {
    // Because the press is posted, this returns at once and the dialog is then found by its title
    // for the running program; a failed press gives nullptr, which every caller asserts against.
    if (!E2ePressButton(radio, IDC_RADIO_ADD)) return nullptr;
    return WaitForDialog(player.app.Id(), L"Add Radio Station");
}

std::wstring FieldText(HWND dialog, int id) { return E2eWindowText(GetDlgItem(dialog, id)); }

// A false return from E2eSend fails the test here; ASSERT_TRUE is allowed in this helper because
// it returns void.
void SetField(HWND dialog, int id, const std::wstring& text) {
    ASSERT_TRUE(E2eSend(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

// The box the OK button brings up: its text, with the caption checked;
// pressing its OK leaves the dialog open with the focus on field.
void ExpectRefusal(Player& player, HWND dialog, const std::wstring& text, int field) {
    // The wait matches the box by its text and fills in its window and caption, so a box with any
    // other message leaves the wait to fail.
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, text));
    EXPECT_EQ(box.caption, L"Add Station");
    ASSERT_TRUE(E2ePressButtonByText(box.window, L"OK"));
    // The box must be gone before the focus is checked, since while it shows the focus sits in the
    // box.
    ASSERT_TRUE(E2eWaitForWindowGone(box.window));
    // Focus is polled because it moves back to the field only after the box has closed.
    EXPECT_TRUE(E2eWaitFor([&] { return FocusedWindow(dialog) == GetDlgItem(dialog, field); }));
    EXPECT_TRUE(IsWindowVisible(dialog));
}

}  // namespace

// The playlist holds only the local station's URL, so once index 0 plays, that URL is the one the
// dialog should offer.
TEST(AddStationE2e, ThePlayingUrlIsOfferedAndTheTypedStationsAreStoredWhole) {
    LocalServer station(ServeStation);
    const std::wstring stream = DirectoryServer::Wide(station.Url("/radio"));
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, L"http://127.0.0.1:9", {L"t1.wav"}));
    ASSERT_TRUE(player.box.WriteFile(L"radio.m3u", "#EXTM3U\r\n" + E2eToUtf8(stream) + "\r\n"));
    ASSERT_TRUE(player.Start({L"radio.m3u"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    ASSERT_TRUE(E2eWaitFor([&] { return player.CurrentIndex() == 0; }));

    // While a URL plays, it is filled in and the name has the focus; Enter
    // stores the station.
    HWND radio = OpenRadioDialog(player);
    ASSERT_NE(radio, nullptr);
    HWND dialog = OpenAddStation(player, radio);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FieldText(dialog, IDC_STATION_URL), stream);
    EXPECT_EQ(FieldText(dialog, IDC_STATION_NAME), L"");
    // Focus is polled, since the dialog may move it to the name only after it has opened.
    EXPECT_TRUE(E2eWaitFor([&] { return FocusedWindow(dialog) == GetDlgItem(dialog, IDC_STATION_NAME); }));
    // A screen reader names each field by the label right before it.
    EXPECT_EQ(E2eWindowText(GetWindow(GetDlgItem(dialog, IDC_STATION_NAME), GW_HWNDPREV)), L"Station &name:");
    EXPECT_EQ(E2eWindowText(GetWindow(GetDlgItem(dialog, IDC_STATION_URL), GW_HWNDPREV)), L"Stream &URL:");
    CheckTextsFit(dialog);
    SetField(dialog, IDC_STATION_NAME, L"Radio One");
    // The mark is taken before the key, so WaitSpoken matches only speech that follows it.
    size_t mark = player.Mark();
    // Enter in the name field ends the dialog the way OK does.
    ASSERT_TRUE(PostKey(GetDlgItem(dialog, IDC_STATION_NAME), VK_RETURN));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_TRUE(player.WaitSpoken(mark, "Station added"));
    EXPECT_EQ(DialogListLines(radio, IDC_RADIO_FAVORITES), Lines{L"Radio One"});
    // Escape closes the radio dialog; it is opened again once the playing file has changed.
    ASSERT_TRUE(PostKey(GetDlgItem(radio, IDC_RADIO_FAVORITES), VK_ESCAPE));
    ASSERT_TRUE(E2eWaitForWindowGone(radio));

    // While a local file plays, both fields start empty. OK asks for the
    // name first, then for the URL; a bare host and a path of any length
    // are stored as typed.
    // Past the start's joining time, so the file replaces the list.
    Sleep(400);
    // The path is handed to the running program, and the wait then checks that the playlist holds
    // that file alone.
    ASSERT_TRUE(E2eSendCopyData(player.window, 1, player.Path(L"t1.wav")));
    ASSERT_TRUE(player.WaitForEntries({player.Path(L"t1.wav")}));
    ASSERT_TRUE(E2eWaitFor([&] { return player.CurrentIndex() == 0; }));
    radio = OpenRadioDialog(player);
    ASSERT_NE(radio, nullptr);
    dialog = OpenAddStation(player, radio);
    ASSERT_NE(dialog, nullptr);
    // A local file gives no URL to offer, so both fields start empty.
    EXPECT_EQ(FieldText(dialog, IDC_STATION_URL), L"");
    EXPECT_EQ(FieldText(dialog, IDC_STATION_NAME), L"");
    // OK with both fields empty asks for the name first; the URL is not yet looked at.
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ExpectRefusal(player, dialog, L"Please enter a station name.", IDC_STATION_NAME);
    SetField(dialog, IDC_STATION_NAME, L"  ");  // blanks are a name
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    // A name of blanks passes, so now the empty URL is the one refused.
    ExpectRefusal(player, dialog, L"Please enter a stream URL.", IDC_STATION_URL);
    // No scheme and over 600 characters: it must come back from the database exactly as typed,
    // with nothing added or cut.
    const std::wstring typed = L"stream.example.com/live/" + std::wstring(600, L'x');
    SetField(dialog, IDC_STATION_URL, typed);
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_TRUE(player.WaitSpoken(mark, "Station added"));
    // The list now shows both names, the blank one above.
    EXPECT_EQ(DialogListLines(radio, IDC_RADIO_FAVORITES), (Lines{L"  ", L"Radio One"}));

    // Cancel stores nothing and says nothing.
    dialog = OpenAddStation(player, radio);
    ASSERT_NE(dialog, nullptr);
    SetField(dialog, IDC_STATION_NAME, L"Not kept");
    SetField(dialog, IDC_STATION_URL, L"http://radio.example/no");
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    // Waiting on the queue twice gives anything Cancel might have set off time to be spoken before
    // the check.
    ASSERT_TRUE(player.WaitForQueue());
    ASSERT_TRUE(player.WaitForQueue());
    EXPECT_TRUE(player.SpokenSince(mark).empty());
    // The database is read only after the program has ended with code 0; it holds both stations in
    // the order they were added.
    ASSERT_EQ(player.Close(), 0);
    EXPECT_EQ(StoredFavorites(player.Path(L"Corvanta.db")), (Favorites{{L"Radio One", stream}, {L"  ", typed}}));
}

namespace {

// One playlist file the test writes and what importing it stores.
struct ImportCase {
    // The file's name, written into the player's folder and typed into the Open dialog.
    const wchar_t* file;
    std::string bytes;
    // What the program must say once the import ends.
    const char* spoken;
    // The name and URL pairs this file adds, in the order they are stored.
    Favorites stored;
};

// The rows fix the import rules: a PLS Title n names its File n, and a missing title leaves the
// URL as the name. Only http and https entries in any case are kept; local paths and ftp are
// dropped. In M3U the text after the comma of #EXTINF, blanks kept, names only the next line, even
// when that line is dropped.
std::vector<ImportCase> ImportCases() {
    // 5000 bytes, so a URL cut by any shorter buffer shows up as a length mismatch.
    const std::string longTail(5000, 'y');
    // The tail is ASCII, so widening it byte by byte gives the same text.
    const std::wstring longUrl = L"http://radio.example/long/" + std::wstring(longTail.begin(), longTail.end());
    return {
        {L"titles.pls",
         "[playlist]\r\nNumberOfEntries=2\r\nFile1=http://radio.example/p1\r\nTitle1=First Title\r\n"
         "File2=HTTPS://radio.example/p2\r\n",
         "Imported 2 stations",
         {{L"First Title", L"http://radio.example/p1"}, {L"HTTPS://radio.example/p2", L"HTTPS://radio.example/p2"}}},
        {L"local first.PLS",
         "[playlist]\nFile1=C:\\music\\song.mp3\nTitle1=Song\nFile2=http://radio.example/p3\nTitle2=Third\n",
         "Imported 1 stations",
         {{L"Third", L"http://radio.example/p3"}}},
        {L"gap.pls",
         "[playlist]\nFile1=http://radio.example/p4\nFile3=http://radio.example/never\n",
         "Imported 1 stations",
         {{L"http://radio.example/p4", L"http://radio.example/p4"}}},
        {L"utf8.pls",
         "[playlist]\nFile1=http://radio.example/ru\nTitle1=\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\n"
         "File2=http://radio.example/jp\nTitle2=\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x94\xBE\xE9\x80\x81\n",
         "Imported 2 stations",
         {{L"\u0420\u0430\u0434\u0438\u043e", L"http://radio.example/ru"},
          {L"\u65e5\u672c\u306e\u653e\u9001", L"http://radio.example/jp"}}},
        {L"ansi.pls",
         "[playlist]\nFile1=http://radio.example/cafe-pls\nTitle1=Caf\xE9 PLS\n",
         "Imported 1 stations",
         {{L"Caf\u00e9 PLS", L"http://radio.example/cafe-pls"}}},
        {L"long.pls",
         "[playlist]\nFile1=http://radio.example/long/" + longTail + "\nTitle1=Long PLS\n",
         "Imported 1 stations",
         {{L"Long PLS", longUrl}}},
        {L"extinf.m3u",
         "#EXTM3U\n#EXTINF:-1, Named One\nhttp://radio.example/m1\nhttp://radio.example/m2\n",
         "Imported 2 stations",
         {{L" Named One", L"http://radio.example/m1"}, {L"http://radio.example/m2", L"http://radio.example/m2"}}},
        {L"used up.m3u",
         "#EXTINF:10,Path Title\r\nC:\\music\\a.mp3\r\n#EXTINF:5\r\nhttps://radio.example/m3\r\n",
         "Imported 1 stations",
         {{L"https://radio.example/m3", L"https://radio.example/m3"}}},
        {L"bom.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n#extinf:0,Clean\r\nhttp://radio.example/m4\r\n",
         "Imported 1 stations",
         {{L"Clean", L"http://radio.example/m4"}}},
        {L"ansi.m3u",
         "#EXTINF:-1,Caf\xE9 M3U\nhttp://radio.example/cafe-m3u\n",
         "Imported 1 stations",
         {{L"Caf\u00e9 M3U", L"http://radio.example/cafe-m3u"}}},
        {L"long.m3u",
         "#EXTINF:-1,Long M3U\nhttp://radio.example/long/" + longTail + "\n",
         "Imported 1 stations",
         {{L"Long M3U", longUrl}}},
        {L"no extension",
         "http://radio.example/plain\n",
         "Imported 1 stations",
         {{L"http://radio.example/plain", L"http://radio.example/plain"}}},
        {L"local.m3u", "#EXTINF:1,Local\nC:\\music\\a.mp3\nftp://radio.example/x\n", "No stations found to import", {}},
        {L"empty.pls", "[playlist]\nNumberOfEntries=0\n", "No stations found to import", {}},
    };
}

// The Import button, posted (it returns when its file dialog ends); the
// file dialog once it shows.
HWND OpenImport(Player& player, HWND radio) {
    // 'Open' is the title of the file dialog the Import button shows.
    if (!E2ePressButton(radio, IDC_RADIO_IMPORT)) return nullptr;
    return WaitForDialog(player.app.Id(), L"Open");
}

}  // namespace

TEST(ImportFavoritesE2e, EveryWebEntryOfPlsAndM3uFilesIsStoredWholeUnderItsTitle) {
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, L"http://127.0.0.1:9", {L"t1.wav"}));
    // All files are written before Start, so each import only has to type a path.
    const std::vector<ImportCase> cases = ImportCases();
    for (const ImportCase& c : cases) ASSERT_TRUE(player.box.WriteFile(c.file, c.bytes));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND radio = OpenRadioDialog(player);
    ASSERT_NE(radio, nullptr);

    Favorites expected;
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(E2eToUtf8(c.file));
        // The list's length before each import lets the check below show exactly how many stations
        // that file added.
        const size_t lines = DialogListLines(radio, IDC_RADIO_FAVORITES).size();
        HWND dialog = OpenImport(player, radio);
        ASSERT_NE(dialog, nullptr);
        const size_t mark = player.Mark();
        // The full path is typed, so the dialog's starting folder does not matter.
        ASSERT_TRUE(TypeIntoOpenDialog(dialog, player.Path(c.file)));
        ASSERT_TRUE(E2eWaitForWindowGone(dialog));
        ASSERT_TRUE(player.WaitSpoken(mark, c.spoken));
        EXPECT_EQ(DialogListLines(radio, IDC_RADIO_FAVORITES).size(), lines + c.stored.size());
        // Expected entries collect in import order, the order the database rows are compared in
        // below.
        expected.insert(expected.end(), c.stored.begin(), c.stored.end());
    }

    // Cancel says nothing and stores nothing.
    HWND dialog = OpenImport(player, radio);
    ASSERT_NE(dialog, nullptr);
    const size_t mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDCANCEL));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    // Twice: what the import spoke is handled before the second answer.
    ASSERT_TRUE(player.WaitForQueue());
    ASSERT_TRUE(player.WaitForQueue());
    EXPECT_TRUE(player.SpokenSince(mark).empty());
    EXPECT_TRUE(IsWindowVisible(radio));
    ASSERT_EQ(player.Close(), 0);
    // Read after Close; the sizes are checked first, so a missing or extra row stops the test
    // before the loop indexes.
    const Favorites stored = StoredFavorites(player.Path(L"Corvanta.db"));
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].first, expected[i].first);
        // Told by length: a cut URL of 5000 characters is no use printed.
        EXPECT_TRUE(stored[i].second == expected[i].second)
            << E2eToUtf8(expected[i].first) << ": " << stored[i].second.size() << " characters stored, "
            << expected[i].second.size() << " imported";
    }
}

// A CHECK on the table refuses any name starting with Refused, so one insert fails by each route:
// from search results, by hand and by import.
TEST(FavoritesE2e, AnInsertTheDatabaseRefusesIsReportedAndNothingElseIsLost) {
    DirectoryServer directory;
    // The target must match the query the program builds, parameters and all; any other target
    // gets a 404.
    directory.Answer("/json/stations/search?name=refused&limit=50&hidebroken=true",
                     R"([{"name":"Refused One","url_resolved":"http://radio.example/r1"}])");
    Player player;
    ASSERT_TRUE(PrepareRadioPlayer(player, directory.Base(), {L"t1.wav"}));
    // The table already exists, with a rule that refuses some names.
    RunSql(player.Path(L"Corvanta.db"),
           "CREATE TABLE radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  "
           "url TEXT NOT NULL,  created INTEGER NOT NULL, CHECK (name NOT LIKE 'Refused%'));");
    ASSERT_TRUE(player.box.WriteFile(L"mixed.m3u",
                                     "#EXTINF:-1,Refused Three\nhttp://radio.example/r3\n"
                                     "#EXTINF:-1,Imported\nhttp://radio.example/r4\n"));
    ASSERT_TRUE(player.Start({L"t1.wav"}));
    ASSERT_TRUE(player.WaitUntilRunning());
    HWND radio = OpenRadioDialog(player);
    ASSERT_NE(radio, nullptr);

    // From the results: spoken.
    ASSERT_TRUE(ShowRadioPageByKey(radio, 1));
    size_t mark = player.Mark();
    SearchFor(radio, 0, L"refused");
    ASSERT_TRUE(player.WaitSpoken(mark, "Found 1 stations"));
    mark = player.Mark();
    // Adding the found station hits the CHECK, and the failure is only spoken.
    ASSERT_TRUE(E2ePressButton(radio, IDC_RADIO_ADD_TO_FAVORITES));
    ASSERT_TRUE(player.WaitSpoken(mark, "Failed to add station"));
    ASSERT_TRUE(ShowRadioPageByKey(radio, 0));
    EXPECT_TRUE(DialogListLines(radio, IDC_RADIO_FAVORITES).empty());

    // By hand: an error box, and the dialog keeps both texts for another try.
    HWND dialog = OpenAddStation(player, radio);
    ASSERT_NE(dialog, nullptr);
    SetField(dialog, IDC_STATION_NAME, L"Refused Two");
    SetField(dialog, IDC_STATION_URL, L"http://radio.example/r2");
    // OK here hits the CHECK, and a message box reports it instead of speech.
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    E2eMessageBox box;
    ASSERT_TRUE(E2eWaitForMessageBox(player.app.Id(), &box, L"Failed to add station."));
    EXPECT_EQ(box.caption, L"Add Station");
    ASSERT_TRUE(E2ePressButtonByText(box.window, L"OK"));
    ASSERT_TRUE(E2eWaitForWindowGone(box.window));
    // The dialog stays open with both fields as typed, ready for another try.
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(FieldText(dialog, IDC_STATION_NAME), L"Refused Two");
    EXPECT_EQ(FieldText(dialog, IDC_STATION_URL), L"http://radio.example/r2");
    // Only the name changes; the URL typed before goes in with it.
    SetField(dialog, IDC_STATION_NAME, L"Kept");
    mark = player.Mark();
    ASSERT_TRUE(E2ePressButton(dialog, IDOK));
    ASSERT_TRUE(E2eWaitForWindowGone(dialog));
    ASSERT_TRUE(player.WaitSpoken(mark, "Station added"));

    // Imported: the refused entry is not counted and the rest goes in.
    dialog = OpenImport(player, radio);
    ASSERT_NE(dialog, nullptr);
    mark = player.Mark();
    // Of the two entries, the refused one is left out of the count while the other is stored.
    ASSERT_TRUE(TypeIntoOpenDialog(dialog, player.Path(L"mixed.m3u")));
    ASSERT_TRUE(player.WaitSpoken(mark, "Imported 1 stations"));
    // The list holds the station added by hand and the imported one, and none of the refused ones.
    EXPECT_EQ(DialogListLines(radio, IDC_RADIO_FAVORITES), (Lines{L"Imported", L"Kept"}));
    ASSERT_EQ(player.Close(), 0);
    // In the database the hand-added station comes before the imported one, the order in which
    // they were inserted.
    EXPECT_EQ(StoredFavorites(player.Path(L"Corvanta.db")),
              (Favorites{{L"Kept", L"http://radio.example/r2"}, {L"Imported", L"http://radio.example/r4"}}));
}
