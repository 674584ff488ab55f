// YouTube: yt-dlp run hidden for searches, playlists and stream URLs, the
// Data API search when the user has a key, and the modeless YouTube dialog
// (Ctrl+Y), whose results play beside the playlist. Everything runs on the
// GUI thread, synchronously.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "youtube/youtube_text.h"

// ---- yt-dlp (ytdlp_runner.cpp) ----

// The yt-dlp the settings name ([YouTube] YtdlpPath), tested at every
// call: an existing ".exe" (any case) by its full path, a relative path
// taken from the program's own folder. "" when it is not configured so.
std::wstring YtDlpExecutable();

// Runs yt-dlp hidden with arguments (option words, then the one argument
// that carries outside input; see BuildYtDlpCommandLine) and gives its
// standard output and error as one text, decoded from UTF-8. "" when it
// is not configured, cannot start or printed nothing. yt-dlp and whatever
// it started are ended at the run's time limit (what it printed so far is
// used), and once its output has ended and the exit wait has passed.
std::wstring RunYtDlp(const std::vector<std::wstring>& arguments);

// The direct audio stream URL of a video. False, with no run, when yt-dlp
// is not configured or videoId is not an id; false when no output line is
// a URL (PickStreamUrl tells what url then holds).
bool GetYouTubeStreamUrl(const std::wstring& videoId, std::wstring& url);

// ---- Searches (search.cpp) ----
// Each appends to results in the answer's order and is true when results
// holds a record afterwards; callers pass an empty list.

// One GET of an https:// URL (a redirect elsewhere is refused too) with
// the agent "Corvanta/1.0", the body of any status decoded from UTF-8;
// "" when the request fails.
std::wstring HttpGetText(const std::wstring& url);

// A Data API search, page pageToken ("" for the first). Without a key no
// request is made and nextPageToken is untouched; it is also untouched
// when nothing came back, and otherwise replaced ("" on the last page).
bool SearchYouTubeApi(const std::wstring& query, std::vector<YouTubeResult>& results, std::wstring& nextPageToken,
                      const std::wstring& pageToken);
// A yt-dlp search of 25 results.
bool SearchYouTubeYtDlp(const std::wstring& query, std::vector<YouTubeResult>& results);
// A whole playlist through yt-dlp: results and nextPageToken are emptied
// first, and nextPageToken stays "".
bool ListYouTubePlaylist(const std::wstring& playlistId, std::vector<YouTubeResult>& results,
                         std::wstring& nextPageToken);

// ---- The YouTube dialog (youtube_dialog.cpp) ----

struct YouTubeState {
    std::vector<YouTubeResult> YouTubeResults;  // line i of the list shows record i
    std::wstring YouTubeNextPageToken;          // "" when Load More has nothing to load
    std::wstring YouTubeLastQuery;
    HWND YouTubeDialog = nullptr;  // null while closed
    WNDPROC YouTubeQueryEditOldProc = nullptr;
    WNDPROC YouTubeResultsListOldProc = nullptr;
};

extern YouTubeState g_YouTube;

// Ctrl+Y: brings the open dialog to the front, or opens it when yt-dlp is
// configured, or warns that it is not.
void ShowYouTubeDialog(HWND owner);
// The open dialog, for the message loop; null when closed.
HWND GetYouTubeDialog();
// Empties the results, the page token and the last query.
void ResetYouTubeState();

INT_PTR CALLBACK YouTubeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Edit and list take Enter for themselves: submit, and play.
LRESULT CALLBACK YouTubeQueryEditProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK YouTubeResultsListProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

void SubmitYouTubeQuery(HWND dialog);
void LoadMoreYouTubeResults(HWND dialog);
void PlaySelectedYouTubeResult(HWND dialog);
void FillYouTubeResultsList(HWND dialog);
