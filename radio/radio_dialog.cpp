// The Internet Radio dialog: two pages in one template, shown and hidden by
// control id from one table that also lays the controls out on a resize.
// Searches and stream lookups run on the GUI thread under the wait cursor.
#include "radio/radio_dialog.h"

#include <commctrl.h>

#include <initializer_list>

#include "core/core.h"
#include "platform/system/system.h"
#include "playback/transport.h"
#include "resources/dialog_ids.h"

RadioState g_Radio;

namespace {

// Page numbers equal the tab indexes, because InitDialog inserts Favorites first and Search
// second. WM_NOTIFY passes the tab index to ShowRadioPage unchanged.
constexpr int kFavoritesPage = 0;
constexpr int kSearchPage = 1;
constexpr int kBothPages = -1;

// The longest search text read from its field.
constexpr size_t kMaxFieldChars = 255;

// Every control of the dialog with its page and its place in dialog units
// (the template's client size is 350 by 280).
struct RadioControl {
    int page;
    DialogPlace place;
};

// Each entry pairs a control with the page it belongs to. ShowRadioPage shows or hides each entry
// of one page and leaves kBothPages entries alone. LayOutControls places every entry in table
// order on each resize. A control added to the template must be added here, or it is neither
// placed nor hidden with its page.
const RadioControl kRadioControls[] = {
    {kBothPages, {IDC_RADIO_TABS, 7, 7, -14, -35, PlaceWidthGrows | PlaceHeightGrows}},
    {kFavoritesPage, {IDC_RADIO_FAVORITES_LABEL, 14, 28, 100, 10, PlaceFixed}},
    {kFavoritesPage, {IDC_RADIO_FAVORITES, 14, 40, -28, -96, PlaceWidthGrows | PlaceHeightGrows}},
    {kFavoritesPage, {IDC_RADIO_FAVORITES_HINT, 14, -52, -182, 10, PlaceFromBottom | PlaceWidthGrows}},
    {kFavoritesPage, {IDC_RADIO_ADD, -166, -54, 50, 14, PlaceFromRight | PlaceFromBottom}},
    {kFavoritesPage, {IDC_RADIO_IMPORT, -112, -54, 50, 14, PlaceFromRight | PlaceFromBottom}},
    {kSearchPage, {IDC_RADIO_SOURCE_LABEL, 14, 30, 30, 10, PlaceFixed}},
    {kSearchPage, {IDC_RADIO_SOURCE, 47, 28, 90, 80, PlaceFixed}},
    {kSearchPage, {IDC_RADIO_SEARCH_TEXT_LABEL, 14, 48, 45, 10, PlaceFixed}},
    {kSearchPage, {IDC_RADIO_SEARCH_TEXT, 62, 46, -130, 14, PlaceWidthGrows}},
    {kSearchPage, {IDC_RADIO_SEARCH, -64, 45, 50, 14, PlaceFromRight}},
    {kSearchPage, {IDC_RADIO_RESULTS_LABEL, 14, 66, 60, 10, PlaceFixed}},
    {kSearchPage, {IDC_RADIO_RESULTS, 14, 78, -28, -134, PlaceWidthGrows | PlaceHeightGrows}},
    {kSearchPage, {IDC_RADIO_RESULTS_HINT, 14, -52, -200, 10, PlaceFromBottom | PlaceWidthGrows}},
    {kSearchPage, {IDC_RADIO_ADD_TO_FAVORITES, -120, -54, 70, 14, PlaceFromRight | PlaceFromBottom}},
    {kBothPages, {IDCANCEL, -64, -22, 50, 14, PlaceFromRight | PlaceFromBottom}},
};

// The smallest window the user can drag the dialog to, in pixels.
constexpr LONG kMinWidth = 300;
// ptMinTrackSize is the whole window size, frame included, not the client area.
constexpr LONG kMinHeight = 200;

// Places every control for a client area of width by height pixels.
void LayOutControls(HWND dialog, int width, int height) {
    for (const RadioControl& control : kRadioControls) PlaceDialogControl(dialog, control.place, width, height);
}

// The selected line of a list when it is below count; -1 otherwise.
int SelectedLine(HWND list, size_t count) {
    // LB_GETCURSEL gives LB_ERR (-1) when no line is selected. The count check also rejects a line
    // that has no record in the vector, which keeps line i and record i in step.
    const LRESULT line = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return line >= 0 && static_cast<size_t>(line) < count ? static_cast<int>(line) : -1;
}

int SelectedFavorite(HWND dialog) {
    return SelectedLine(GetDlgItem(dialog, IDC_RADIO_FAVORITES), g_Radio.RadioFavorites.size());
}

int SelectedResult(HWND dialog) {
    return SelectedLine(GetDlgItem(dialog, IDC_RADIO_RESULTS), g_Radio.StationResults.size());
}

// Moves the focus as the dialog manager does, so the default button follows.
void FocusControl(HWND dialog, HWND control) {
    // With lParam TRUE, wParam is taken as the window handle to focus rather than a direction.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

// The URL becomes a one-entry playlist and playback starts at index 0.
void PlayStation(const std::wstring& url) { ReplacePlaylistAndPlay({url}, 0); }

// The stream URL of a result, found under the wait cursor.
std::wstring ResolveUnderWaitCursor(const StationResult& result) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    std::wstring url = ResolveStationStreamUrl(result);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return url;
}

// "Jazz FM (London) [128k]": the location and the bitrate only when known.
std::wstring ResultLine(const StationResult& result) {
    // With an empty location and bitrateKbps 0, only the name is returned. With bitrate 64 and no
    // location, the line is "Name [64k]".
    std::wstring line = result.name;
    if (!result.location.empty()) line += L" (" + result.location + L")";
    if (result.bitrateKbps > 0) line += L" [" + std::to_wstring(result.bitrateKbps) + L"k]";
    return line;
}

void SearchStations(HWND dialog) {
    // substr keeps at most 255 characters. A shorter text is returned whole.
    const std::wstring query = ControlText(GetDlgItem(dialog, IDC_RADIO_SEARCH_TEXT)).substr(0, kMaxFieldChars);
    if (query.empty()) {
        SpeakText("Enter a search term");
        return;
    }
    HWND list = GetDlgItem(dialog, IDC_RADIO_RESULTS);
    // The list and the vector are emptied together before searching, so a failed search leaves
    // both empty and still in step.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    g_Radio.StationResults.clear();
    SpeakText("Searching");
    // The search holds this thread until the directory answers: speak now,
    // or the mailbox would hold the text until the result replaces it.
    SpeakPendingText();

    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    bool found = false;
    // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected. That reaches the default case,
    // leaves found false and ends in "No stations found".
    switch (SendDlgItemMessageW(dialog, IDC_RADIO_SOURCE, CB_GETCURSEL, 0, 0)) {
        case static_cast<LRESULT>(RadioProvider::RadioBrowser):
            found = SearchRadioBrowser(query, g_Radio.StationResults);
            break;
        case static_cast<LRESULT>(RadioProvider::TuneIn): found = SearchTuneIn(query, g_Radio.StationResults); break;
        case static_cast<LRESULT>(RadioProvider::IHeartRadio):
            found = SearchIHeartRadio(query, g_Radio.StationResults);
            break;
        default: break;  // no source chosen: nothing is asked
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));

