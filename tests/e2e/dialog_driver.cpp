/*
 * Helpers that drive another process's windows from the test process. Dialogs are found by polling
 * the process's visible top-level "#32770" windows. Controls are filled with WM_SETTEXT, and the
 * dialog then gets the WM_COMMAND a click would send. Tree item texts are read through memory
 * allocated inside the target process. List boxes are set with posted messages, so the changes
 * queue behind keys already posted. PressKeys first brings the dialog forward and then sends real
 * input. The clipboard helpers place every format in one open, and ClipboardLease serializes
 * clipboard use through a named mutex.
 */
#include "tests/e2e/dialog_driver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/commands.h"
#include "resources/dialog_ids.h"
#include "tests/support/e2e.h"

// Polls until a matching dialog shows; found stays null when the time limit passes first.
HWND WaitForDialog(DWORD processId, const std::wstring& caption, DWORD timeoutMs) {
    HWND found = nullptr;
    E2eWaitFor(
        [&] {
            for (HWND dialog : E2eTopLevelWindows(processId, L"#32770")) {
                if (!IsWindowVisible(dialog)) continue;
                if (caption.empty() || E2eWindowText(dialog) == caption) {
                    found = dialog;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool OpenThroughOpenUrlDialog(HWND window, DWORD processId, const std::wstring& text) {
    // The && chain stops at the first failure, so no typing is tried when the dialog never
    // appears.
    if (!E2ePostCommand(window, CMD_OPEN_URL)) return false;
    HWND dialog = WaitForDialog(processId, L"Open URL");
    return dialog != nullptr &&
           E2eSend(GetDlgItem(dialog, IDC_OPEN_URL_ADDRESS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) &&
           E2ePressButton(dialog, IDOK);
}

bool TypeIntoOpenDialog(HWND dialog, const std::wstring& text) {
    // The file-name box: combo box cmb13 with its edit, or edit edt1.
    HWND box = GetDlgItem(dialog, 0x47C);
    // With the combo box present its Edit child is used, otherwise edt1; a combo box without an
    // Edit child takes the text itself.
    HWND edit = box != nullptr ? FindWindowExW(box, nullptr, L"Edit", nullptr) : GetDlgItem(dialog, 0x480);
    if (edit == nullptr) edit = box;
    if (edit == nullptr) return false;
    LRESULT ignored = 0;
    if (!E2eSend(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &ignored)) return false;
    HWND open = GetDlgItem(dialog, IDOK);
    // The dialog receives the same WM_COMMAND that clicking Open sends, instead of a simulated
    // click.
    return open != nullptr &&
           E2eSend(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(open), &ignored);
}

namespace {

// The text of a tree item of another process, read through its memory.
std::wstring TreeItemText(HANDLE process, HWND tree, LRESULT item) {
    // The TVITEMW and its 260-character text buffer share one block in the target process, with
    // the text right after the struct, because TVM_GETITEMW's pointer must be valid in the tree's
    // own process.
    const size_t chars = 260;
    BYTE* remote = static_cast<BYTE*>(
        VirtualAllocEx(process, nullptr, sizeof(TVITEMW) + chars * 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (remote == nullptr) return std::wstring();
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = reinterpret_cast<HTREEITEM>(item);
    query.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    query.cchTextMax = chars;
    SIZE_T done = 0;
    std::wstring text(chars, L'\0');
    if (WriteProcessMemory(process, remote, &query, sizeof query, &done) &&
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)))
        ReadProcessMemory(process, remote + sizeof(TVITEMW), &text[0], chars * 2, &done);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    // Cuts the text at its first null; when any step failed the buffer stays all nulls, so the
    // result is empty.
    text.resize(wcslen(text.c_str()));
    return text;
}

// The child of item, expanded first, whose text matches.
LRESULT FindChild(HANDLE process, HWND tree, LRESULT item, const std::function<bool(const std::wstring&)>& matches) {
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, item);
    // Walks the first child and then its siblings; 0 means no child matched, which callers treat
    // as not found.
    for (LRESULT child = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, item); child != 0;
         child = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, child))
        if (matches(TreeItemText(process, tree, child))) return child;
    return 0;
}

// Compared without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

bool ChooseInFolderDialog(HANDLE process, HWND dialog, const std::wstring& folder) {
    std::vector<HWND> trees = E2eChildWindows(dialog, L"SysTreeView32");
    // Only drive paths are accepted: at least three characters with a colon at index 1, as in
    // "C:\...".
    if (trees.empty() || folder.size() < 3 || folder[1] != L':') return false;
    HWND tree = trees[0];
    // Down the tree as a user opens it: the computer, the drive, then each
    // folder of the path; then OK. The dialog fills its tree while it starts,
    // after its controls exist, so the walk is tried again until it gets
    // through; the first name it could not find is reported.
    struct Step {
        std::wstring name;
        bool part;  // of the text (the computer, the drive), or the whole text
    };
    // For "C:\Music\Live" the steps are "Computer" and "C:" (each matched as part of the item
    // text), then "Music" and "Live" (each matched as a whole name). The split starts at index 3,
    // just past "C:\".
    std::vector<Step> steps = {{L"Computer", true}, {folder.substr(0, 2), true}};
    for (size_t at = 3; at < folder.size();) {
        size_t end = folder.find(L'\\', at);
        if (end == std::wstring::npos) end = folder.size();
        steps.push_back({folder.substr(at, end - at), false});
        at = end + 1;
    }
    LRESULT item = 0;
    std::wstring missing;
    // Each retry starts again from the root item. missing keeps the name of the step that failed
    // last.
    E2eWaitFor([&] {
        item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        for (const Step& step : steps) {
            item = FindChild(process, tree, item, [&](const std::wstring& text) {
                return step.part ? text.find(step.name) != std::wstring::npos : SameName(text, step.name);
            });
            if (item == 0) {
                missing = step.name;
                return false;
            }
        }
        return true;
    });
    // item is 0 only when the last attempt stopped at a missing step.
    if (item == 0) {
        ADD_FAILURE() << "the folder dialog does not list " << E2eToUtf8(folder) << ": no " << E2eToUtf8(missing);
        return false;
    }
    // TVGN_CARET selects the item as the user's cursor would, before OK is sent as a click.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, item);
    LRESULT ignored = 0;
    HWND button = GetDlgItem(dialog, IDOK);
    return button != nullptr &&
           E2eSend(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button), &ignored);
}

std::vector<std::wstring> ListLines(HWND list) {
    std::vector<std::wstring> lines;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        // A negative length (LB_ERR) ends the reading, leaving only the lines read so far.
        if (length < 0) break;
        // One extra character holds the terminator that LB_GETTEXT writes.
        std::wstring line(static_cast<size_t>(length) + 1, L'\0');
        LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]));
        line.resize(got > 0 ? static_cast<size_t>(got) : 0);
        lines.push_back(line);
    }
    return lines;
}

