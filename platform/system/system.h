// Text conversions, the program's own path, window texts and the folder
// dialog: the one copy every folder uses. Paths and window texts are wide
// strings, tags, spoken texts and network texts UTF-8, and a few outside
// interfaces (device names, narrow file arguments) use the ANSI code page;
// these are the bridges, used only at the edges.
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>

// UTF-8 to UTF-16, read up to the first zero byte. Invalid sequences become
// U+FFFD; an empty input or a failed conversion gives an empty result.
std::wstring Utf8ToWide(const std::string& text);

// UTF-16 to UTF-8, read up to the first zero character; empty on failure.
std::string WideToUtf8(const std::wstring& text);

// A zero-terminated text in the ANSI code page to UTF-16 and back; a null or
// empty text, or a failed conversion, gives an empty result.
std::wstring AnsiToWide(const char* text);
std::string WideToAnsi(const wchar_t* text);

// Exactly length bytes in the given code page to UTF-16, zero bytes included
// (for file contents and counted buffers); empty for no bytes or a failed
// conversion. With MB_ERR_INVALID_CHARS in flags, bytes that are not valid
// in the code page fail the conversion instead of becoming U+FFFD.
std::wstring BytesToWide(UINT codePage, const char* bytes, size_t length, DWORD flags = 0);

// Exactly length wide characters to the given code page, zero characters
// included; empty for no characters or a failed conversion.
std::string WideToBytes(UINT codePage, const wchar_t* text, size_t length);

// The full path of a loaded module (null for the program itself), however
// long it is; empty when it cannot be had.
std::wstring ModulePath(HMODULE module);

// The folder of the program with its trailing backslash, such as
// "C:\Tools\Corvanta\"; empty when the program's path cannot be had. Files
// that live beside the program (the settings file, the database, "lib") are
// found through it.
std::wstring ProgramFolder();

// A path the functions that stop at MAX_PATH (the private-profile ones) can
// take: the path itself when it is shorter than MAX_PATH, otherwise its
// folder in the short (8.3) form with the file name kept, so the file need
// not exist yet. The path itself when the folder has no short form.
std::wstring PathForShortPathApis(const std::wstring& path);

// The folder part of a path up to and with its last '\' or '/'; empty when
// the path has neither.
std::wstring FolderOfPath(const std::wstring& path);

// The whole text of a window or control, however long; empty when it has
// none.
std::wstring ControlText(HWND control);

// For WM_GETDLGCODE: true when the dialog manager asks about one of keys. Only
// a question that carries its key message names a key (lParam is null for
// the others), so a control claims just those keys, never every key.
bool AsksForKey(LPARAM getDlgCodeParam, std::initializer_list<WPARAM> keys);

// The keys of a list in a dialog, for the list's subclass procedure: Enter
// calls enter and Delete calls remove (when given) with the dialog, Escape
// sends the dialog Cancel; the list claims those keys from the dialog
// manager. Every other message goes to previous.
struct DialogListKeys {
    void (*enter)(HWND dialog);
    void (*remove)(HWND dialog);
};
LRESULT HandleDialogListKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                             DialogListKeys keys);

// Where a control of a resizable dialog lies, in dialog units, and how it
// follows the client area: with the template's client size each place is
// the template's own; a negative x or y counts back from the right or
// bottom edge (PlaceFromRight, PlaceFromBottom), a negative width or
// height grows with the client area (PlaceWidthGrows, PlaceHeightGrows).
enum DialogPlaceStretch : unsigned {
    PlaceFixed = 0,
    PlaceFromRight = 1,
    PlaceFromBottom = 2,
    PlaceWidthGrows = 4,
    PlaceHeightGrows = 8,
};
struct DialogPlace {
    int id;
    int x, y, width, height;
    unsigned stretch;
};
// Moves the control of place for a client area of width by height pixels,
// the dialog units converted by the dialog's own font.
void PlaceDialogControl(HWND dialog, const DialogPlace& place, int width, int height);

// Paints a dialog whose controls lie on a tab control's page with the
// page's own background, the theme's tab texture, so labels and boxes show
// no patches of another colour. Nothing without a theme.
void UseTabPageBackground(HWND dialog);

// Characters of the file buffer an Open dialog of the program gets: room
// for a multiple selection, or one long path.
constexpr unsigned long OpenFileBufferChars = 32768;

// The system's Open dialog for one existing file, owned by owner, with
// title (null: the system's) and filter, opening on initial; the chosen
// file's whole path, or empty when the user cancelled.
std::wstring ChooseFileToOpen(HWND owner, const wchar_t* title, const wchar_t* filter,
                              const std::wstring& initial = std::wstring());

// The system's folder dialog owned by owner, with title and the BIF_* flags;
// the chosen folder's whole path (however long), or empty when the user
// cancelled or chose something without a file-system path.
std::wstring BrowseForFolder(HWND owner, const wchar_t* title, UINT flags);