    if (!found) {
        // Cleared again so the vector matches the empty list, whatever the searcher left in it on
        // failure.
        g_Radio.StationResults.clear();
        SpeakText("No stations found");
        return;
    }
    for (const StationResult& result : g_Radio.StationResults)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ResultLine(result).c_str()));
    // The count is spoken from the vector, which holds one record per added line.
    SpeakString("Found " + std::to_string(g_Radio.StationResults.size()) + " stations");
    if (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        FocusControl(dialog, list);
    }
}

void PlaySelectedFavorite(HWND dialog) {
    const int line = SelectedFavorite(dialog);
    if (line < 0) return;
    // The favourite is copied: playing may show a box whose messages reach
    // this dialog.
    const std::wstring url = g_Radio.RadioFavorites[static_cast<size_t>(line)].url;
    PlayStation(url);
}

void PlaySelectedResult(HWND dialog) {
    const int line = SelectedResult(dialog);
    if (line < 0) return;
    // Resolving may wait on a network answer, so it runs under the wait cursor. An empty URL means
    // the lookup failed.
    const std::wstring url = ResolveUnderWaitCursor(g_Radio.StationResults[static_cast<size_t>(line)]);
    if (url.empty()) {
        SpeakText("Could not get stream URL");
        return;
    }
    PlayStation(url);
}

