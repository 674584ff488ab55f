// The modeless YouTube dialog: a text box for a search or a pasted link, the
// results, Load More and Close. The main message loop gives it the first
// look at every message. A chosen result plays beside the playlist, which
// keeps its entries and current index.
#include <cstdio>

#include "core/core.h"
#include "platform/system/system.h"
#include "playback/open.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"
#include "youtube/youtube.h"

YouTubeState g_YouTube;

namespace {

constexpr size_t kMaxQueryChars = 511;  // a longer text is cut

void SpeakCount(const char* format, size_t count) {
    char text[64];
    std::snprintf(text, sizeof(text), format, static_cast<int>(count));
    SpeakText(text);
}

std::wstring ResultLine(const YouTubeResult& r) {
    std::wstring line = r.title;
    if (!r.channel.empty()) line += L" - " + r.channel;
    if (!r.duration.empty()) line += L" [" + r.duration + L"]";
    return line;
}

// A stream URL for the video, played beside the playlist.
void PlayVideo(const std::wstring& videoId) {
    std::wstring url;
    if (!GetYouTubeStreamUrl(videoId, url)) {
        SpeakText("Failed to get stream URL");
        return;
    }
    // A stream that does not open has shown its own error box.
    if (OpenAndPlayUrl(url)) SpeakText("Playing");
}

void SearchFor(HWND dialog, const std::wstring& text) {
    SpeakText("Searching");
    // The search holds this thread: speak now, before the result replaces
    // the text in the mailbox.
    SpeakPendingText();
    g_YouTube.YouTubeResults.clear();
    g_YouTube.YouTubeNextPageToken.clear();
    bool ok = false;
    if (!g_Settings.ApiKey.empty())
        ok = SearchYouTubeApi(text, g_YouTube.YouTubeResults, g_YouTube.YouTubeNextPageToken, std::wstring());
    // The first page falls back to yt-dlp silently.
    if (!ok && !YtDlpExecutable().empty()) ok = SearchYouTubeYtDlp(text, g_YouTube.YouTubeResults);
    // A failed search leaves no lines of an earlier one without records.
    FillYouTubeResultsList(dialog);
    if (ok) SpeakCount("%d results", g_YouTube.YouTubeResults.size());
    else SpeakText("No results or search failed");
}

// One control of template 750 (dialog units) and how it follows a resize:
// its width and height grow with the dialog's, or it moves with the right
// and bottom edges. A label stands right before its control in the tab
// order and moves with it.
struct Placement {
    int id;
    int x, y, width, height;
    bool widens, lengthens, followsRight, followsBottom;
    int labelX, labelY, labelWidth, labelHeight;  // labelWidth 0: no label
};

constexpr int kTemplateWidth = 350, kTemplateHeight = 280;
const Placement kLayout[] = {
    {IDC_YOUTUBE_QUERY, 7, 22, 336, 14, true, false, false, false, 7, 10, 100, 10},
    {IDC_YOUTUBE_RESULTS, 7, 54, 336, 200, true, true, false, false, 7, 42, 50, 10},
    {IDC_YOUTUBE_LOAD_MORE, 7, 260, 60, 14, false, false, false, true, 0, 0, 0, 0},
    {IDCANCEL, 293, 260, 50, 14, false, false, true, true, 0, 0, 0, 0},
};

RECT Mapped(HWND dialog, int x, int y, int width, int height) {
    RECT r = {x, y, x + width, y + height};
    MapDialogRect(dialog, &r);
    return r;
}

void MoveTo(HWND window, const RECT& r, int dx, int dy, int grow, int lengthen) {
    const int width = r.right - r.left + grow, height = r.bottom - r.top + lengthen;
    SetWindowPos(window, nullptr, r.left + dx, r.top + dy, width < 0 ? 0 : width, height < 0 ? 0 : height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The template's layout for a client area of width by height pixels, its
// distances mapped for the dialog's font, so at the template's own size
// nothing moves.
void LayOut(HWND dialog, int width, int height) {
    const RECT size = Mapped(dialog, 0, 0, kTemplateWidth, kTemplateHeight);
    const int growX = width - size.right, growY = height - size.bottom;
    for (const Placement& p : kLayout) {
        HWND control = GetDlgItem(dialog, p.id);
        if (!control) continue;  // the first WM_SIZE comes before the controls exist
        const int dx = p.followsRight ? growX : 0, dy = p.followsBottom ? growY : 0;
        MoveTo(control, Mapped(dialog, p.x, p.y, p.width, p.height), dx, dy, p.widens ? growX : 0,
               p.lengthens ? growY : 0);
        if (p.labelWidth)
            MoveTo(GetWindow(control, GW_HWNDPREV), Mapped(dialog, p.labelX, p.labelY, p.labelWidth, p.labelHeight), dx,
                   dy, 0, 0);
    }
    InvalidateRect(dialog, nullptr, TRUE);
}

void InitDialog(HWND dialog) {
    g_YouTube.YouTubeDialog = dialog;
    g_YouTube.YouTubeResults.clear();
    g_YouTube.YouTubeNextPageToken.clear();
    HWND edit = GetDlgItem(dialog, IDC_YOUTUBE_QUERY);
    HWND list = GetDlgItem(dialog, IDC_YOUTUBE_RESULTS);
    g_YouTube.YouTubeQueryEditOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(YouTubeQueryEditProc)));
    g_YouTube.YouTubeResultsListOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(YouTubeResultsListProc)));
    SetFocus(edit);
}

