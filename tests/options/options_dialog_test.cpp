// Dialog 500 from this program's own copy of the resources, run modally on a
// thread of its own over settings loaded from a scratch file and the audio
// library on made-up devices, driven by the messages a user's clicks and
// keys produce.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "options/options.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_test.h"
#include "playback/playback_state.h"
#include "resources/dialog_ids.h"
#include "settings/settings.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/options/options_dialog_run.h"
#include "tests/support/e2e.h"
#include "tests/support/scratch_folder.h"

namespace {

// The devices the library offers: the second is the system's default.
const AudioTestDevice kDevices[] = {
    {"Speakers", BASS_DEVICE_ENABLED, false},
    {"Unplugged", 0, false},
    {"Headphones", BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT, false},
};

DWORD CALLBACK Silence(HSTREAM, void* buffer, DWORD length, void*) {
    ZeroMemory(buffer, length);
    return length;
}

class OptionsDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        AudioTestSetDeviceList(kDevices, 3);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
        g_Playback = PlaybackState();
        LoadSettingsWith(L"");
    }
    void TearDown() override {
        if (g_Playback.PlaybackStream != 0) BASS_StreamFree(g_Playback.PlaybackStream);
        g_Playback = PlaybackState();
        BASS_Free();
        AudioTestUseRealDevices();
    }
    // Settings as the program loads them, from a file that holds only text.
    void LoadSettingsWith(const std::wstring& text) {
        ini_ = (TestScratchFolder() / L"Corvanta.ini").wstring();
        ASSERT_TRUE(E2eWriteFile(ini_, E2eUtf16File(text)));
        g_Settings = AppSettings();
        LoadSettingsFromFile(ini_);
    }
    std::wstring ini_;
};

// ---- Pages

// The controls the Part names for each page; a page's labels join them.
const std::vector<std::vector<int>> kPartControls = {
    {502, 503, 504, 505, 531, 532, 539, 506, 507},
    {830, 831, 832, 833, 834},
    {840, 841, 842},
    {510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 900},
    {520, 521, 522, 523, 524, 525, 526, 527, 528, 529, 530, 534, 535, 536, 537, 538},
    {544, 540, 541, 542, 543},
    {550, 551, 552, 553, 554, 560, 561, 562, 563, 564, 565, 920, 921, 922},
    {570, 571, 572, 573, 574, 575, 576},
    {760, 761, 762},
    {580, 581, 582, 583, 584, 585, 586, 587},
    {590, 591, 592, 593, 594, 595, 596, 597},
    {610},
    {620, 621, 622, 623},
};

bool IsFrame(int id) { return id == IDC_OPTIONS_TABS || id == IDOK || id == IDCANCEL; }

std::vector<HWND> PageWindows(HWND dialog) {
    std::vector<HWND> windows;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (!IsFrame(GetDlgCtrlID(child))) windows.push_back(child);
    return windows;
}

std::set<int> VisibleControls(HWND dialog) {
    std::set<int> ids;
    for (HWND child : PageWindows(dialog))
        if (IsWindowVisible(child)) ids.insert(GetDlgCtrlID(child));
    return ids;
}

// What the page test asks of the page on show: exactly its controls, a
// label before every field, a key on every box and button, no mnemonic
// twice, the focus on something seen.
void ExpectPageShown(OptionsDialogRun& run, int page) {
    SCOPED_TRACE(E2eToUtf8(OptionsPageTable[page].tabText));
    const OptionsPage& row = OptionsPageTable[page];
    EXPECT_EQ(VisibleControls(run.dialog), std::set<int>(row.controls, row.controls + row.controlCount));
    if (page < static_cast<int>(kPartControls.size())) {
        for (int id : kPartControls[page]) EXPECT_TRUE(IsWindowVisible(run.Item(id))) << id;
    }

    std::map<wchar_t, int> mnemonics;
    for (HWND child : PageWindows(run.dialog)) {
        if (!IsWindowVisible(child)) continue;
        const int id = GetDlgCtrlID(child);
        const std::wstring kind = E2eWindowClass(child);
        if (kind == L"Edit" || kind == L"ComboBox" || kind == L"ListBox") {
            HWND label = GetWindow(child, GW_HWNDPREV);
            EXPECT_TRUE(label != nullptr && E2eWindowClass(label) == L"Static" && IsWindowVisible(label) &&
                        E2eMnemonic(E2eWindowText(label)) != 0)
                << "no label with a key before " << id;
        }
        const wchar_t key = E2eMnemonic(E2eWindowText(child));
        // A box or button the user cannot reach by a key is one a screen
        // reader user has to tab through the page to find.
        const LONG buttonType = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
        if (kind == L"Button" && buttonType != BS_GROUPBOX) EXPECT_NE(key, 0) << "no key on " << id;
        if (key == 0) continue;
        EXPECT_EQ(mnemonics.count(key), 0u) << "&" << char(key) << " on " << id << " and " << mnemonics[key];
        mnemonics[key] = id;
    }
    // Another test's window coming to the front takes the focus from the
    // dialog's thread; the dialog gives it back to the control it had when
    // it is in front again.
    ASSERT_TRUE(E2eWaitFor(
        [&] { return SetForegroundWindow(run.dialog) && GetForegroundWindow() == run.dialog && run.Focus() != nullptr; }))
        << "the dialog never had the focus back";
    HWND focus = run.Focus();
    EXPECT_TRUE(focus != nullptr && IsWindowVisible(focus) && IsChild(run.dialog, focus))
        << "focus on a hidden control";
}

