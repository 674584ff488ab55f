// The Options pages Global Hotkeys, Effects, Advanced, YouTube, SoundTouch,
// Rubber Band, Speedy and MIDI. Each fills its controls when the dialog
// opens and applies them at OK in the place options_dialog.cpp gives; the
// hotkey page and the impulse-response button act at once instead.
#pragma once

#include <windows.h>

// Global Hotkeys (hotkeys_page.cpp): every change is registered and saved
// the moment it is made, and Cancel keeps it.
void FillHotkeysPage(HWND dialog);

// Effects, Advanced and YouTube (effects_pages.cpp).
void FillEffectsPage(HWND dialog);
void FillAdvancedPage(HWND dialog);
void FillYouTubePage(HWND dialog);
// Cycle flags, rate step, the current effect, the reverb, switches 1 to 5,
// then 6.
void ApplyEffectsPage(HWND dialog);
// Buffer size and update period (into the audio library at once), tempo
// algorithm, the three equaliser bands, legacy volume.
void ApplyAdvancedPage(HWND dialog);
void ApplyYouTubePage(HWND dialog);

// SoundTouch, Rubber Band, Speedy and MIDI (engine_pages.cpp).
void FillEnginePages(HWND dialog);
// The four pages in this order; a new SoundFont or voice count is loaded
// at once, so the next MIDI file plays with it.
void ApplyEnginePages(HWND dialog);

// The commands of these pages that act at once; true when id was one.
bool HandleFeaturePageCommand(HWND dialog, int id, int code);
// Of the hotkey page, and of Effects, YouTube and MIDI.
bool HandleHotkeysCommand(HWND dialog, int id, int code);
bool HandleEffectsCommand(HWND dialog, int id, int code);
bool HandleEngineCommand(HWND dialog, int id, int code);