std::vector<int> ListSelection(HWND list) {
    std::vector<int> selected;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, LB_GETSEL, i, 0) > 0) selected.push_back(static_cast<int>(i));
    return selected;
}

int ListFocus(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0)); }

bool SelectItems(HWND list, const std::vector<int>& items) {
    // Posted, not sent: the list handles sent messages before the keys
    // already posted to it, so a key posted just before would otherwise
    // find the new selection.
    if (!E2ePost(list, LB_SETSEL, FALSE, -1)) return false;
    for (int item : items)
        if (!E2ePost(list, LB_SETSEL, TRUE, item)) return false;
    // An empty items list only clears the selection and leaves the caret where it is.
    if (!items.empty() && !E2ePost(list, LB_SETCARETINDEX, items.front(), FALSE)) return false;
    // The indices are sorted and made unique to match ListSelection's form: {3, 1, 3} is awaited
    // as {1, 3}, with the focus on 3.
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return E2eWaitFor([&] {
        return ListSelection(list) == sorted && (items.empty() || ListFocus(list) == items.front());
    });
}

bool PostKey(HWND list, WORD key, bool alt) {
    // Alt's context bit (29) marks a key pressed with Alt.
    LPARAM flags = 1 | (alt ? (1 << 29) : 0);
    if (!E2ePost(list, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, flags)) return false;
    return E2ePost(list, alt ? WM_SYSKEYUP : WM_KEYUP, key, flags | (1u << 30) | (1u << 31));
}

bool PressCtrlKey(HWND dialog, HWND list, WORD key) { return PressKeys(dialog, list, {VK_CONTROL, key}); }