// The first visible control that takes the focus, or the tab control.
HWND FocusablePageControl(OptionsDialogRun& run) {
    for (HWND child : PageWindows(run.dialog))
        if (IsWindowVisible(child) && (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0) return child;
    return run.Item(IDC_OPTIONS_TABS);
}

void SelectTab(OptionsDialogRun& run, int page) {
    HWND tabs = run.Item(IDC_OPTIONS_TABS);
    ASSERT_TRUE(E2eSend(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0));
    NMHDR change{tabs, IDC_OPTIONS_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    ASSERT_TRUE(E2eSend(run.dialog, WM_NOTIFY, IDC_OPTIONS_TABS, reinterpret_cast<LPARAM>(&change)));
}

int CurrentTab(OptionsDialogRun& run) {
    return static_cast<int>(SendMessageW(run.Item(IDC_OPTIONS_TABS), TCM_GETCURSEL, 0, 0));
}

// Waits until the dialog shows page after a key: the tab control shows it
// first, and the dialog's thread has handled the key whole (the page's
// controls shown, the focus moved) once it answers a message sent after.
bool WaitForPageByKey(OptionsDialogRun& run, int page) {
    return E2eWaitFor([&] { return CurrentTab(run) == page; }) && E2eSend(run.dialog, WM_NULL, 0, 0);
}

void FocusOn(OptionsDialogRun& run, HWND control) {
    ASSERT_TRUE(E2eSend(run.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE));
}

TEST_F(OptionsDialog, EveryPageShowsItsOwnControlsWithLabelsAndKeysByTabAndByCtrlTab) {
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(E2eWindowText(run.dialog), L"Options");
    HWND tabs = run.Item(IDC_OPTIONS_TABS);
    ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), OptionsPageCount);
    for (int page = 0; page < OptionsPageCount; ++page) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, page, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(text), OptionsPageTable[page].tabText);
    }

    // Every control but the frame belongs to exactly one page, labels too.
    std::map<int, int> pagesOf;
    for (const OptionsPage& row : OptionsPageTable)
        for (int i = 0; i < row.controlCount; ++i) ++pagesOf[row.controls[i]];
    for (HWND child : PageWindows(run.dialog)) EXPECT_EQ(pagesOf[GetDlgCtrlID(child)], 1) << GetDlgCtrlID(child);

    // It opens on Playback.
    EXPECT_EQ(CurrentTab(run), 0);
    ExpectPageShown(run, 0);

    // By the tab control, from a control of the page that goes.
    for (int page = 0; page < OptionsPageCount; ++page) {
        FocusOn(run, FocusablePageControl(run));
        SelectTab(run, (page + 1) % OptionsPageCount);
        ExpectPageShown(run, (page + 1) % OptionsPageCount);
    }
    ASSERT_EQ(CurrentTab(run), 0);

    // By Ctrl+Tab from a control of the page, all the way round, and back
    // by Ctrl+Shift+Tab.
    for (int step = 1; step <= OptionsPageCount; ++step) {
        const int page = step % OptionsPageCount;
        ASSERT_TRUE(PressKeys(run.dialog, FocusablePageControl(run), {VK_CONTROL, VK_TAB}));
        ASSERT_TRUE(WaitForPageByKey(run, page)) << "Ctrl+Tab to page " << page;
        ExpectPageShown(run, page);
    }
    ASSERT_TRUE(PressKeys(run.dialog, FocusablePageControl(run), {VK_CONTROL, VK_SHIFT, VK_TAB}));
    ASSERT_TRUE(WaitForPageByKey(run, OptionsPageCount - 1)) << "Ctrl+Shift+Tab";
    ExpectPageShown(run, OptionsPageCount - 1);

    // Escape is Cancel.
    ASSERT_TRUE(PressKeys(run.dialog, FocusablePageControl(run), {VK_ESCAPE}));
    EXPECT_EQ(run.Result(), IDCANCEL);
}

