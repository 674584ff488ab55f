// The command table: every command id the program knows, each with the one
// call into the subsystem that owns the action. Ids whose owner is not part
// of the program yet have an explicit row without a handler, removed as the
// owner lands; they do nothing, like every id outside the table.
#include "app/main_window.h"

#include "app/shell.h"
#include "app/shell_dialogs.h"
#include "app/tray.h"
#include "effects/effects.h"
#include "options/options.h"
#include "playback/audio_startup.h"
#include "playback/recording.h"
#include "playback/seek_amounts.h"
#include "playback/transport.h"
#include "playback/volume.h"
#include "playlists/playlists.h"
#include "radio/radio_dialog.h"
#include "settings/settings.h"
#include "storage/bookmarks.h"
#include "storage/scheduler.h"
#include "trackinfo/info_texts.h"
#include "trackinfo/readouts.h"
#include "youtube/youtube.h"

namespace {

// Sets the Shuffle item's check mark from g_Settings.Shuffle. It finds the item by command id on
// the window's menu bar, so the item's position in the menu does not matter. Both the toggle and
// UpdateShuffleMenuCheck use it, so the mark and the setting agree at start-up and after every
// toggle.
void SetShuffleCheck(HWND window) {
    CheckMenuItem(GetMenu(window), CMD_SHUFFLE, MF_BYCOMMAND | (g_Settings.Shuffle ? MF_CHECKED : MF_UNCHECKED));
}

// Flips the setting before it speaks and sets the check mark, so both read the new value. For
// example, with Shuffle off, this says "Shuffle on" and checks the item.
void ToggleShuffle(HWND window) {
    g_Settings.Shuffle = !g_Settings.Shuffle;
    SpeakText(g_Settings.Shuffle ? "Shuffle on" : "Shuffle off");
    SetShuffleCheck(window);
    // Written at once, so the choice survives a crash.
    SaveSettings();
}

// FindCommand searches these rows from the top, so if an id appeared twice, only its first row
// would ever run. Lambdas without captures convert to the CommandHandler function pointer, and
// functions that already take an HWND are used directly. CMD_EXIT and CMD_TRAY_EXIT both destroy
// the main window, and its WM_DESTROY handler does the whole shutdown. CMD_SPEAK_NOW_PLAYING and
// CMD_SPEAK_TITLE run the same call.
const CommandRow kCommandTable[] = {
    // File menu and windows
    {CMD_OPEN, [](HWND) { OpenFilesCommand(); }},
    {CMD_EXIT, [](HWND window) { DestroyWindow(window); }},
    {CMD_OPTIONS, [](HWND) { ShowOptionsDialog(); }},
    {CMD_OPEN_URL, [](HWND) { OpenUrlCommand(); }},
    {CMD_YOUTUBE, ShowYouTubeDialog},
    {CMD_HIDE_TO_TRAY, HideToTray},
    {CMD_RADIO, [](HWND) { ShowInternetRadioDialog(); }},
    {CMD_SCHEDULE, [](HWND) { ShowSchedulerDialog(); }},
    {CMD_LOADED_PLUGINS, [](HWND window) { ShowPluginReport(window); }},
    {CMD_ADD_FOLDER, [](HWND) { AddFolderCommand(); }},
    {CMD_PLAYLIST, [](HWND) { ShowPlaylistManagerDialog(); }},

    // Transport
    {CMD_PLAY_PAUSE, [](HWND) { TogglePlayPause(); }},
    {CMD_STOP, [](HWND) { StopPlayback(); }},
    {CMD_PREVIOUS, [](HWND) { PlayPreviousTrack(); }},
    {CMD_NEXT, [](HWND) { PlayNextTrack(); }},
    {CMD_SEEK_BACKWARD, [](HWND) { SeekInDirection(-1); }},
    {CMD_SEEK_FORWARD, [](HWND) { SeekInDirection(+1); }},
    {CMD_VOLUME_UP, [](HWND) { StepVolume(+1); }},
    {CMD_VOLUME_DOWN, [](HWND) { StepVolume(-1); }},
    {CMD_SPEAK_ELAPSED, [](HWND) { SpeakElapsed(CurrentNowPlaying()); }},
    {CMD_SPEAK_REMAINING, [](HWND) { SpeakRemaining(CurrentNowPlaying()); }},
    {CMD_SPEAK_TOTAL, [](HWND) { SpeakTotalTime(CurrentNowPlaying()); }},
    {CMD_PLAY, [](HWND) { StartPlayback(); }},
    {CMD_PAUSE, [](HWND) { PausePlayback(); }},
    {CMD_SPEAK_NOW_PLAYING, [](HWND) { SpeakTitle(CurrentNowPlaying()); }},
    {CMD_SHUFFLE, ToggleShuffle},
    {CMD_BEGINNING, [](HWND) { SeekTo(0.0); }},
    {CMD_JUMP_TO_TIME, [](HWND) { JumpToTimeCommand(); }},
    {CMD_MUTE, [](HWND) { ToggleMute(); }},
    {CMD_PREVIOUS_SEEK_AMOUNT, [](HWND) { CycleSeekAmount(-1); }},
    {CMD_NEXT_SEEK_AMOUNT, [](HWND) { CycleSeekAmount(+1); }},

    // Effect parameters
    {CMD_PREVIOUS_EFFECT, [](HWND) { SelectAdjacentParameter(-1); }},
    {CMD_NEXT_EFFECT, [](HWND) { SelectAdjacentParameter(+1); }},
    {CMD_INCREASE_EFFECT, [](HWND) { AdjustCurrentParameter(+1); }},
    {CMD_DECREASE_EFFECT, [](HWND) { AdjustCurrentParameter(-1); }},
    {CMD_RESET_EFFECT, [](HWND) { ResetCurrentParameter(); }},
    {CMD_TOGGLE_CYCLE_VOLUME, [](HWND) { ToggleParameterInList(0); }},
    {CMD_TOGGLE_CYCLE_PITCH, [](HWND) { ToggleParameterInList(1); }},
    {CMD_TOGGLE_CYCLE_TEMPO, [](HWND) { ToggleParameterInList(2); }},
    {CMD_TOGGLE_CYCLE_RATE, [](HWND) { ToggleParameterInList(3); }},
    {CMD_TOGGLE_REVERB, [](HWND) { ToggleEffect(EffectReverb); }},
    {CMD_TOGGLE_ECHO, [](HWND) { ToggleEffect(EffectEcho); }},
    {CMD_TOGGLE_EQ, [](HWND) { ToggleEffect(EffectEq); }},
    {CMD_TOGGLE_COMPRESSOR, [](HWND) { ToggleEffect(EffectCompressor); }},
    {CMD_TOGGLE_STEREO_WIDTH, [](HWND) { ToggleEffect(EffectStereoWidth); }},
    {CMD_TOGGLE_CENTER_CANCEL, [](HWND) { ToggleEffect(EffectCenterCancel); }},
    {CMD_SPEAK_SEEK_AMOUNT, [](HWND) { SpeakSeekAmount(); }},

    // Spoken information (digit keys)
    {CMD_SPEAK_LOCATION, [](HWND) { SpeakLocation(CurrentNowPlaying()); }},
    {CMD_SPEAK_TITLE, [](HWND) { SpeakTitle(CurrentNowPlaying()); }},
    {CMD_SPEAK_ARTIST, [](HWND) { SpeakArtist(CurrentNowPlaying()); }},
    {CMD_SPEAK_ALBUM, [](HWND) { SpeakAlbum(CurrentNowPlaying()); }},
    {CMD_SPEAK_YEAR, [](HWND) { SpeakYear(CurrentNowPlaying()); }},
    {CMD_SPEAK_TRACK_NUMBER, [](HWND) { SpeakTrackNumber(CurrentNowPlaying()); }},
    {CMD_SPEAK_GENRE, [](HWND) { SpeakGenre(CurrentNowPlaying()); }},
    {CMD_SPEAK_COMMENT, [](HWND) { SpeakComment(CurrentNowPlaying()); }},
    {CMD_SPEAK_STREAM_INFO, [](HWND) { SpeakStreamInfo(CurrentNowPlaying()); }},
    {CMD_SPEAK_DURATION, [](HWND) { SpeakDuration(CurrentNowPlaying()); }},

    // Information dialogs (Shift with a digit key)
    {CMD_SHOW_TITLE, [](HWND) { ShowTagTextDialog(L"Title", GetTitleText(CurrentNowPlaying())); }},
    {CMD_SHOW_ARTIST, [](HWND) { ShowTagTextDialog(L"Artist", GetArtistText(CurrentNowPlaying())); }},
    {CMD_SHOW_ALBUM, [](HWND) { ShowTagTextDialog(L"Album", GetAlbumText(CurrentNowPlaying())); }},
    {CMD_SHOW_YEAR, [](HWND) { ShowTagTextDialog(L"Year", GetYearText(CurrentNowPlaying())); }},
    {CMD_SHOW_TRACK, [](HWND) { ShowTagTextDialog(L"Track", GetTrackText(CurrentNowPlaying())); }},
    {CMD_SHOW_GENRE, [](HWND) { ShowTagTextDialog(L"Genre", GetGenreText(CurrentNowPlaying())); }},
    {CMD_SHOW_COMMENT, [](HWND) { ShowTagTextDialog(L"Comment", GetCommentText(CurrentNowPlaying())); }},
    {CMD_SHOW_BITRATE, [](HWND) { ShowTagTextDialog(L"Bitrate", GetBitrateText(CurrentNowPlaying())); }},
    {CMD_SHOW_DURATION, [](HWND) { ShowTagTextDialog(L"Duration", GetDurationText(CurrentNowPlaying())); }},
    {CMD_SHOW_FILENAME, [](HWND) { ShowTagTextDialog(L"Filename", GetFileNameText(CurrentNowPlaying())); }},

    // Tray
    {CMD_RESTORE_WINDOW, RestoreFromTray},
    {CMD_TRAY_EXIT, [](HWND window) { DestroyWindow(window); }},
    {CMD_TOGGLE_WINDOW, ToggleWindowVisibility},

    // Bookmarks and recording
    {CMD_ADD_BOOKMARK, [](HWND) { AddBookmarkForCurrentEntry(); }},
    {CMD_BOOKMARKS, [](HWND) { ShowBookmarksDialog(); }},
    {CMD_TOGGLE_RECORDING, [](HWND) { ToggleRecording(); }},
};

}  // namespace

// A linear scan, so each lookup costs time in proportion to the number of rows. The pointer it
// returns points into the static table and stays valid for the life of the process.
const CommandRow* FindCommand(WORD id) {
    for (const CommandRow& row : kCommandTable)
        if (row.id == id) return &row;
    // Reached only when no row matches; DispatchCommand treats this as a command that does
    // nothing.
    return nullptr;
}

// The public entry point that StartUp calls after the settings load, so the menu shows the stored
// Shuffle state before any toggle.
void UpdateShuffleMenuCheck(HWND window) { SetShuffleCheck(window); }

// Called from the main window's WM_COMMAND once a stale CMD_NEXT has been filtered out. An unknown
// id or a row without a handler simply returns. For example, an id with no row makes FindCommand
// return null, and nothing runs.
void DispatchCommand(HWND window, WORD id) {
    const CommandRow* row = FindCommand(id);
    // The row's handler gets the window that received the command, which the Exit and tray rows
    // need for DestroyWindow.
    if (row != nullptr && row->handler != nullptr) row->handler(window);
}
