// The command dispatch: each id is one call into the subsystem that owns the
// action. Ids whose owner is not part of the program yet fall through to the
// default and do nothing, like every id outside the set.
#include "app/main_window.h"

#include "app/shell.h"
#include "effects/effects.h"
#include "playback/audio_startup.h"
#include "playback/seek_amounts.h"
#include "playback/transport.h"
#include "playback/volume.h"
#include "playlists/playlists.h"
#include "settings/settings.h"
#include "storage/bookmarks.h"
#include "trackinfo/readouts.h"

namespace {

void SetShuffleCheck(HWND window) {
    CheckMenuItem(GetMenu(window), CMD_SHUFFLE,
                  MF_BYCOMMAND | (g_Settings.Shuffle ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleShuffle(HWND window) {
    g_Settings.Shuffle = !g_Settings.Shuffle;
    SpeakText(g_Settings.Shuffle ? "Shuffle on" : "Shuffle off");
    SetShuffleCheck(window);
    // Written at once, so the choice survives a crash.
    SaveSettings();
}

}  // namespace

void UpdateShuffleMenuCheck(HWND window) { SetShuffleCheck(window); }

void DispatchCommand(HWND window, WORD id) {
    switch (id) {
        case CMD_EXIT:
        case CMD_TRAY_EXIT:
            DestroyWindow(window);
            break;
        case CMD_SHUFFLE:
            ToggleShuffle(window);
            break;
        case CMD_LOADED_PLUGINS: ShowPluginReport(window); break;
        case CMD_OPEN: OpenFilesCommand(); break;
        case CMD_ADD_FOLDER: AddFolderCommand(); break;
        case CMD_PLAYLIST: ShowPlaylistManagerDialog(); break;
        case CMD_PLAY_PAUSE: TogglePlayPause(); break;
        case CMD_STOP: StopPlayback(); break;
        case CMD_PREVIOUS: PlayPreviousTrack(); break;
        case CMD_NEXT: PlayNextTrack(); break;
        case CMD_SEEK_BACKWARD: SeekInDirection(-1); break;
        case CMD_SEEK_FORWARD: SeekInDirection(+1); break;
        case CMD_PLAY: StartPlayback(); break;
        case CMD_PAUSE: PausePlayback(); break;
        case CMD_BEGINNING: SeekTo(0.0); break;
        case CMD_VOLUME_UP: StepVolume(+1); break;
        case CMD_VOLUME_DOWN: StepVolume(-1); break;
        case CMD_MUTE: ToggleMute(); break;
        case CMD_PREVIOUS_SEEK_AMOUNT: CycleSeekAmount(-1); break;
        case CMD_NEXT_SEEK_AMOUNT: CycleSeekAmount(+1); break;
        case CMD_SPEAK_SEEK_AMOUNT: SpeakSeekAmount(); break;
        case CMD_SPEAK_ELAPSED: SpeakElapsed(); break;
        case CMD_SPEAK_REMAINING: SpeakRemaining(); break;
        case CMD_SPEAK_TOTAL: SpeakTotalTime(); break;
        case CMD_SPEAK_NOW_PLAYING: SpeakTitle(); break;
        case CMD_SPEAK_LOCATION: SpeakLocation(); break;
        case CMD_SPEAK_TITLE: SpeakTitle(); break;
        case CMD_SPEAK_ARTIST: SpeakArtist(); break;
        case CMD_SPEAK_ALBUM: SpeakAlbum(); break;
        case CMD_SPEAK_YEAR: SpeakYear(); break;
        case CMD_SPEAK_TRACK_NUMBER: SpeakTrackNumber(); break;
        case CMD_SPEAK_GENRE: SpeakGenre(); break;
        case CMD_SPEAK_COMMENT: SpeakComment(); break;
        case CMD_SPEAK_STREAM_INFO: SpeakStreamInfo(); break;
        case CMD_SPEAK_DURATION: SpeakDuration(); break;
        case CMD_ADD_BOOKMARK: AddBookmarkForCurrentEntry(); break;
        case CMD_BOOKMARKS: ShowBookmarksDialog(); break;
        case CMD_PREVIOUS_EFFECT: SelectAdjacentParameter(-1); break;
        case CMD_NEXT_EFFECT: SelectAdjacentParameter(+1); break;
        case CMD_INCREASE_EFFECT: AdjustCurrentParameter(+1); break;
        case CMD_DECREASE_EFFECT: AdjustCurrentParameter(-1); break;
        case CMD_RESET_EFFECT: ResetCurrentParameter(); break;
        case CMD_TOGGLE_CYCLE_VOLUME: ToggleParameterInList(0); break;
        case CMD_TOGGLE_CYCLE_PITCH: ToggleParameterInList(1); break;
        case CMD_TOGGLE_CYCLE_TEMPO: ToggleParameterInList(2); break;
        case CMD_TOGGLE_CYCLE_RATE: ToggleParameterInList(3); break;
        case CMD_TOGGLE_REVERB: ToggleEffect(EffectReverb); break;
        case CMD_TOGGLE_ECHO: ToggleEffect(EffectEcho); break;
        case CMD_TOGGLE_EQ: ToggleEffect(EffectEq); break;
        case CMD_TOGGLE_COMPRESSOR: ToggleEffect(EffectCompressor); break;
        case CMD_TOGGLE_STEREO_WIDTH: ToggleEffect(EffectStereoWidth); break;
        case CMD_TOGGLE_CENTER_CANCEL: ToggleEffect(EffectCenterCancel); break;
        default:
            break;
    }
}