// The colour a control paints at a point of its client area, drawn into a
// bitmap as the control paints itself on screen.
COLORREF PaintedColour(HWND control, POINT at) {
    RECT client;
    GetClientRect(control, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH unpainted = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &client, unpainted);
    DeleteObject(unpainted);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF colour = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
}

// Labels and boxes lie on the tab control's page: each fills its
// background with the page's colour, not with patches of the dialog's.
TEST_F(OptionsDialog, LabelsAndBoxesAreDrawnOnThePagesOwnBackground) {
    OptionsDialogRun run;
    ASSERT_NE(run.dialog, nullptr);
    HWND tabs = run.Item(IDC_OPTIONS_TABS);
    for (int id : {IDC_OUTPUT_DEVICE_LABEL, IDC_ALLOW_AMPLIFY, IDC_REMEMBER_POSITION_LABEL}) {
        SCOPED_TRACE(id);
        HWND control = run.Item(id);
        RECT box;
        GetClientRect(control, &box);
        // The far end of the control, past its text.
        POINT own = {box.right - 2, box.bottom / 2};
        POINT onTabs = own;
        MapWindowPoints(control, tabs, &onTabs, 1);
        const COLORREF page = PaintedColour(tabs, onTabs);
        ASSERT_NE(page, RGB(255, 0, 255)) << "the tab control painted nothing";
        EXPECT_EQ(PaintedColour(control, own), page);
    }
}

// ---- Values