bool PressKeys(HWND dialog, HWND target, const std::vector<WORD>& keys) {
    // Real input goes to whatever window is in front: never to another
    // test's window that came forward meanwhile.
    if (!E2eWaitFor([&] { return SetForegroundWindow(dialog) && GetForegroundWindow() == dialog; }, 5000)) return false;
    // Input goes to the focused window of the foreground thread.
    DWORD thread = GetWindowThreadProcessId(target, nullptr);
    // Attaching the test thread's input to the target's thread lets SetFocus reach a window of
    // another thread. The two are detached again right after.
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetFocus(target);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    // Presses fill the front half and releases fill the back half in mirror order: {Ctrl, C}
    // becomes Ctrl down, C down, C up, Ctrl up.
    std::vector<INPUT> input(keys.size() * 2);
    for (size_t i = 0; i < keys.size(); ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i];
        INPUT& release = input[input.size() - 1 - i];
        release.type = INPUT_KEYBOARD;
        release.ki.wVk = keys[i];
        release.ki.dwFlags = KEYEVENTF_KEYUP;
    }
    // Succeeds only when SendInput inserted every event.
    return SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)) == input.size();
}

bool PickListItem(HWND dialog, int control, int item) {
    HWND combo = GetDlgItem(dialog, control);
    return combo != nullptr && E2eSend(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0) &&
           E2eSend(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

bool SetCheckBox(HWND dialog, int control, bool checked) {
    HWND box = GetDlgItem(dialog, control);
    return box != nullptr && E2eSend(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0) &&
           E2eSend(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

ClipboardLease::ClipboardLease() {
    // A named mutex is shared by every process using this name. The wait lasts up to 120 s; a
    // timeout or a failed wait leaves held_ false.
    mutex_ = CreateMutexW(nullptr, FALSE, L"CorvantaTestsClipboard");
    if (mutex_ == nullptr) return;
    // An abandoned lease (its test crashed) passes to the next test.
    const DWORD waited = WaitForSingleObject(mutex_, 120000);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

ClipboardLease::~ClipboardLease() {
    // Releases only a mutex actually taken; the handle is closed either way.
    if (held_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

namespace {

struct ClipboardFormat {
    UINT format;
    const void* data;
    size_t bytes;
};

// Replaces the clipboard's contents with these formats, all at once.
bool PutOnClipboard(const std::vector<ClipboardFormat>& formats) {
    std::vector<HGLOBAL> blocks;
    for (const ClipboardFormat& f : formats) {
        // If any allocation fails the loop stops, and the size check below then frees the blocks
        // already made.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, f.bytes);
        if (memory == nullptr) break;
        std::memcpy(GlobalLock(memory), f.data, f.bytes);
        GlobalUnlock(memory);
        blocks.push_back(memory);
    }
    bool opened = blocks.size() == formats.size() &&
                  E2eWaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 5000);
    if (!opened) {
        for (HGLOBAL memory : blocks) GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    bool ok = true;
    for (size_t i = 0; i < formats.size(); ++i) {
        // The clipboard owns a block once it took it.
        if (SetClipboardData(formats[i].format, blocks[i]) == nullptr) {
            GlobalFree(blocks[i]);
            ok = false;
        }
    }
    CloseClipboard();
    return ok;
}

}  // namespace

bool PutTextOnClipboard(const std::wstring& text) {
    // The byte count includes the terminating null.
    return PutOnClipboard({{CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)}});
}

bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, const std::wstring& text) {
    std::wstring names;
    for (const std::wstring& path : paths) names += path + L'\0';
    names += L'\0';
    // CF_HDROP layout: a DROPFILES header followed by wide names, each null-terminated, with one
    // more null at the end. For {"a", "b"} the list is "a\0b\0\0". The zero-filled vector leaves
    // the other header fields zero.
    std::vector<char> drop(sizeof(DROPFILES) + names.size() * sizeof(wchar_t), 0);
    auto* header = reinterpret_cast<DROPFILES*>(drop.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(drop.data() + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    std::vector<ClipboardFormat> formats = {{CF_HDROP, drop.data(), drop.size()}};
    if (!text.empty()) formats.push_back({CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)});
    return PutOnClipboard(formats);
}
