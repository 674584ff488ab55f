// The tray icon of the real corvanta.exe under Wine. Wine's null driver has
// no notification area, so the test stands in for one: a window of class
// "Shell_TrayWnd", to which Wine's Shell_NotifyIconW sends one WM_COPYDATA
// per call (dwData = NIM_ADD, NIM_DELETE, ...; wParam = the icon's window).
// The stand-in takes every call, so the program's adds and deletes can be
// counted.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/commands.h"
#include "app/shell.h"
#include "tests/support/e2e.h"

namespace {

class StandInTray {
  public:
    StandInTray() {
        thread_ = std::thread([this] { Run(); });
        E2eWaitFor([this] { return ready_; });
    }
    ~StandInTray() {
        if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND Window() const { return window_; }

    // The calls of one kind, each with the window it named.
    std::vector<HWND> Calls(DWORD kind) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<HWND> windows;
        for (const auto& call : calls_) {
            if (call.first == kind) windows.push_back(call.second);
        }
        return windows;
    }
    size_t Count(DWORD kind) const { return Calls(kind).size(); }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<StandInTray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
            case WM_COPYDATA: {
                const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                if (self != nullptr && data != nullptr) {
                    std::lock_guard<std::mutex> lock(self->mutex_);
                    self->calls_.emplace_back(static_cast<DWORD>(data->dwData), reinterpret_cast<HWND>(wParam));
                }
                return TRUE;
            }
            case WM_CLOSE: DestroyWindow(window); return 0;
            case WM_DESTROY: PostQuitMessage(0); return 0;
            default: return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    void Run() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Shell_TrayWnd";
        RegisterClassW(&windowClass);
        // Top-level, not message-only: the shell looks for it among the
        // desktop's windows.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ready_ = true;
        MSG message;
        while (window_ != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    }

    std::thread thread_;
    HWND window_ = nullptr;
    volatile bool ready_ = false;
    mutable std::mutex mutex_;
    std::vector<std::pair<DWORD, HWND>> calls_;
};

struct TrayRun {
    E2eSandbox box;
    E2eProcess app;
    HWND window = nullptr;

