// The Options dialog's frame: the tabs, the page switch (by the tab control
// and by Ctrl+Tab from any control), the fixed order of OK, and Cancel.
#include <windows.h>
#include <commctrl.h>

#include "core/core.h"
#include "options/feature_pages.h"
#include "options/options.h"
#include "options/options_pages.h"
#include "playback/playback_state.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"

namespace {

// Each array holds the ids one page shows. ShowOptionsPage walks the pages in table order, so an
// id listed on two pages ends up as the later page says, and an id on no page is never touched.
const int kPlaybackControls[] = {
    IDC_OUTPUT_DEVICE_LABEL,     IDC_OUTPUT_DEVICE,     IDC_ALLOW_AMPLIFY,  IDC_REMEMBER_STATE,
    IDC_REMEMBER_POSITION_LABEL, IDC_REMEMBER_POSITION, IDC_BRING_TO_FRONT, IDC_LOAD_FOLDER,
    IDC_MINIMIZE_TO_TRAY,        IDC_VOLUME_STEP_LABEL, IDC_VOLUME_STEP,    IDC_SHOW_TITLE,
};
const int kRecordingControls[] = {
    IDC_RECORDING_INTRO,          IDC_RECORDING_FOLDER_LABEL,  IDC_RECORDING_FOLDER,        IDC_RECORDING_BROWSE,
    IDC_RECORDING_TEMPLATE_LABEL, IDC_RECORDING_TEMPLATE,      IDC_RECORDING_TEMPLATE_HINT, IDC_RECORDING_FORMAT_LABEL,
    IDC_RECORDING_FORMAT,         IDC_RECORDING_BITRATE_LABEL, IDC_RECORDING_BITRATE,       IDC_RECORDING_BITRATE_HINT,
};
const int kSpeechControls[] = {IDC_SPEECH_INTRO, IDC_SPEAK_TRACK_CHANGE, IDC_SPEAK_VOLUME, IDC_SPEAK_EFFECT};
const int kMovementControls[] = {
    IDC_MOVEMENT_INTRO,  IDC_SEEK_1_SECOND, IDC_SEEK_5_SECONDS, IDC_SEEK_10_SECONDS,
    IDC_SEEK_30_SECONDS, IDC_SEEK_1_MINUTE, IDC_SEEK_5_MINUTES, IDC_SEEK_10_MINUTES,
    IDC_SEEK_1_TRACK,    IDC_SEEK_5_TRACKS, IDC_SEEK_10_TRACKS, IDC_SEEK_CHAPTER,
};
const int kFileTypesControls[] = {
    IDC_FILE_TYPES_INTRO, IDC_ASSOC_MP3,  IDC_ASSOC_WAV,  IDC_ASSOC_OGG,  IDC_ASSOC_FLAC, IDC_ASSOC_M4A,
    IDC_ASSOC_WMA,        IDC_ASSOC_AAC,  IDC_ASSOC_OPUS, IDC_ASSOC_AIFF, IDC_ASSOC_APE,  IDC_ASSOC_WV,
    IDC_ASSOC_M3U,        IDC_ASSOC_M3U8, IDC_ASSOC_PLS,  IDC_ASSOC_MID,  IDC_ASSOC_MIDI,
};

const int kHotkeysControls[] = {
    IDC_HOTKEYS_ENABLED, IDC_HOTKEYS_LIST_LABEL, IDC_HOTKEYS_LIST,
    IDC_HOTKEYS_ADD,     IDC_HOTKEYS_EDIT,       IDC_HOTKEYS_REMOVE,
};
const int kEffectsControls[] = {
    IDC_EFFECTS_INTRO,
    IDC_CYCLE_VOLUME,
    IDC_CYCLE_PITCH,
    IDC_CYCLE_TEMPO,
    IDC_CYCLE_RATE,
    IDC_RATE_STEP_LABEL,
    IDC_RATE_STEP,
    IDC_DSP_EFFECTS_INTRO,
    IDC_REVERB_LABEL,
    IDC_REVERB,
    IDC_EFFECT_ECHO,
    IDC_EFFECT_EQ,
    IDC_EFFECT_COMPRESSOR,
    IDC_EFFECT_STEREO_WIDTH,
    IDC_EFFECT_CENTER_CANCEL,
    IDC_EFFECT_CONVOLUTION,
    IDC_IMPULSE_RESPONSE_LABEL,
    IDC_IMPULSE_RESPONSE,
    IDC_IMPULSE_RESPONSE_BROWSE,
};
const int kAdvancedControls[] = {
    IDC_BUFFER_INTRO,  IDC_BUFFER_SIZE_LABEL, IDC_BUFFER_SIZE,           IDC_UPDATE_PERIOD_LABEL,
    IDC_UPDATE_PERIOD, IDC_LATENCY_HINT,      IDC_TEMPO_ALGORITHM_LABEL, IDC_TEMPO_ALGORITHM,
    IDC_EQ_INTRO,      IDC_EQ_BASS_LABEL,     IDC_EQ_BASS_FREQ,          IDC_EQ_MID_LABEL,
    IDC_EQ_MID_FREQ,   IDC_EQ_TREBLE_LABEL,   IDC_EQ_TREBLE_FREQ,        IDC_LEGACY_VOLUME,
};
const int kYouTubeControls[] = {
    IDC_YTDLP_PATH_LABEL, IDC_YTDLP_PATH,     IDC_YTDLP_BROWSE, IDC_API_KEY_LABEL,
    IDC_API_KEY,          IDC_API_KEY_SOURCE, IDC_API_KEY_HINT,
};
const int kSoundTouchControls[] = {
    IDC_SOUNDTOUCH_INTRO, IDC_ANTI_ALIAS,    IDC_AA_FILTER_LENGTH_LABEL, IDC_AA_FILTER_LENGTH,
    IDC_QUICK_ALGORITHM,  IDC_PREVENT_CLICK, IDC_INTERPOLATION_LABEL,    IDC_INTERPOLATION,
    IDC_SEQUENCE_LABEL,   IDC_SEQUENCE_MS,   IDC_SEEK_WINDOW_LABEL,      IDC_SEEK_WINDOW_MS,
    IDC_OVERLAP_LABEL,    IDC_OVERLAP_MS,    IDC_SOUNDTOUCH_HINT,
};
const int kRubberBandControls[] = {
    IDC_RUBBER_BAND_INTRO, IDC_FORMANT_PRESERVED, IDC_PITCH_MODE_LABEL, IDC_PITCH_MODE,   IDC_WINDOW_SIZE_LABEL,
    IDC_WINDOW_SIZE,       IDC_CHANNELS_LABEL,    IDC_CHANNELS,         IDC_R2_ONLY_NOTE, IDC_TRANSIENTS_LABEL,
    IDC_TRANSIENTS,        IDC_DETECTOR_LABEL,    IDC_DETECTOR,         IDC_PHASE_LABEL,  IDC_PHASE,
    IDC_SMOOTHING,
};
const int kSpeedyControls[] = {IDC_SPEEDY_INTRO, IDC_SPEEDY_NOTE, IDC_SPEEDY_VOWELS, IDC_NONLINEAR_SPEEDUP};
const int kMidiControls[] = {
    IDC_MIDI_INTRO,       IDC_SOUNDFONT_LABEL, IDC_SOUNDFONT,       IDC_SOUNDFONT_BROWSE,
    IDC_MAX_VOICES_LABEL, IDC_MAX_VOICES,      IDC_MAX_VOICES_HINT, IDC_SINC_INTERP,
};

// N is deduced from the array, so controlCount always matches the array's length.
template <int N>
constexpr OptionsPage Page(const wchar_t* tabText, const int (&controls)[N]) {
    return {tabText, controls, N};
}

// The dialog that is open, for the keyboard hook.
HWND g_Dialog = nullptr;
// The WH_GETMESSAGE hook of the open dialog; set at WM_INITDIALOG and removed at WM_DESTROY.
HHOOK g_PageKeyHook = nullptr;

HWND Tabs(HWND dialog) { return GetDlgItem(dialog, IDC_OPTIONS_TABS); }

// A page switch never leaves the focus on a control it hid.
void SwitchToPage(HWND dialog, int page) {
    // Showing comes first, so IsWindowVisible already reflects the new page. When the focus is
    // nowhere, on the dialog itself or on a control just hidden, WM_NEXTDLGCTL with TRUE moves it
    // to the tab control by handle.
    ShowOptionsPage(dialog, page);
    HWND focus = GetFocus();
    if (focus == nullptr || focus == dialog || !IsWindowVisible(focus))
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Tabs(dialog)), TRUE);
}

