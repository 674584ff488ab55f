// The Options pages Playback, Recording, Speech, Movement and File Types:
// each list reads one value table both to fill and at OK, and every value
// OK stores lies within the settings file's own limits, so it loads back
// unchanged.
#include <windows.h>
#include <shlobj.h>

#include "options/file_associations.h"
#include "options/options_pages.h"
#include "options/page_controls.h"
#include "platform/audio/audio_library.h"
#include "platform/system/system.h"
#include "playback/audio_startup.h"
#include "playback/playback_state.h"
#include "playback/recording.h"
#include "playback/seek_amounts.h"
#include "playback/volume.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"

namespace {

const ListItem kRememberPositionItems[] = {
    {L"Off", 0},         {L"5 minutes", 5},   {L"10 minutes", 10}, {L"20 minutes", 20},
    {L"30 minutes", 30}, {L"45 minutes", 45}, {L"60 minutes", 60},
};
// Percent.
const ListItem kVolumeStepItems[] = {
    {L"1%", 1}, {L"2%", 2}, {L"5%", 5}, {L"10%", 10}, {L"15%", 15}, {L"20%", 20}, {L"25%", 25},
};
const ListItem kRecordingFormatItems[] = {
    {L"WAV (lossless)", 0},
    {L"MP3", 1},
    {L"OGG Vorbis", 2},
    {L"FLAC (lossless)", 3},
};
const ListItem kRecordingBitrateItems[] = {
    {L"128 kbps", 128}, {L"160 kbps", 160}, {L"192 kbps", 192},
    {L"224 kbps", 224}, {L"256 kbps", 256}, {L"320 kbps", 320},
};

constexpr int kFallbackRememberMinutes = 0;
constexpr int kFallbackVolumeStepPercent = 2;
constexpr int kFallbackBitrate = 192;

// The item of the device list selected when the dialog opened; dialogs of
// this kind are modal and never nested.
LRESULT g_OpeningDeviceItem = CB_ERR;

// The bitrate list means something only for the lossy formats.
void EnableBitrateFor(HWND dialog, int format) {
    EnableWindow(GetDlgItem(dialog, IDC_RECORDING_BITRATE), format == 1 || format == 2);
}

void FillDeviceList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_OUTPUT_DEVICE);
    const int stored = g_Playback.OutputDeviceIndex;
    LRESULT selected = CB_ERR;
    BASS_DEVICEINFO info{};
    // Device 0 is "no sound" and never offered.
    for (DWORD number = 1; BASS_GetDeviceInfo(number, &info); ++number) {
        if ((info.flags & BASS_DEVICE_ENABLED) == 0) continue;
        const std::wstring name = AnsiToWide(info.name);
        LRESULT item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (item < 0) continue;
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(number));
        const bool isStored =
            stored == -1 ? (info.flags & BASS_DEVICE_DEFAULT) != 0 : static_cast<int>(number) == stored;
        if (isStored && selected == CB_ERR) selected = item;
    }
    if (selected == CB_ERR && SendMessageW(list, CB_GETCOUNT, 0, 0) > 0) selected = 0;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    g_OpeningDeviceItem = selected;
}

}  // namespace

void FillPlaybackPage(HWND dialog) {
    FillDeviceList(dialog);
    SetCheck(dialog, IDC_ALLOW_AMPLIFY, g_Settings.AllowAmplify);
    SetCheck(dialog, IDC_REMEMBER_STATE, g_Settings.RememberState);
    FillList(dialog, IDC_REMEMBER_POSITION, Table(kRememberPositionItems), g_Settings.RememberPosMinutes,
             kFallbackRememberMinutes);
    SetCheck(dialog, IDC_BRING_TO_FRONT, g_Settings.BringToFront);
    SetCheck(dialog, IDC_LOAD_FOLDER, g_Settings.LoadFolder);
    SetCheck(dialog, IDC_MINIMIZE_TO_TRAY, g_Settings.MinimizeToTray);
    FillList(dialog, IDC_VOLUME_STEP, Table(kVolumeStepItems), static_cast<int>(g_Settings.VolumeStep * 100 + 0.5f),
             kFallbackVolumeStepPercent);
    SetCheck(dialog, IDC_SHOW_TITLE, g_Settings.ShowTitleInWindow);
}

