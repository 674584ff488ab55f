// The Internet Radio dialog of the real program under Wine: the test build,
// its three directories served by one DirectoryServer on 127.0.0.1, driven
// through the dialog's own controls and keys; the favourites are read from
// Corvanta.db with SQLite once the program has ended.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/player.h"
#include "tests/radio/directory_server.h"

// A favourite as stored: its name and its URL.
using StoredFavorite = std::pair<std::wstring, std::wstring>;

// The rows of radio_favorites, oldest id first.
std::vector<StoredFavorite> StoredFavorites(const std::wstring& database);
// Makes the table as the program makes it and adds the rows, before a start.
void AddStoredFavorites(const std::wstring& database, const std::vector<StoredFavorite>& rows);
// Runs statements on the database file, before a start.
void RunSql(const std::wstring& database, const std::string& sql);

// The test build in a fresh sandbox, with every directory at base.
bool PrepareRadioPlayer(Player& player, const std::wstring& base, const std::vector<std::wstring>& fixtures = {});

// Ctrl+R; the dialog once it shows (null when it does not).
HWND OpenRadioDialog(Player& player);
// The window that has the keyboard focus in the dialog's thread.
HWND FocusedWindow(HWND dialog);
// Whether control id of the dialog is shown.
bool Shown(HWND dialog, int id);
// An arrow key on the tab control, as a user presses it there; true once
// the page's list shows.
bool ShowRadioPageByKey(HWND dialog, int page);
// Picks the source, writes the search text and presses Enter in the field.
void SearchFor(HWND dialog, int source, const std::wstring& text);
// Selects a line of a list (-1: none), as the arrow keys would.
bool SelectLine(HWND dialog, int list, int line);
// A double click on the selected line of a list.
bool DoubleClickSelection(HWND dialog, int list);
// The lines of a list of the dialog.
std::vector<std::wstring> DialogListLines(HWND dialog, int list);
int DialogListSelection(HWND dialog, int list);

bool IsClass(HWND window, const wchar_t* name);
// Every static of the dialog shows its whole text on one line, measured in
// the dialog's font (made here alike: the program's font handle is its own).
void CheckTextsFit(HWND dialog);