// Enter reaches the control instead of becoming a command of the dialog.
LRESULT EnterKeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                     void (*action)(HWND dialog)) {
    if (message == WM_GETDLGCODE) {
        if (AsksForKey(lParam, {VK_RETURN})) return DLGC_WANTALLKEYS;
    } else if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        action(GetParent(control));
        return 0;
    }
    return CallWindowProcW(previous, control, message, wParam, lParam);
}

}  // namespace

void ShowYouTubeDialog(HWND owner) {
    if (g_YouTube.YouTubeDialog != nullptr) {
        SetForegroundWindow(g_YouTube.YouTubeDialog);
        return;
    }
    // Playing always needs yt-dlp, so it is needed even with an API key.
    if (YtDlpExecutable().empty()) {
        MessageBoxW(owner, L"yt-dlp is not configured. Please set the yt-dlp path in Options > YouTube tab.",
                    L"YouTube", MB_ICONWARNING);
        return;
    }
    HWND dialog =
        CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_YOUTUBE), owner, YouTubeDialogProc, 0);
    g_YouTube.YouTubeDialog = dialog;
    if (dialog != nullptr) ShowWindow(dialog, SW_SHOW);
}

HWND GetYouTubeDialog() { return g_YouTube.YouTubeDialog; }

void ResetYouTubeState() {
    g_YouTube.YouTubeResults.clear();
    g_YouTube.YouTubeNextPageToken.clear();
    g_YouTube.YouTubeLastQuery.clear();
}

INT_PTR CALLBACK YouTubeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: InitDialog(dialog); return FALSE;  // the focus is on the text box
        case WM_SIZE: LayOut(dialog, LOWORD(lParam), HIWORD(lParam)); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDCANCEL:
                    DestroyWindow(dialog);
                    g_YouTube.YouTubeDialog = nullptr;
                    return TRUE;
                case IDC_YOUTUBE_RESULTS:
                    if (HIWORD(wParam) == LBN_DBLCLK) PlaySelectedYouTubeResult(dialog);
                    return TRUE;
                case IDC_YOUTUBE_LOAD_MORE: LoadMoreYouTubeResults(dialog); return TRUE;
                default: return FALSE;  // IDOK too: Enter belongs to the text box and the list
            }
        case WM_DESTROY: g_YouTube.YouTubeDialog = nullptr; return FALSE;
        default: return FALSE;
    }
}

LRESULT CALLBACK YouTubeQueryEditProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    return EnterKeyProc(control, message, wParam, lParam, g_YouTube.YouTubeQueryEditOldProc, SubmitYouTubeQuery);
}

LRESULT CALLBACK YouTubeResultsListProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    return EnterKeyProc(control, message, wParam, lParam, g_YouTube.YouTubeResultsListOldProc,
                        PlaySelectedYouTubeResult);
}

void SubmitYouTubeQuery(HWND dialog) {
    std::wstring text = ControlText(GetDlgItem(dialog, IDC_YOUTUBE_QUERY));
    if (text.size() > kMaxQueryChars) {
        // Never half a character.
        const bool splitsPair = text[kMaxQueryChars - 1] >= 0xD800 && text[kMaxQueryChars - 1] < 0xDC00;
        text.resize(splitsPair ? kMaxQueryChars - 1 : kMaxQueryChars);
    }
    if (text.empty()) return;
    g_YouTube.YouTubeLastQuery = text;
    g_YouTube.YouTubeResults.clear();
    g_YouTube.YouTubeNextPageToken.clear();

    std::wstring id;
    bool isPlaylist = false, isChannel = false;
    // A channel link, or a link without an id, is searched as text.
    if (IsYouTubeLink(text) && ParseYouTubeUrl(text, id, isPlaylist, isChannel) && !isChannel) {
        if (isPlaylist) {
            ListYouTubePlaylist(id, g_YouTube.YouTubeResults, g_YouTube.YouTubeNextPageToken);
            FillYouTubeResultsList(dialog);
            SpeakText(g_YouTube.YouTubeResults.empty() ? "No results or search failed" : "Playlist loaded");
            return;
        }
        // The earlier lines have no records behind them any more.
        FillYouTubeResultsList(dialog);
        SpeakText("Loading video");
        PlayVideo(id);
        return;
    }
    SearchFor(dialog, text);
}

void LoadMoreYouTubeResults(HWND dialog) {
    if (g_YouTube.YouTubeNextPageToken.empty()) return;
    SpeakText("Loading more");
    std::vector<YouTubeResult> more;
    std::wstring token;
    if (!g_Settings.ApiKey.empty())
        SearchYouTubeApi(g_YouTube.YouTubeLastQuery, more, token, g_YouTube.YouTubeNextPageToken);
    g_YouTube.YouTubeNextPageToken = token;
    g_YouTube.YouTubeResults.insert(g_YouTube.YouTubeResults.end(), more.begin(), more.end());
    FillYouTubeResultsList(dialog);
    SpeakCount("%d more loaded", more.size());
}

void PlaySelectedYouTubeResult(HWND dialog) {
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_YOUTUBE_RESULTS, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= g_YouTube.YouTubeResults.size()) return;
    SpeakText("Loading");
    // A copy: the list may be refilled while an error box is up.
    const std::wstring videoId = g_YouTube.YouTubeResults[static_cast<size_t>(index)].videoId;
    PlayVideo(videoId);
}

void FillYouTubeResultsList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_YOUTUBE_RESULTS);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const YouTubeResult& r : g_YouTube.YouTubeResults)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ResultLine(r).c_str()));
    HWND loadMore = GetDlgItem(dialog, IDC_YOUTUBE_LOAD_MORE);
    const bool more = !g_YouTube.YouTubeNextPageToken.empty();
    // A disabled button would keep the keyboard focus and take no keys.
    if (!more && GetFocus() == loadMore) SetFocus(list);
    EnableWindow(loadMore, more);
}