const OptionsValueCase kValueCases[] = {
    {"a volume step not in the list opens on 2% and stores it", L"[Playback]\r\nVolumeStep=3\r\n",
     [](OptionsDialogRun& run) { EXPECT_EQ(SelectedText(run.Item(IDC_VOLUME_STEP)), L"2%"); }, nullptr,
     [] { EXPECT_FLOAT_EQ(g_Settings.VolumeStep, 0.02f); }},
    {"a chosen volume step and remember-position time", L"", nullptr,
     [](OptionsDialogRun& run) {
         ASSERT_TRUE(PickListItem(run.dialog, IDC_VOLUME_STEP, 6));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_REMEMBER_POSITION, 5));
     },
     [] {
         EXPECT_FLOAT_EQ(g_Settings.VolumeStep, 0.25f);
         EXPECT_EQ(g_Settings.RememberPosMinutes, 45);
     }},
    {"a bitrate and a remember-position time not in their lists become 192 and Off",
     L"[Recording]\r\nBitrate=200\r\nFormat=1\r\n[Playback]\r\nRememberPosMinutes=15\r\n",
     [](OptionsDialogRun& run) {
         EXPECT_EQ(SelectedText(run.Item(IDC_RECORDING_BITRATE)), L"192 kbps");
         EXPECT_EQ(SelectedText(run.Item(IDC_REMEMBER_POSITION)), L"Off");
         EXPECT_EQ(SelectedText(run.Item(IDC_RECORDING_FORMAT)), L"MP3");
     },
     nullptr,
     [] {
         EXPECT_EQ(g_Settings.RecordingBitrate, 192);
         EXPECT_EQ(g_Settings.RememberPosMinutes, 0);
         EXPECT_EQ(g_Settings.RecordingFormat, 1);
     }},
    {"FLAC disables the bitrate list at once and OGG enables it", L"[Recording]\r\nFormat=3\r\nBitrate=320\r\n",
     [](OptionsDialogRun& run) { EXPECT_FALSE(IsWindowEnabled(run.Item(IDC_RECORDING_BITRATE))); },
     [](OptionsDialogRun& run) {
         ASSERT_TRUE(PickListItem(run.dialog, IDC_RECORDING_FORMAT, 2));
         EXPECT_TRUE(IsWindowEnabled(run.Item(IDC_RECORDING_BITRATE)));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_RECORDING_FORMAT, 3));
         EXPECT_FALSE(IsWindowEnabled(run.Item(IDC_RECORDING_BITRATE)));
         ASSERT_TRUE(PickListItem(run.dialog, IDC_RECORDING_FORMAT, 2));
         EXPECT_TRUE(IsWindowEnabled(run.Item(IDC_RECORDING_BITRATE)));
     },
     [] {
         EXPECT_EQ(g_Settings.RecordingFormat, 2);
         EXPECT_EQ(g_Settings.RecordingBitrate, 320);
     }},
    {"unchecking the current seek row moves it to the first row on",
     L"[Movement]\r\nSeek5s=1\r\nSeek1m=1\r\nCurrentSeek=4\r\n",
     [](OptionsDialogRun& run) {
         EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_SEEK_5_SECONDS));
         EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_SEEK_1_MINUTE));
         EXPECT_FALSE(IsDlgButtonChecked(run.dialog, IDC_SEEK_1_SECOND));
     },
     [](OptionsDialogRun& run) { ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SEEK_1_MINUTE, false)); },
     [] {
         EXPECT_EQ(g_Settings.CurrentSeek, 1);
         EXPECT_FALSE(g_Settings.SeekAmountEnabled[4]);
     }},
    {"with every time and track row off the current seek amount stays",
     L"[Movement]\r\nSeek5s=1\r\nSeek1m=1\r\nCurrentSeek=4\r\nChapterSeek=1\r\n", nullptr,
     [](OptionsDialogRun& run) {
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SEEK_5_SECONDS, false));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SEEK_1_MINUTE, false));
     },
     [] {
         EXPECT_EQ(g_Settings.CurrentSeek, 4);
         EXPECT_TRUE(g_Settings.SeekAmountEnabled[10]);
         for (int row = 0; row < 10; ++row) EXPECT_FALSE(g_Settings.SeekAmountEnabled[row]) << row;
     }},
    {"AllowAmplify off brings a volume of 250% down to 100%", L"[Playback]\r\nAllowAmplify=1\r\nVolume=250\r\n",
     [](OptionsDialogRun& run) { EXPECT_TRUE(IsDlgButtonChecked(run.dialog, IDC_ALLOW_AMPLIFY)); },
     [](OptionsDialogRun& run) { ASSERT_TRUE(SetCheckBox(run.dialog, IDC_ALLOW_AMPLIFY, false)); },
     [] {
         EXPECT_FALSE(g_Settings.AllowAmplify);
         EXPECT_FLOAT_EQ(g_Settings.Volume, 1.0f);
     }},
    {"AllowAmplify kept on keeps the volume", L"[Playback]\r\nAllowAmplify=1\r\nVolume=250\r\n", nullptr, nullptr,
     [] {
         EXPECT_TRUE(g_Settings.AllowAmplify);
         EXPECT_FLOAT_EQ(g_Settings.Volume, 2.5f);
     }},
    {"the texts keep what the settings file keeps", L"[Recording]\r\nPath=C:\\Rec\r\nTemplate=%Y\r\n",
     [](OptionsDialogRun& run) {
         EXPECT_EQ(E2eWindowText(run.Item(IDC_RECORDING_FOLDER)), L"C:\\Rec");
         EXPECT_EQ(E2eWindowText(run.Item(IDC_RECORDING_TEMPLATE)), L"%Y");
         for (int id : {IDC_RECORDING_FOLDER, IDC_RECORDING_TEMPLATE})
             EXPECT_EQ(SendMessageW(run.Item(id), EM_GETLIMITTEXT, 0, 0), 511) << id;
     },
     [](OptionsDialogRun& run) {
         ASSERT_TRUE(E2eSend(run.Item(IDC_RECORDING_TEMPLATE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"take-%H")));
     },
     [] {
         EXPECT_EQ(g_Settings.RecordingPath, L"C:\\Rec");
         EXPECT_EQ(g_Settings.RecordingTemplate, L"take-%H");
     }},
    {"the speech and playback switches",
     L"[Speech]\r\nTrackChange=0\r\nVolume=1\r\n[Playback]\r\nRememberState=0\r\nShowTitleInWindow=1\r\n", nullptr,
     [](OptionsDialogRun& run) {
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SPEAK_TRACK_CHANGE, true));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SPEAK_VOLUME, false));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_REMEMBER_STATE, true));
         ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SHOW_TITLE, false));
     },
     [] {
         EXPECT_TRUE(g_Settings.SpeakTrackChange);
         EXPECT_FALSE(g_Settings.SpeakVolume);
         EXPECT_TRUE(g_Settings.SpeakEffect);
         EXPECT_TRUE(g_Settings.RememberState);
         EXPECT_FALSE(g_Settings.ShowTitleInWindow);
     }},
};