void FillRecordingPage(HWND dialog) {
    // This fills in the setting itself, and Cancel keeps it.
    if (g_Settings.RecordingPath.empty()) g_Settings.RecordingPath = RecordingFolder();
    // Nothing typed may be longer than the file keeps.
    SendDlgItemMessageW(dialog, IDC_RECORDING_FOLDER, EM_LIMITTEXT, TextSettingChars, 0);
    SendDlgItemMessageW(dialog, IDC_RECORDING_TEMPLATE, EM_LIMITTEXT, TextSettingChars, 0);
    SetDlgItemTextW(dialog, IDC_RECORDING_FOLDER, g_Settings.RecordingPath.c_str());
    SetDlgItemTextW(dialog, IDC_RECORDING_TEMPLATE, g_Settings.RecordingTemplate.c_str());
    FillList(dialog, IDC_RECORDING_FORMAT, Table(kRecordingFormatItems), g_Settings.RecordingFormat, 0);
    FillList(dialog, IDC_RECORDING_BITRATE, Table(kRecordingBitrateItems), g_Settings.RecordingBitrate,
             kFallbackBitrate);
    EnableBitrateFor(dialog, g_Settings.RecordingFormat);
}

void FillSpeechPage(HWND dialog) {
    SetCheck(dialog, IDC_SPEAK_TRACK_CHANGE, g_Settings.SpeakTrackChange);
    SetCheck(dialog, IDC_SPEAK_VOLUME, g_Settings.SpeakVolume);
    SetCheck(dialog, IDC_SPEAK_EFFECT, g_Settings.SpeakEffect);
}

void FillMovementPage(HWND dialog) {
    for (int row = 0; row < SeekAmountCount; ++row)
        SetCheck(dialog, SeekAmountTable[row].optionsCheckboxId, g_Settings.SeekAmountEnabled[row]);
    SetCheck(dialog, ChapterSeekCheckboxId, g_Settings.SeekAmountEnabled[ChapterSeekIndex]);
}

void FillFileTypesPage(HWND dialog) {
    for (const FileTypeAssociation& type : FileTypeTable)
        SetCheck(dialog, type.checkboxId, IsExtensionAssociated(type.extension));
}

PlaybackChoice ReadPlaybackChoice(HWND dialog) {
    PlaybackChoice choice{-1, false, IsChecked(dialog, IDC_ALLOW_AMPLIFY)};
    LRESULT item = SendDlgItemMessageW(dialog, IDC_OUTPUT_DEVICE, CB_GETCURSEL, 0, 0);
    if (item >= 0) {
        choice.device = static_cast<int>(SendDlgItemMessageW(dialog, IDC_OUTPUT_DEVICE, CB_GETITEMDATA, item, 0));
        choice.deviceChanged = item != g_OpeningDeviceItem;
    }
    return choice;
}

void ApplyPlaybackSwitches(HWND dialog) {
    g_Settings.RememberState = IsChecked(dialog, IDC_REMEMBER_STATE);
    g_Settings.BringToFront = IsChecked(dialog, IDC_BRING_TO_FRONT);
    g_Settings.LoadFolder = IsChecked(dialog, IDC_LOAD_FOLDER);
    g_Settings.MinimizeToTray = IsChecked(dialog, IDC_MINIMIZE_TO_TRAY);
    g_Settings.ShowTitleInWindow = IsChecked(dialog, IDC_SHOW_TITLE);
}

