// The labels of the program's dialogs as a screen reader and the keyboard
// meet them: each field has a label right before it in tab order, the
// label's text is the one the user hears, its mnemonic is unique in its
// dialog and Alt with it moves the focus to the field. Also the tray menu's
// items, each with a key of its own.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

#include "app/tray.h"
#include "resources/dialog_ids.h"
#include "storage/bookmark_ids.h"
#include "tests/support/e2e.h"

namespace {

struct LabelledField {
    const wchar_t* label;
    wchar_t key;  // the label's mnemonic, upper case
    int field;    // the control it names
};

struct DialogLabels {
    int dialog;
    const wchar_t* caption;
    std::vector<LabelledField> fields;  // in tab order
};

const DialogLabels kDialogs[] = {
    {IDD_HOTKEY,
     L"Assign Global Hotkey",
     {{L"&Action:", L'A', IDC_HOTKEY_ACTION}, {L"&Hotkey:", L'H', IDC_HOTKEY_KEY}}},
    {IDD_OPEN_URL, L"Open URL", {{L"Enter stream &URL (http/https):", L'U', IDC_OPEN_URL_ADDRESS}}},
    {IDD_JUMP_TO_TIME, L"Jump to Time", {{L"Enter &time (mm:ss or hh:mm:ss):", L'T', IDC_JUMP_TIME}}},
    {IDD_BOOKMARKS,
     L"Bookmarks",
     {{L"&Show:", L'S', IDC_BOOKMARK_FILTER},
      {L"&Bookmarks: Enter = jump, Delete = remove, Escape = close", L'B', IDC_BOOKMARK_LIST}}},
    {IDD_ADD_STATION,
     L"Add Radio Station",
     {{L"Station &name:", L'N', IDC_STATION_NAME}, {L"Stream &URL:", L'U', IDC_STATION_URL}}},
    {IDD_PLAYLIST_MANAGER,
     L"Playlist Manager",
     {{L"&Playlist:  Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close", L'P',
       IDC_PLAYLIST_LIST}}},
};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One dialog of the program's resources, made from its template with a
// procedure that does nothing, shown so the focus can move in it.
class TemplateDialog {
  public:
    explicit TemplateDialog(int id) {
        dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, PlainDialogProc, 0);
        if (dialog_ != nullptr) ShowWindow(dialog_, SW_SHOW);
    }
    ~TemplateDialog() {
        if (dialog_ != nullptr) DestroyWindow(dialog_);
    }
    HWND Get() const { return dialog_; }

    // The controls in tab order.
    std::vector<HWND> Controls() const {
        std::vector<HWND> controls;
        for (HWND c = GetWindow(dialog_, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
            controls.push_back(c);
        return controls;
    }

    // Alt with key, as the dialog manager takes it from the focused control.
    void PressAlt(wchar_t key) const {
        MSG message{};
        message.hwnd = GetFocus() != nullptr ? GetFocus() : dialog_;
        message.message = WM_SYSCHAR;
        message.wParam = std::towlower(key);
        message.lParam = 1 | (1L << 29);  // one press, Alt down
        IsDialogMessageW(dialog_, &message);
    }

  private:
    HWND dialog_ = nullptr;
};

TEST(DialogLabels, EveryFieldHasItsLabelBeforeItWithAKeyOfItsOwn) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    for (const DialogLabels& d : kDialogs) {
        SCOPED_TRACE(E2eToUtf8(d.caption));
        TemplateDialog dialog(d.dialog);
        ASSERT_NE(dialog.Get(), nullptr);
        EXPECT_EQ(E2eWindowText(dialog.Get()), d.caption);

        // Every static is the label of the field that follows it, and every
        // field has one; buttons name themselves.
        std::vector<std::wstring> labels;
        std::vector<int> fields;
        std::vector<wchar_t> keys;
        const std::vector<HWND> controls = dialog.Controls();
        for (size_t i = 0; i < controls.size(); ++i) {
            const std::wstring kind = E2eWindowClass(controls[i]);
            const std::wstring text = E2eWindowText(controls[i]);
            if (E2eMnemonic(text) != 0) keys.push_back(E2eMnemonic(text));
            if (kind == L"Button") continue;
            if (kind == L"Static") {
                ASSERT_LT(i + 1, controls.size()) << "a label with nothing after it: " << E2eToUtf8(text);
                EXPECT_NE(E2eWindowClass(controls[i + 1]), L"Static") << E2eToUtf8(text);
                continue;
            }
            ASSERT_GT(i, 0u) << "a field without a label";
            ASSERT_EQ(E2eWindowClass(controls[i - 1]), L"Static") << "control " << GetDlgCtrlID(controls[i]);
            EXPECT_NE(GetWindowLongW(controls[i], GWL_STYLE) & WS_TABSTOP, 0) << GetDlgCtrlID(controls[i]);
            labels.push_back(E2eWindowText(controls[i - 1]));
            fields.push_back(GetDlgCtrlID(controls[i]));
        }
        std::vector<std::wstring> expectedLabels;
        std::vector<int> expectedFields;
        for (const LabelledField& f : d.fields) {
            expectedLabels.push_back(f.label);
            expectedFields.push_back(f.field);
        }
        EXPECT_EQ(labels, expectedLabels);
        EXPECT_EQ(fields, expectedFields);
        for (size_t i = 0; i < keys.size(); ++i) {
            for (size_t j = i + 1; j < keys.size(); ++j)
                EXPECT_NE(keys[i], keys[j]) << "two controls share the key " << E2eToUtf8(std::wstring(1, keys[i]));
        }

        // Alt with each label's key reaches its field, from the last field
        // backwards so each press really moves the focus.
        for (auto f = d.fields.rbegin(); f != d.fields.rend(); ++f) {
            SCOPED_TRACE(E2eToUtf8(f->label));
            EXPECT_EQ(E2eMnemonic(f->label), f->key);
            SetFocus(GetDlgItem(dialog.Get(), IDCANCEL) != nullptr ? GetDlgItem(dialog.Get(), IDCANCEL)
                                                                    : dialog.Get());
            dialog.PressAlt(f->key);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog.Get(), f->field));
        }
    }
}

struct TrayItem {
    const wchar_t* text;  // null for a separator
    UINT command;
};

TEST(TrayMenu, ItemsIdsAndOrderWithAKeyEach) {
    const TrayItem expected[] = {
        {L"&Restore", 700}, {nullptr, 0},     {L"&Play/Pause", 201}, {L"&Stop", 202},
        {L"Pre&vious", 203}, {L"&Next", 204}, {nullptr, 0},          {L"E&xit", 701},
    };
    HMENU menu = CreateTrayMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(std::size(expected)));
    std::vector<wchar_t> keys;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        SCOPED_TRACE(i);
        const TrayItem& item = expected[i];
        const bool separator = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        EXPECT_EQ(separator, item.text == nullptr);
        if (item.text == nullptr) continue;
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, item.text);
        EXPECT_EQ(GetMenuItemID(menu, i), item.command);
        const wchar_t key = E2eMnemonic(text);
        EXPECT_NE(key, 0);
        for (wchar_t other : keys) EXPECT_NE(other, key) << "two items share the key " << E2eToUtf8(std::wstring(1, key));
        keys.push_back(key);
    }
    DestroyMenu(menu);
}

}  // namespace
