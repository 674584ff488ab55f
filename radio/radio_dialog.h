// The Internet Radio dialog (Ctrl+R): the Favorites page with the stations
// kept in the database, the Search page over the three directories, the Add
// Radio Station dialog and the import of playlist files into the
// favourites. Playing a station makes its URL the whole playlist; the
// dialog stays open. Every outcome is spoken. GUI thread only.
#pragma once

#include <windows.h>

#include <vector>

#include "radio/radio.h"
#include "storage/database.h"

// Lives from start to exit; the dialog exists only while shown.
struct RadioState {
    // The results of the last search: line i of the results list is record i.
    std::vector<StationResult> StationResults;
    // The favourites as last read: line i of the favourites list is record i.
    std::vector<RadioFavorite> RadioFavorites;
    // The own procedures of the favourites list, the results list and the
    // search edit, while the dialog has replaced them.
    WNDPROC PreviousFavoritesListProc = nullptr;
    WNDPROC PreviousResultsListProc = nullptr;
    WNDPROC PreviousSearchEditProc = nullptr;
};

extern RadioState g_Radio;

// CMD_RADIO: runs dialog IDD_INTERNET_RADIO on the main window; returns when
// it closes.
void ShowInternetRadioDialog();

INT_PTR CALLBACK InternetRadioDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The procedures put in front of the favourites list (Enter plays, Delete
// removes, Escape closes), the results list (Enter plays, Escape closes)
// and the search edit (Enter searches), so those keys reach them rather
// than the dialog manager.
LRESULT CALLBACK FavoritesListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RadioResultsListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RadioSearchEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// Reads every favourite again (sorted by name without regard to case) and
// refills the favourites list; no line is selected afterwards.
void ReloadFavoritesList(HWND dialog);
// Shows the controls and labels of page 0 (Favorites) or 1 (Search) and
// hides those of the other; the focus does not move.
void ShowRadioPage(HWND dialog, int page);

// Dialog IDD_ADD_STATION; its creation parameter is null or a wide initial
// URL. Ends with 1 when a favourite was stored, 2 when cancelled.
INT_PTR CALLBACK AddStationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The Import button: a PLS, M3U or M3U8 file the user picks; each http or
// https entry becomes a favourite named by the playlist's title for it
// (else by its URL), and the count is spoken.
void ImportFavoritesFromPlaylist(HWND dialog);