void ApplyPlaybackLists(HWND dialog) {
    int value = 0;
    if (SelectedValue(dialog, IDC_VOLUME_STEP, Table(kVolumeStepItems), &value)) g_Settings.VolumeStep = value / 100.0f;
    if (SelectedValue(dialog, IDC_REMEMBER_POSITION, Table(kRememberPositionItems), &value))
        g_Settings.RememberPosMinutes = value;
}

void ApplyOutputDevice(const PlaybackChoice& choice) {
    // Compared with the item at opening, not with the stored index: that is
    // -1 while the system's default device plays, and a switch to the same
    // device would break the sound and pin the default by its name.
    if (choice.deviceChanged && choice.device > 0) SelectOutputDevice(choice.device);
}

void ApplyAllowAmplify(const PlaybackChoice& choice) {
    g_Settings.AllowAmplify = choice.allowAmplify;
    if (!g_Settings.AllowAmplify && g_Settings.Volume > 1.0f) SetVolume(1.0f);
}

void ApplyMovementPage(HWND dialog) {
    bool* enabled = g_Settings.SeekAmountEnabled;
    for (int row = 0; row < SeekAmountCount; ++row)
        enabled[row] = IsChecked(dialog, SeekAmountTable[row].optionsCheckboxId);
    enabled[ChapterSeekIndex] = IsChecked(dialog, ChapterSeekCheckboxId);
    // The current amount moves to the first time or track row still on; the
    // chapter unit is never chosen for it, and with no row on it stays.
    const int current = g_Settings.CurrentSeek;
    if (current < 0 || current > ChapterSeekIndex || enabled[current]) return;
    for (int row = 0; row < SeekAmountCount; ++row) {
        if (enabled[row]) {
            g_Settings.CurrentSeek = row;
            return;
        }
    }
}

void ApplyFileTypesPage(HWND dialog) {
    // Only rows whose box differs from the registry cause registry work.
    for (const FileTypeAssociation& type : FileTypeTable) {
        const bool checked = IsChecked(dialog, type.checkboxId);
        if (checked != IsExtensionAssociated(type.extension)) SetExtensionAssociation(type.extension, checked);
    }
}

void ApplyRecordingPage(HWND dialog) {
    g_Settings.RecordingPath = ControlText(GetDlgItem(dialog, IDC_RECORDING_FOLDER));
    g_Settings.RecordingTemplate = ControlText(GetDlgItem(dialog, IDC_RECORDING_TEMPLATE));
    int value = 0;
    if (SelectedValue(dialog, IDC_RECORDING_FORMAT, Table(kRecordingFormatItems), &value))
        g_Settings.RecordingFormat = value;
    if (SelectedValue(dialog, IDC_RECORDING_BITRATE, Table(kRecordingBitrateItems), &value))
        g_Settings.RecordingBitrate = value;
}

void ApplySpeechPage(HWND dialog) {
    g_Settings.SpeakTrackChange = IsChecked(dialog, IDC_SPEAK_TRACK_CHANGE);
    g_Settings.SpeakVolume = IsChecked(dialog, IDC_SPEAK_VOLUME);
    g_Settings.SpeakEffect = IsChecked(dialog, IDC_SPEAK_EFFECT);
}

bool HandlePageCommand(HWND dialog, int id, int code) {
    switch (id) {
        case IDC_RECORDING_FORMAT:
            if (code == CBN_SELCHANGE) {
                int format = 0;
                if (SelectedValue(dialog, IDC_RECORDING_FORMAT, Table(kRecordingFormatItems), &format))
                    EnableBitrateFor(dialog, format);
            }
            return true;
        case IDC_RECORDING_BROWSE: {
            if (code != BN_CLICKED) return true;
            const std::wstring folder =
                BrowseForFolder(dialog, L"Select recording output folder", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
            // A folder the settings file could not keep whole is not taken,
            // like one without a file-system path.
            if (!folder.empty() && folder.size() <= TextSettingChars)
                SetDlgItemTextW(dialog, IDC_RECORDING_FOLDER, folder.c_str());
            return true;
        }
        default: return false;
    }
}