// Ctrl+Tab and Ctrl+Shift+Tab: the next and the previous page, wrapping.
void StepPage(HWND dialog, int direction) {
    HWND tabs = Tabs(dialog);
    int page = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    // Adding OptionsPageCount keeps the sum non-negative before the modulo: page 0 with -1 gives
    // (0 - 1 + 13) % 13 = 12, the last page, and page 12 with +1 gives 0.
    page = (page + direction + OptionsPageCount) % OptionsPageCount;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page switch is made directly below.
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    SwitchToPage(dialog, page);
}

// The dialog manager would take Ctrl+Tab for a plain Tab, so the key is
// caught as it leaves the queue, before the dialog sees it, as the system's
// property sheets do.
LRESULT CALLBACK PageKeyHook(int code, WPARAM removal, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    // Only messages being removed from the queue are handled, so a peek that leaves the key queued
    // does not switch pages twice. The key must be Tab with Ctrl down, and aimed at the dialog or
    // one of its controls.
    if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_KEYDOWN && message->wParam == VK_TAB &&
        GetKeyState(VK_CONTROL) < 0 && g_Dialog != nullptr &&
        (message->hwnd == g_Dialog || IsChild(g_Dialog, message->hwnd))) {
        StepPage(g_Dialog, GetKeyState(VK_SHIFT) < 0 ? -1 : +1);
        // Turned into WM_NULL, the message reaches the dialog manager as nothing, so it moves no
        // focus.
        message->message = WM_NULL;
    }
    // Every message, handled or not, is passed on to the next hook.
    return CallNextHookEx(g_PageKeyHook, code, removal, lParam);
}