TEST_F(OptionsDialog, OkStoresEachValueAsItsListAndRulesSay) {
    for (const OptionsValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        LoadSettingsWith(c.ini);
        ASSERT_NO_FATAL_FAILURE(RunThroughOk(c));
        // What OK stored is in the file, and loads back as it was. (Not the
        // current seek amount: with no time or track row on, the dialog
        // keeps it where it was, and a load then moves it to row 1.)
        const AppSettings stored = g_Settings;
        g_Settings = AppSettings();
        LoadSettingsFromFile(ini_);
        EXPECT_FLOAT_EQ(g_Settings.VolumeStep, stored.VolumeStep);
        EXPECT_EQ(g_Settings.RememberPosMinutes, stored.RememberPosMinutes);
        EXPECT_EQ(g_Settings.RecordingFormat, stored.RecordingFormat);
        EXPECT_EQ(g_Settings.RecordingBitrate, stored.RecordingBitrate);
        EXPECT_EQ(g_Settings.RecordingTemplate, stored.RecordingTemplate);
        EXPECT_FLOAT_EQ(g_Settings.Volume, stored.Volume);
    }
}

TEST_F(OptionsDialog, CancelStoresNothingButTheRecordingFolderFilledInAtOpening) {
    LoadSettingsWith(L"[Playback]\r\nVolumeStep=5\r\n");
    const std::string before = E2eReadFile(ini_).value_or("");
    {
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        // The music folder stands in the field and in the setting at once.
        EXPECT_FALSE(g_Settings.RecordingPath.empty());
        EXPECT_EQ(E2eWindowText(run.Item(IDC_RECORDING_FOLDER)), g_Settings.RecordingPath);
        ASSERT_TRUE(PickListItem(run.dialog, IDC_VOLUME_STEP, 0));
        ASSERT_TRUE(SetCheckBox(run.dialog, IDC_SPEAK_EFFECT, false));
        ASSERT_EQ(run.Press(IDCANCEL), IDCANCEL);
    }
    EXPECT_FLOAT_EQ(g_Settings.VolumeStep, 0.05f);
    EXPECT_TRUE(g_Settings.SpeakEffect);
    EXPECT_EQ(E2eReadFile(ini_).value_or(""), before);
}

// ---- The output device

TEST_F(OptionsDialog, DeviceSwitchesOnlyWhenAnotherIsChosen) {
    HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, Silence, nullptr);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    g_Playback.PlaybackStream = stream;

    // On the system's default: OK, twice, changes nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        HWND list = run.Item(IDC_OUTPUT_DEVICE);
        // Enabled devices only, in their order.
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, 0, 0), 1);
        EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, 1, 0), 3);
        EXPECT_EQ(SelectedText(list), L"Headphones");
        // The second time by Enter on the list, which is OK.
        if (round == 0) {
            ASSERT_EQ(run.Press(IDOK), IDOK);
        } else {
            ASSERT_TRUE(PressKeys(run.dialog, list, {VK_RETURN}));
            ASSERT_EQ(run.Result(), IDOK);
        }
        EXPECT_EQ(g_Settings.DeviceName, L"");
        EXPECT_EQ(g_Playback.PlaybackStream, stream);
        EXPECT_EQ(g_Playback.OutputDeviceIndex, -1);
        EXPECT_EQ(BASS_GetDevice(), 3u);
    }

    // Another device chosen: the library moves to it and keeps its name.
    {
        OptionsDialogRun run;
        ASSERT_NE(run.dialog, nullptr);
        ASSERT_TRUE(PickListItem(run.dialog, IDC_OUTPUT_DEVICE, 0));
        ASSERT_EQ(run.Press(IDOK), IDOK);
    }
    EXPECT_EQ(BASS_GetDevice(), 1u);
    EXPECT_EQ(g_Playback.OutputDeviceIndex, 1);
    EXPECT_EQ(g_Settings.DeviceName, L"Speakers");

    // Opened again, it shows that device.
    OptionsDialogRun again;
    ASSERT_NE(again.dialog, nullptr);
    EXPECT_EQ(SelectedText(again.Item(IDC_OUTPUT_DEVICE)), L"Speakers");
}

}  // namespace
