/*
 * Helpers for end-to-end runs of the Internet Radio dialog. SQLite seeds and reads the
 * radio_favorites table around a run. The test build starts with all three directory bases on one
 * server. The dialog is then worked through posted keys, sent messages and synthetic clicks on its
 * own controls. A posted key returns at once, so callers wait on a visible effect and then send a
 * message, which orders their checks after the dialog has handled it. The list, focus and text-fit
 * helpers read the dialog's state back for assertions.
 */
#include "tests/radio/radio_e2e.h"

#include <commctrl.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/commands.h"
#include "resources/dialog_ids.h"

// The database is opened read-only, so a missing file fails here instead of being created. A
// failed open still gives a handle that must be closed, which is why sqlite3_close runs before the
// empty return.
std::vector<StoredFavorite> StoredFavorites(const std::wstring& database) {
    std::vector<StoredFavorite> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(E2eToUtf8(database).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << E2eToUtf8(database);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    // Preparing fails when the table does not exist yet. That is recorded as a test failure and no
    // rows are returned. Finalizing the null statement that follows is a no-op.
    if (sqlite3_prepare_v2(db, "SELECT name, url FROM radio_favorites ORDER BY id;", -1, &statement, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.emplace_back(E2eFromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                              E2eFromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Plain sqlite3_open creates the file when it is absent, so this can seed a sandbox before the
// program's first start. The ASSERT returns from this void function when the open fails.
void RunSql(const std::wstring& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(E2eToUtf8(database).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec allocates the error text only on failure. It is printed when present and freed
    // either way, since sqlite3_free accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The table is created with the program's columns only if it is missing, so an existing table and
// its rows are kept. Every row gets created=1 and the next AUTOINCREMENT id, so StoredFavorites
// later returns them in the order given here.
void AddStoredFavorites(const std::wstring& database, const std::vector<StoredFavorite>& rows) {
    RunSql(database,
           "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  "
           "name TEXT NOT NULL,  url TEXT NOT NULL,  created INTEGER NOT NULL);");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(E2eToUtf8(database).c_str(), &db), SQLITE_OK);
    for (const StoredFavorite& row : rows) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO radio_favorites (name, url, created) VALUES (?, ?, 1);", -1, &statement,
                           nullptr);
        const std::string name = E2eToUtf8(row.first), url = E2eToUtf8(row.second);
        // SQLITE_TRANSIENT makes SQLite copy each string at bind time, so the bound text does not
        // depend on the lifetime of the local UTF-8 strings.
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, url.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// The same base is given to all three directories in one semicolon-separated list of name=base
// pairs. This is the form RadioTestSetServiceBases accepts in the search tests.
bool PrepareRadioPlayer(Player& player, const std::wstring& base, const std::vector<std::wstring>& fixtures) {
    player.variables = {
        {L"CORVANTA_TEST_BASES", L"radio-browser=" + base + L";tunein=" + base + L";iheartradio=" + base}};
    return player.Prepare(fixtures, std::string(), PlayerBuild::TestBuild);
}

HWND OpenRadioDialog(Player& player) {
    // The command is posted to the main window, so a failed post gives null without waiting for
    // the dialog.
    if (!E2ePostCommand(player.window, CMD_RADIO)) return nullptr;
    return WaitForDialog(player.app.Id(), L"Internet Radio");
}

// GetGUIThreadInfo reports the focus of the dialog's own thread. GetFocus would only see the
// calling thread.
HWND FocusedWindow(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

bool ShowRadioPageByKey(HWND dialog, int page) {
    // Page 0 is the favourites page, reached with the left arrow; any other page number means the
    // results page, reached with the right arrow.
    const int list = page == 0 ? IDC_RADIO_FAVORITES : IDC_RADIO_RESULTS;
    if (!PostKey(GetDlgItem(dialog, IDC_RADIO_TABS), page == 0 ? VK_LEFT : VK_RIGHT)) return false;
    if (!E2eWaitFor([&] { return Shown(dialog, list); })) return false;
    // The list shows while the dialog is still hiding the other page; a sent
    // message is answered only once that key is handled to its end.
    return E2eSend(dialog, WM_NULL, 0, 0);
}

void SearchFor(HWND dialog, int source, const std::wstring& text) {
    // CB_SETCURSEL sends no selection-change notification, so the source counts only when Enter
    // starts the search. The search runs after this returns, so callers must wait for the results.
    ASSERT_TRUE(E2eSend(GetDlgItem(dialog, IDC_RADIO_SOURCE), CB_SETCURSEL, static_cast<WPARAM>(source), 0));
    HWND field = GetDlgItem(dialog, IDC_RADIO_SEARCH_TEXT);
    ASSERT_TRUE(E2eSend(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
    ASSERT_TRUE(PostKey(field, VK_RETURN));
}

bool SelectLine(HWND dialog, int list, int line) {
    HWND control = GetDlgItem(dialog, list);
    LRESULT ignored = 0;
    // LB_SETCURSEL returns LB_ERR for -1 even when it succeeds. Its result is therefore ignored,
    // and the selection is read back to confirm the change.
    return E2eSend(control, LB_SETCURSEL, static_cast<WPARAM>(line), 0, &ignored) &&
           DialogListSelection(dialog, list) == line;
}

bool DoubleClickSelection(HWND dialog, int list) {
    HWND control = GetDlgItem(dialog, list);
    LRESULT line = -1, height = 0;
    if (!E2eSend(control, LB_GETCURSEL, 0, 0, &line) || !E2eSend(control, LB_GETITEMHEIGHT, 0, 0, &height))
        return false;
    const LPARAM at = MAKELPARAM(4, static_cast<int>(line * height + height / 2));
    // The button-up completes the click sequence the list expects after a double click.
    return E2ePost(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at) && E2ePost(control, WM_LBUTTONUP, 0, at);
}

std::vector<std::wstring> DialogListLines(HWND dialog, int list) { return ListLines(GetDlgItem(dialog, list)); }

int DialogListSelection(HWND dialog, int list) {
    // -2 stays when the send fails. This keeps a failure apart from LB_ERR (-1), which means no
    // selection.
    LRESULT selection = -2;
    E2eSend(GetDlgItem(dialog, list), LB_GETCURSEL, 0, 0, &selection);
    return static_cast<int>(selection);
}

// Window class names compare without regard to case.
bool IsClass(HWND window, const wchar_t* name) { return _wcsicmp(E2eWindowClass(window).c_str(), name) == 0; }

void CheckTextsFit(HWND dialog) {
    HDC screen = GetDC(nullptr);
    // A negative height asks for that character height in pixels. At 96 dpi, 8 points become
    // -MulDiv(8, 96, 72) = -11.
    HFONT font = CreateFontW(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
    HGDIOBJ old = SelectObject(screen, font);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsClass(child, L"Static")) continue;
        std::wstring text = E2eWindowText(child);
        // Ampersands mark mnemonics and are not drawn, so they are left out of the measured text.
        text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
        SIZE extent{};
        GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
        RECT place;
        GetWindowRect(child, &place);
        EXPECT_LE(extent.cx, place.right - place.left) << E2eToUtf8(text) << " is cut";
    }
    // The original font goes back into the DC before the created one is deleted, because a font
    // still selected must not be deleted.
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
}