void InitDialog(HWND dialog) {
    HWND tabs = Tabs(dialog);
    // Tabs are inserted in table order, so a tab's index is its page number, which StepPage and
    // TCN_SELCHANGE rely on.
    for (int page = 0; page < OptionsPageCount; ++page) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(OptionsPageTable[page].tabText);
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(page), reinterpret_cast<LPARAM>(&tab));
    }
    // Every page is filled now, not when first shown, because OK reads every page's controls.
    FillPlaybackPage(dialog);
    FillRecordingPage(dialog);
    FillSpeechPage(dialog);
    FillMovementPage(dialog);
    FillFileTypesPage(dialog);
    FillHotkeysPage(dialog);
    FillEffectsPage(dialog);
    FillAdvancedPage(dialog);
    FillYouTubePage(dialog);
    FillEnginePages(dialog);
    ShowOptionsPage(dialog, 0);
    UseTabPageBackground(dialog);
    // g_Dialog is set before the hook exists, so the hook never runs without it. The hook is
    // limited to this thread, with no module handle.
    g_Dialog = dialog;
    g_PageKeyHook = SetWindowsHookExW(WH_GETMESSAGE, PageKeyHook, nullptr, GetCurrentThreadId());
}

// OK: every page in this fixed order, a value that fails its check keeping
// its setting; then the settings file.
void ApplyAndClose(HWND dialog) {
    // The Playback choice is read before any page is applied, so the later steps use what the
    // dialog showed at OK.
    const PlaybackChoice playback = ReadPlaybackChoice(dialog);
    ApplyPlaybackSwitches(dialog);
    // A changed ShowTitleInWindow shows at once.
    RefreshTitleAndStatus();
    ApplyPlaybackLists(dialog);
    ApplyOutputDevice(playback);
    ApplyAllowAmplify(playback);
    ApplyMovementPage(dialog);
    ApplyFileTypesPage(dialog);
    ApplyEffectsPage(dialog);
    ApplyAdvancedPage(dialog);
    ApplyYouTubePage(dialog);
    ApplyRecordingPage(dialog);
    ApplySpeechPage(dialog);
    ApplyEnginePages(dialog);
    // Saved once, after every page has been applied.
    SaveSettings();
    EndDialog(dialog, IDOK);
}

}  // namespace

const OptionsPage OptionsPageTable[OptionsPageCount] = {
    Page(L"Playback", kPlaybackControls),
    Page(L"Recording", kRecordingControls),
    Page(L"Speech", kSpeechControls),
    Page(L"Movement", kMovementControls),
    Page(L"File Types", kFileTypesControls),
    Page(L"Global Hotkeys", kHotkeysControls),
    Page(L"Effects", kEffectsControls),
    Page(L"Advanced", kAdvancedControls),
    Page(L"YouTube", kYouTubeControls),
    Page(L"SoundTouch", kSoundTouchControls),
    Page(L"Rubber Band", kRubberBandControls),
    Page(L"Speedy", kSpeedyControls),
    Page(L"MIDI", kMidiControls),
};

// A page number outside 0..12 matches no row, so every page's controls are hidden.
void ShowOptionsPage(HWND dialog, int page) {
    for (int other = 0; other < OptionsPageCount; ++other) {
        const OptionsPage& row = OptionsPageTable[other];
        for (int i = 0; i < row.controlCount; ++i)
            ShowWindow(GetDlgItem(dialog, row.controls[i]), other == page ? SW_SHOW : SW_HIDE);
    }
}

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // TRUE lets the dialog manager give the focus to the first control that takes it.
        case WM_INITDIALOG: InitDialog(dialog); return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == IDC_OPTIONS_TABS && header->code == TCN_SELCHANGE) {
                SwitchToPage(dialog, static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: ApplyAndClose(dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default:
                    // Page commands are tried before feature-page commands; the first handler that
                    // claims the id stops the search, and FALSE goes back for an id neither
                    // claims.
                    return HandlePageCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ||
                                   HandleFeaturePageCommand(dialog, LOWORD(wParam), HIWORD(wParam))
                               ? TRUE
                               : FALSE;
            }
        case WM_DESTROY:
            // Removed here so the hook never outlives the dialog; clearing g_Dialog makes any
            // later hook call ignore the keys.
            if (g_PageKeyHook != nullptr) UnhookWindowsHookEx(g_PageKeyHook);
            g_PageKeyHook = nullptr;
            g_Dialog = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

void ShowOptionsDialog() {
    // Modal on the main window; the result is discarded, since OK has already applied and saved
    // everything.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), g_Shell.MainWindow, OptionsDialogProc, 0);
}
