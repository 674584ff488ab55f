// The pages of the Options dialog, inside options/: each page fills its
// controls from the settings when the dialog opens and applies them at OK,
// in the order options_dialog.cpp gives.
#pragma once

#include <windows.h>

// Playback, Recording, Speech, Movement and File Types (general_pages.cpp).
void FillPlaybackPage(HWND dialog);
void FillRecordingPage(HWND dialog);
void FillSpeechPage(HWND dialog);
void FillMovementPage(HWND dialog);
void FillFileTypesPage(HWND dialog);

// What OK takes from the Playback page before anything is applied.
struct PlaybackChoice {
    int device;          // device number of the selected item; -1 for none
    bool deviceChanged;  // another item than the one selected at opening
    bool allowAmplify;
};
PlaybackChoice ReadPlaybackChoice(HWND dialog);

// The check boxes of the Playback page.
void ApplyPlaybackSwitches(HWND dialog);
// The volume step and the remember-position list.
void ApplyPlaybackLists(HWND dialog);
// Another device only when the user chose one.
void ApplyOutputDevice(const PlaybackChoice& choice);
// AllowAmplify; a volume above 100% comes down to it when it is now off.
void ApplyAllowAmplify(const PlaybackChoice& choice);
void ApplyMovementPage(HWND dialog);
void ApplyFileTypesPage(HWND dialog);
void ApplyRecordingPage(HWND dialog);
void ApplySpeechPage(HWND dialog);

// The page's commands that act at once; true when id was one of them.
bool HandlePageCommand(HWND dialog, int id, int code);
