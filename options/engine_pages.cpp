// The SoundTouch, Rubber Band, Speedy and MIDI pages: values the engines
// and the MIDI renderer read when the next file is opened. Only a new
// SoundFont or voice count is loaded at OK, since the library takes those
// at start only.
#include <windows.h>

#include <string>

#include "options/feature_pages.h"
#include "options/page_controls.h"
#include "platform/system/system.h"
#include "playback/audio_startup.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"

namespace {

// The text of the selected length is the value.
const ListItem kFilterLengthItems[] = {{L"8", 8}, {L"16", 16}, {L"32", 32}, {L"64", 64}, {L"128", 128}};
// The length passed to FillList along with the current setting; 32 is one of the list's entries.
constexpr int kFallbackFilterLength = 32;

// In each of these lists the selected index is the number stored in its setting.
const wchar_t* const kInterpolationItems[] = {L"Linear", L"Cubic", L"Shannon"};
const wchar_t* const kPitchModeItems[] = {L"High Speed", L"High Quality", L"High Consistency"};
const wchar_t* const kWindowSizeItems[] = {L"Standard", L"Short", L"Long"};
const wchar_t* const kTransientsItems[] = {L"Crisp", L"Mixed", L"Smooth"};
const wchar_t* const kDetectorItems[] = {L"Compound", L"Percussive", L"Soft"};
const wchar_t* const kChannelsItems[] = {L"Apart", L"Together"};
const wchar_t* const kPhaseItems[] = {L"Laminar", L"Independent"};

// What the settings file keeps of the SoundFont's path.
constexpr int kSoundFontChars = 259;

const wchar_t kSoundFontFilter[] =
    L"SoundFont Files (*.sf2;*.sf3;*.sfz)\0*.sf2;*.sf3;*.sfz\0"
    L"All Files (*.*)\0*.*\0";

// One dropdown: its box, its item texts and count, and the int setting its index goes to through a
// member pointer, so FillPageList and ApplyPageList serve every such list.
struct IndexList {
    int id;
    const wchar_t* const* items;
    int count;
    int AppSettings::*setting;
};
// N comes from the array itself, so a list's count always matches its items.
template <int N>
constexpr IndexList List(int id, const wchar_t* const (&items)[N], int AppSettings::*setting) {
    return {id, items, N, setting};
}
// Rubber Band's lists in the order OK applies them.
const IndexList kRubberBandLists[] = {
    List(IDC_PITCH_MODE, kPitchModeItems, &AppSettings::PitchMode),
    List(IDC_WINDOW_SIZE, kWindowSizeItems, &AppSettings::WindowSize),
    List(IDC_TRANSIENTS, kTransientsItems, &AppSettings::Transients),
    List(IDC_DETECTOR, kDetectorItems, &AppSettings::Detector),
    List(IDC_CHANNELS, kChannelsItems, &AppSettings::Channels),
    List(IDC_PHASE, kPhaseItems, &AppSettings::Phase),
};
// The interpolation choice is stored in SoundTouchAlgorithm.
const IndexList kInterpolationList = List(IDC_INTERPOLATION, kInterpolationItems, &AppSettings::SoundTouchAlgorithm);

// An integer box and the bounds ReadIntegerField is given; a value it rejects leaves the setting
// as it was.
struct NumberField {
    int id;
    int AppSettings::*setting;
    int low;
    int high;
};
// SoundTouch's millisecond fields (0 is automatic there) and MIDI's voices.
const NumberField kSequenceField = {IDC_SEQUENCE_MS, &AppSettings::SequenceMs, 0, 200};
const NumberField kSeekWindowField = {IDC_SEEK_WINDOW_MS, &AppSettings::SeekWindowMs, 0, 100};
const NumberField kOverlapField = {IDC_OVERLAP_MS, &AppSettings::OverlapMs, 0, 50};
// Voices run from 1 to 1000, and a change here makes ApplyMidiPage load the SoundFont again.
const NumberField kVoicesField = {IDC_MAX_VOICES, &AppSettings::MaxVoices, 1, 1000};

void FillPageList(HWND dialog, const IndexList& list) {
    FillIndexList(dialog, list.id, list.items, list.count, g_Settings.*list.setting);
}
void ApplyPageList(HWND dialog, const IndexList& list) {
    int index = 0;
    if (SelectedIndex(dialog, list.id, list.count, &index)) g_Settings.*list.setting = index;
}
void FillNumber(HWND dialog, const NumberField& field) {
    SetDlgItemTextW(dialog, field.id, std::to_wstring(g_Settings.*field.setting).c_str());
}
void ApplyNumber(HWND dialog, const NumberField& field) {
    int value = 0;
    if (ReadIntegerField(dialog, field.id, field.low, field.high, &value)) g_Settings.*field.setting = value;
}

void ChooseSoundFont(HWND dialog) {
    // Only the box changes; the path becomes the setting at OK, and this length check matches the
    // EM_LIMITTEXT put on the box when it is filled.
    const std::wstring path = ChooseFileToOpen(dialog, L"Select SoundFont file", kSoundFontFilter);
    // A path the settings file could not keep whole is not taken.
    if (!path.empty() && path.size() <= kSoundFontChars) SetDlgItemTextW(dialog, IDC_SOUNDFONT, path.c_str());
}

void ApplySoundTouchPage(HWND dialog) {
    g_Settings.AntiAliasFilter = IsChecked(dialog, IDC_ANTI_ALIAS);
    g_Settings.QuickAlgorithm = IsChecked(dialog, IDC_QUICK_ALGORITHM);
    g_Settings.PreventClick = IsChecked(dialog, IDC_PREVENT_CLICK);
    int length = 0;
    // The length is kept only when a list entry is selected and lies within 8 to 128, the list's
    // own ends.
    if (SelectedValue(dialog, IDC_AA_FILTER_LENGTH, Table(kFilterLengthItems), &length) && length >= 8 && length <= 128)
        g_Settings.AAFilterLength = length;
    ApplyNumber(dialog, kSequenceField);
    ApplyNumber(dialog, kSeekWindowField);
    ApplyNumber(dialog, kOverlapField);
    ApplyPageList(dialog, kInterpolationList);
}

// Checkboxes are stored first, then the six lists in table order.
void ApplyRubberBandPage(HWND dialog) {
    g_Settings.FormantPreserved = IsChecked(dialog, IDC_FORMANT_PRESERVED);
    g_Settings.Smoothing = IsChecked(dialog, IDC_SMOOTHING);
    for (const IndexList& list : kRubberBandLists) ApplyPageList(dialog, list);
}

void ApplyMidiPage(HWND dialog) {
    // The old font and voice count are copied before the boxes overwrite them, so the change test
    // below has something to compare: the same font with voices changed from 256 to 512 reloads,
    // while both unchanged means no reload.
    const std::wstring oldFont = g_Settings.SoundFont;
    const int oldVoices = g_Settings.MaxVoices;
    // Taken as typed; the box's EM_LIMITTEXT keeps it within kSoundFontChars.
    g_Settings.SoundFont = ControlText(GetDlgItem(dialog, IDC_SOUNDFONT));
    ApplyNumber(dialog, kVoicesField);
    g_Settings.SincInterp = IsChecked(dialog, IDC_SINC_INTERP);
    // The library reads both at start only; loaded again here, the next
    // MIDI file plays with them without a restart.
    if (g_Settings.SoundFont != oldFont || g_Settings.MaxVoices != oldVoices) LoadSoundFont();
}

}  // namespace