    bool Start(const std::wstring& settings = std::wstring()) {
        if (!box.CopyProgram(E2eProgramPath()) || !box.AddSpeechRecorder()) return false;
        if (!settings.empty() && !box.WriteFile(L"Corvanta.ini", E2eUtf16File(settings))) return false;
        if (!app.Start(box.ProgramPath())) return false;
        window = app.WaitForWindow(WindowClassName);
        return window != nullptr && E2eWaitFor([&] { return IsWindowVisible(window) != FALSE; });
    }
    bool Command(WORD id) { return E2eSendCommand(window, id); }
    bool Hidden() {
        return E2eWaitFor([&] { return !IsWindowVisible(window); });
    }
    bool Shown() {
        return E2eWaitFor([&] { return IsWindowVisible(window) != FALSE; });
    }
    long Close() {
        E2ePostClose(window);
        DWORD code = 0;
        return app.WaitForExit(kE2eTimeoutMs, &code) ? static_cast<long>(code) : -1;
    }
};

// The tray menu, a "#32768" window of the program, shown.
HWND WaitForTrayMenu(DWORD processId) {
    HWND menu = nullptr;
    E2eWaitFor([&] {
        for (HWND window : E2eTopLevelWindows(processId, L"#32768")) {
            if (IsWindowVisible(window)) {
                menu = window;
                return true;
            }
        }
        return false;
    });
    return menu;
}

// Hiding, restoring and the Toggle Window hotkey around one icon, which
// the tray menu's Exit deletes through the shutdown.
TEST(TrayE2e, OneIconFromTheFirstHideUntilExit) {
    StandInTray tray;
    ASSERT_NE(tray.Window(), nullptr);
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), tray.Window());
    TrayRun run;
    // Ctrl+Shift+T toggles the window (row 31).
    ASSERT_TRUE(run.Start(L"[Hotkeys]\r\nEnabled=1\r\nCount=1\r\nHotkey0=6,84,31\r\n"));

    ASSERT_TRUE(run.Command(CMD_HIDE_TO_TRAY));
    ASSERT_TRUE(run.Command(CMD_HIDE_TO_TRAY));
    EXPECT_FALSE(IsWindowVisible(run.window));
    EXPECT_EQ(tray.Calls(NIM_ADD), std::vector<HWND>{run.window});

    // A double click on the icon restores; the icon stays, and a double
    // click while the window is shown leaves it shown.
    ASSERT_TRUE(E2ePost(run.window, WM_USER_TRAY, 0, WM_LBUTTONDBLCLK));
    ASSERT_TRUE(run.Shown());
    ASSERT_TRUE(E2eSend(run.window, WM_USER_TRAY, 0, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(IsWindowVisible(run.window));
    // Other mouse messages on the icon do nothing.
    ASSERT_TRUE(E2eSend(run.window, WM_USER_TRAY, 0, WM_MOUSEMOVE));
    ASSERT_TRUE(E2eSend(run.window, WM_USER_TRAY, 0, WM_LBUTTONUP));
    EXPECT_TRUE(IsWindowVisible(run.window));

    // The hotkey hides the shown window and restores the hidden one;
    // Restore from the menu's command shows it too.
    ASSERT_TRUE(E2ePost(run.window, WM_HOTKEY, 1, 0));
    ASSERT_TRUE(run.Hidden());
    ASSERT_TRUE(E2ePost(run.window, WM_HOTKEY, 1, 0));
    ASSERT_TRUE(run.Shown());
    ASSERT_TRUE(run.Command(CMD_HIDE_TO_TRAY));
    ASSERT_TRUE(run.Command(CMD_RESTORE_WINDOW));
    EXPECT_TRUE(IsWindowVisible(run.window));
    EXPECT_EQ(tray.Count(NIM_ADD), 1u);
    EXPECT_EQ(tray.Count(NIM_DELETE), 0u);

    // Right button on the icon: the menu; its Exit by its mnemonic.
    ASSERT_TRUE(E2ePost(run.window, WM_USER_TRAY, 0, WM_RBUTTONUP));
    HWND menu = WaitForTrayMenu(run.app.Id());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(E2ePost(menu, WM_CHAR, 'x', 0));
    DWORD code = 1;
    ASSERT_TRUE(run.app.WaitForExit(kE2eTimeoutMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(tray.Calls(NIM_DELETE), std::vector<HWND>{run.window});
    EXPECT_EQ(tray.Count(NIM_ADD), 1u);
}

TEST(TrayE2e, MinimisingHidesOnlyWithMinimizeToTray) {
    struct Case {
        const wchar_t* setting;
        bool hides;
    };
    for (const Case& c : {Case{L"1", true}, Case{L"0", false}}) {
        SCOPED_TRACE(E2eToUtf8(c.setting));
        StandInTray tray;
        TrayRun run;
        ASSERT_TRUE(run.Start(std::wstring(L"[Playback]\r\nMinimizeToTray=") + c.setting + L"\r\n"));
        ASSERT_TRUE(E2eSend(run.window, WM_SYSCOMMAND, SC_MINIMIZE, 0));
        ASSERT_TRUE(E2eWaitFor([&] { return IsIconic(run.window) != FALSE; }));
        EXPECT_EQ(IsWindowVisible(run.window) == FALSE, c.hides);
        EXPECT_EQ(tray.Count(NIM_ADD), c.hides ? 1u : 0u);
        if (c.hides) {
            // Back from the tray the window is restored, not left minimised.
            ASSERT_TRUE(run.Command(CMD_RESTORE_WINDOW));
            EXPECT_TRUE(IsWindowVisible(run.window));
            EXPECT_FALSE(IsIconic(run.window));
        }
        EXPECT_EQ(run.Close(), 0);
        EXPECT_EQ(tray.Count(NIM_DELETE), c.hides ? 1u : 0u);
    }
}

// Without a notification area the window still hides, and no icon is
// counted: the next hide adds it. A restarted notification area gets the
// icon again, and none for a shown window that never had one.
TEST(TrayE2e, AFailedAddIsTriedAgain) {
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr);
    TrayRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Command(CMD_HIDE_TO_TRAY));
    EXPECT_FALSE(IsWindowVisible(run.window));
    ASSERT_TRUE(run.Command(CMD_RESTORE_WINDOW));
    ASSERT_TRUE(run.Shown());

    StandInTray tray;
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_TRUE(E2eSend(run.window, taskbarCreated, 0, 0));
    EXPECT_EQ(tray.Count(NIM_ADD), 0u);

    ASSERT_TRUE(run.Command(CMD_HIDE_TO_TRAY));
    EXPECT_FALSE(IsWindowVisible(run.window));
    EXPECT_EQ(tray.Count(NIM_ADD), 1u);
    ASSERT_TRUE(run.Command(CMD_RESTORE_WINDOW));
    ASSERT_TRUE(E2eSend(run.window, taskbarCreated, 0, 0));
    EXPECT_EQ(tray.Calls(NIM_ADD), (std::vector<HWND>{run.window, run.window}));
    EXPECT_EQ(run.Close(), 0);
    EXPECT_EQ(tray.Count(NIM_DELETE), 1u);
}

// A window that hid while there was no notification area gets its icon
// when one starts, so the user can bring it back from there.
TEST(TrayE2e, AHiddenWindowGetsItsIconWhenTheNotificationAreaStarts) {
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr);
    TrayRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Command(CMD_HIDE_TO_TRAY));
    StandInTray tray;
    ASSERT_TRUE(E2eSend(run.window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
    EXPECT_EQ(tray.Calls(NIM_ADD), std::vector<HWND>{run.window});
    EXPECT_FALSE(IsWindowVisible(run.window));
    EXPECT_EQ(run.Close(), 0);
    EXPECT_EQ(tray.Count(NIM_DELETE), 1u);
}

}  // namespace