void AddSelectedResultToFavorites(HWND dialog) {
    const int line = SelectedResult(dialog);
    if (line < 0) {
        SpeakText("Select a station first");
        return;
    }
    // The record is copied before resolving. The name given to AddRadioFavorite then comes from
    // the same record that was resolved.
    const StationResult result = g_Radio.StationResults[static_cast<size_t>(line)];
    const std::wstring url = ResolveUnderWaitCursor(result);
    if (url.empty()) {
        SpeakText("Could not get stream URL");
        return;
    }
    // The stream itself is kept, not the directory's link to it.
    if (AddRadioFavorite(result.name, url) < 0) {
        SpeakText("Failed to add station");
        return;
    }
    // The list is reloaded so its lines match the stored favourites again.
    ReloadFavoritesList(dialog);
    SpeakText("Added to favorites");
}

void RemoveSelectedFavorite(HWND dialog) {
    const int line = SelectedFavorite(dialog);
    if (line < 0) return;
    // The favourite is deleted by its stored id, not by its line. If the delete fails, nothing is
    // reloaded or spoken.
    if (!DeleteRadioFavorite(g_Radio.RadioFavorites[static_cast<size_t>(line)].id)) return;
    SpeakText("Station removed");
    ReloadFavoritesList(dialog);
    const int remaining = static_cast<int>(g_Radio.RadioFavorites.size());
    if (remaining > 0)
        SendDlgItemMessageW(dialog, IDC_RADIO_FAVORITES, LB_SETCURSEL,
                            static_cast<WPARAM>(line < remaining ? line : remaining - 1), 0);
}

// The Add button: the Add Radio Station dialog, given the URL that plays.
void AddStationByHand(HWND dialog) {
    std::wstring playing;
    // Only an entry that IsUrl accepts is offered as the starting URL. A local file, or no current
    // entry, gives a null parameter.
    const int current = g_Playlist.currentIndex;
    if (current >= 0 && static_cast<size_t>(current) < g_Playlist.entries.size() &&
        IsUrl(g_Playlist.entries[static_cast<size_t>(current)]))
        playing = g_Playlist.entries[static_cast<size_t>(current)];
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ADD_STATION), dialog, AddStationDialogProc,
                        playing.empty() ? 0 : reinterpret_cast<LPARAM>(playing.c_str()));
    // Only 1, a stored favourite, refreshes the list. 2 (cancel) or a failed dialog changes
    // nothing.
    if (result != 1) return;
    ReloadFavoritesList(dialog);
    SpeakText("Station added");
}

// SetWindowLongPtrW returns the procedure that was replaced. The caller keeps it so calls can be
// passed on and the control restored later.
WNDPROC Subclass(HWND dialog, int id, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(GetDlgItem(dialog, id), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

void Unsubclass(HWND dialog, int id, WNDPROC& previous) {
    // A null previous procedure means the control was never subclassed or is already restored.
    // Clearing it makes a second call do nothing.
    if (previous == nullptr) return;
    SetWindowLongPtrW(GetDlgItem(dialog, id), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    previous = nullptr;
}

void InitDialog(HWND dialog) {
    UseTabPageBackground(dialog);
    HWND tabs = GetDlgItem(dialog, IDC_RADIO_TABS);
    for (const wchar_t* title : {L"Favorites", L"Search"}) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(title);
        // Each tab is appended at the current count, so "Favorites" gets index 0 and "Search"
        // index 1.
        const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&item));
    }

    g_Radio.PreviousFavoritesListProc = Subclass(dialog, IDC_RADIO_FAVORITES, FavoritesListProc);
    g_Radio.PreviousResultsListProc = Subclass(dialog, IDC_RADIO_RESULTS, RadioResultsListProc);
    g_Radio.PreviousSearchEditProc = Subclass(dialog, IDC_RADIO_SEARCH_TEXT, RadioSearchEditProc);

    // Item index = RadioProvider.
    HWND source = GetDlgItem(dialog, IDC_RADIO_SOURCE);
    for (const wchar_t* name : {L"RadioBrowser", L"TuneIn", L"iHeartRadio"})
        SendMessageW(source, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(source, CB_SETCURSEL, 0, 0);

    g_Radio.StationResults.clear();
    // Favourites are read from storage each time the dialog opens. Search results from an earlier
    // opening are dropped just above.
    ReloadFavoritesList(dialog);
    ShowRadioPage(dialog, kFavoritesPage);
    HWND favorites = GetDlgItem(dialog, IDC_RADIO_FAVORITES);
    // The focus is set here, so WM_INITDIALOG returns FALSE to keep the system from moving it to
    // the first tab stop.
    SetFocus(favorites);
    if (!g_Radio.RadioFavorites.empty()) SendMessageW(favorites, LB_SETCURSEL, 0, 0);
}

bool HandleCommand(HWND dialog, int id, int code) {
    switch (id) {
        // 2 is the value DialogBoxParamW returns in ShowInternetRadioDialog, where it is ignored.
        case IDCANCEL: EndDialog(dialog, 2); return true;
        case IDC_RADIO_SEARCH: SearchStations(dialog); return true;
        case IDC_RADIO_ADD_TO_FAVORITES: AddSelectedResultToFavorites(dialog); return true;
        case IDC_RADIO_ADD: AddStationByHand(dialog); return true;
        case IDC_RADIO_IMPORT: ImportFavoritesFromPlaylist(dialog); return true;
        case IDC_RADIO_FAVORITES:
            // Other list notifications, such as selection changes, are left to default handling.
            if (code != LBN_DBLCLK) return false;
            PlaySelectedFavorite(dialog);
            return true;
        case IDC_RADIO_RESULTS:
            if (code != LBN_DBLCLK) return false;
            PlaySelectedResult(dialog);
            return true;
        default: return false;
    }
}

}  // namespace