// Each box is set from its setting, page by page: SoundTouch, Rubber Band, the nonlinear speedup
// box, then MIDI.
void FillEnginePages(HWND dialog) {
    SetCheck(dialog, IDC_ANTI_ALIAS, g_Settings.AntiAliasFilter);
    FillList(dialog, IDC_AA_FILTER_LENGTH, Table(kFilterLengthItems), g_Settings.AAFilterLength, kFallbackFilterLength);
    SetCheck(dialog, IDC_QUICK_ALGORITHM, g_Settings.QuickAlgorithm);
    SetCheck(dialog, IDC_PREVENT_CLICK, g_Settings.PreventClick);
    FillPageList(dialog, kInterpolationList);
    FillNumber(dialog, kSequenceField);
    FillNumber(dialog, kSeekWindowField);
    FillNumber(dialog, kOverlapField);

    SetCheck(dialog, IDC_FORMANT_PRESERVED, g_Settings.FormantPreserved);
    for (const IndexList& list : kRubberBandLists) FillPageList(dialog, list);
    SetCheck(dialog, IDC_SMOOTHING, g_Settings.Smoothing);

    SetCheck(dialog, IDC_NONLINEAR_SPEEDUP, g_Settings.NonlinearSpeedup);

    // The typed limit equals the length ChooseSoundFont accepts.
    SendDlgItemMessageW(dialog, IDC_SOUNDFONT, EM_LIMITTEXT, kSoundFontChars, 0);
    SetDlgItemTextW(dialog, IDC_SOUNDFONT, g_Settings.SoundFont.c_str());
    FillNumber(dialog, kVoicesField);
    SetCheck(dialog, IDC_SINC_INTERP, g_Settings.SincInterp);
}

// Each page's apply reads only its own boxes; the MIDI page goes last, and it is the only one that
// may load anything.
void ApplyEnginePages(HWND dialog) {
    ApplySoundTouchPage(dialog);
    ApplyRubberBandPage(dialog);
    g_Settings.NonlinearSpeedup = IsChecked(dialog, IDC_NONLINEAR_SPEEDUP);
    ApplyMidiPage(dialog);
}

bool HandleEngineCommand(HWND dialog, int id, int code) {
    // Any other id is left for the other handlers; this one is claimed for every notification
    // code, but only a click opens the chooser.
    if (id != IDC_SOUNDFONT_BROWSE) return false;
    if (code == BN_CLICKED) ChooseSoundFont(dialog);
    return true;
}