void ShowInternetRadioDialog() {
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INTERNET_RADIO), g_Shell.MainWindow,
                    InternetRadioDialogProc, 0);
}

void ReloadFavoritesList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_RADIO_FAVORITES);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The vector is replaced before the lines are added, so line i of the list is record i.
    g_Radio.RadioFavorites = GetRadioFavorites();
    for (const RadioFavorite& favorite : g_Radio.RadioFavorites)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(favorite.name.c_str()));
}

void ShowRadioPage(HWND dialog, int page) {
    for (const RadioControl& control : kRadioControls) {
        // Controls shared by both pages stay as they are. A page number matching neither page,
        // such as -1 from TCM_GETCURSEL with no tab selected, hides every page control.
        if (control.page == kBothPages) continue;
        ShowWindow(GetDlgItem(dialog, control.place.id), control.page == page ? SW_SHOW : SW_HIDE);
    }
}

INT_PTR CALLBACK InternetRadioDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: InitDialog(dialog); return FALSE;  // the focus is set
        case WM_COMMAND: return HandleCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom != IDC_RADIO_TABS || header->code != TCN_SELCHANGE) return FALSE;
            ShowRadioPage(dialog, static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
            return TRUE;
        }
        case WM_SIZE:
            // For a non-minimized window, lParam's low and high words are the new client width and
            // height in pixels. A minimized window is not laid out, so the controls keep their
            // last places.
            if (wParam != SIZE_MINIMIZED) LayOutControls(dialog, LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_GETMINMAXINFO: {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = kMinWidth;
            limits->ptMinTrackSize.y = kMinHeight;
            return TRUE;
        }
        case WM_DESTROY:
            // The original procedures are put back before the controls are destroyed, and the
            // saved pointers are cleared for the next opening.
            Unsubclass(dialog, IDC_RADIO_FAVORITES, g_Radio.PreviousFavoritesListProc);
            Unsubclass(dialog, IDC_RADIO_RESULTS, g_Radio.PreviousResultsListProc);
            Unsubclass(dialog, IDC_RADIO_SEARCH_TEXT, g_Radio.PreviousSearchEditProc);
            return FALSE;
        default: return FALSE;
    }
}

LRESULT CALLBACK FavoritesListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter plays and Delete removes, each passed the dialog of the list.
    return HandleDialogListKeys(list, message, wParam, lParam, g_Radio.PreviousFavoritesListProc,
                                {PlaySelectedFavorite, RemoveSelectedFavorite});
}

LRESULT CALLBACK RadioResultsListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    // The null second action gives the results list no Delete action.
    return HandleDialogListKeys(list, message, wParam, lParam, g_Radio.PreviousResultsListProc,
                                {PlaySelectedResult, nullptr});
}

LRESULT CALLBACK RadioSearchEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE:
            // Asking for all keys when Enter is pressed keeps the dialog manager from pressing the
            // default button. The key then arrives here as WM_KEYDOWN.
            if (AsksForKey(lParam, {VK_RETURN})) return DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // This is the same WM_COMMAND the Search button sends. HandleCommand dispatches on
                // the id alone, so the zero notification code and null lParam are enough.
                SendMessageW(GetParent(edit), WM_COMMAND, IDC_RADIO_SEARCH, 0);
                return 0;
            }
            break;
        default: break;
    }
    return CallWindowProcW(g_Radio.PreviousSearchEditProc, edit, message, wParam, lParam);
}
