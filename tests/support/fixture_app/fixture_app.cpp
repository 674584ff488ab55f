// A tiny window program the harness's own test drives: each message it
// answers leaves a trace a test can read (window title, status bar, files,
// message boxes, exit code). See fixture_ids.h.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "tests/support/fixture_app/fixture_ids.h"
#include "tests/support/log_file.h"

namespace {

struct FixtureOptions {
    int exitCode = 0;
    bool ignoreClose = false;
};

FixtureOptions s_Options;
HWND s_Status = nullptr;

// Counts the payload in whole UTF-16 units and searches only within them. A payload with no zero
// unit, or a null lpData, is logged by its byte count; for example, 6 bytes of "abc" with no zero
// logs "<dwData> unterminated 6".
void RecordCopyData(const COPYDATASTRUCT* copy) {
    std::string line = std::to_string(copy->dwData) + " ";
    const wchar_t* text = static_cast<const wchar_t*>(copy->lpData);
    size_t units = copy->cbData / sizeof(wchar_t);
    size_t length = 0;
    while (text && length < units && text[length] != L'\0') ++length;
    if (!text || length == units) {
        line += "unterminated " + std::to_string(copy->cbData);
    } else {
        line += WideToUtf8(std::wstring(text, length));
    }
    AppendToFile(L"copydata.txt", line + "\n");
}

// Called with the low word of wParam, the command id. Any id not listed is ignored.
void OnCommand(HWND window, WORD id) {
    switch (id) {
        case kFixtureTitleAlpha: SetWindowTextW(window, L"Alpha"); break;
        case kFixtureTitleUnicode: SetWindowTextW(window, FIXTURE_UNICODE_TITLE); break;
        case kFixtureWriteFile: AppendToFile(L"command.txt", "written\n"); break;
        case kFixtureShowError: {
            int answer = MessageBoxW(window, FIXTURE_ERROR_TEXT, FIXTURE_ERROR_CAPTION, MB_OK | MB_ICONERROR);
            // MessageBoxW's answer is logged as its number, so OK logs "box 1", Yes "box 6" and No
            // "box 7".
            AppendToFile(L"boxes.txt", "box " + std::to_string(answer) + "\n");
            break;
        }
        case kFixtureAskQuestion: {
            int answer =
                MessageBoxW(window, FIXTURE_QUESTION_TEXT, FIXTURE_QUESTION_CAPTION, MB_YESNO | MB_ICONQUESTION);
            AppendToFile(L"boxes.txt", "box " + std::to_string(answer) + "\n");
            break;
        }
        // s_Status is the status bar made in WM_CREATE, so this command needs the window to exist.
        case kFixtureSetStatus:
            SendMessageW(s_Status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Status changed"));
            break;
    }
}

LRESULT CALLBACK FixtureWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            s_Status = CreateWindowExW(0, STATUSCLASSNAMEW, L"Ready", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
            return 0;
        case WM_COMMAND: OnCommand(window, LOWORD(wParam)); return 0;
        // The return value reaches the sender of WM_COPYDATA. With dwData 5, the answer is 105. A
        // null COPYDATASTRUCT answers 0 and logs nothing.
        case WM_COPYDATA: {
            auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!copy) return 0;
            RecordCopyData(copy);
            return static_cast<LRESULT>(copy->dwData + kFixtureCopyDataAnswer);
        }
        // Returning without DestroyWindow keeps the window open. Handing WM_CLOSE to
        // DefWindowProcW would destroy it.
        case WM_CLOSE:
            if (!s_Options.ignoreClose) DestroyWindow(window);
            return 0;
        // The exit code travels in WM_QUIT's wParam, which wWinMain returns once GetMessageW
        // stops.
        case WM_DESTROY: PostQuitMessage(s_Options.exitCode); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string written;
    int delayMs = 0;
    bool noWindow = false;
    // Every option is matched on every argument. The value after an option is also written to
    // args.txt, and is itself checked as an option.
    for (int i = 1; i < count; ++i) {
        std::wstring arg = args[i];
        written += WideToUtf8(arg);
        // Each argument ends with a zero byte, so one with spaces stays one entry. For example, "a
        // b" and "c" give "a b\0c\0".
        written += '\0';
        if (arg == L"--exit-code" && i + 1 < count) s_Options.exitCode = _wtoi(args[i + 1]);
        if (arg == L"--delay-window" && i + 1 < count) delayMs = _wtoi(args[i + 1]);
        if (arg == L"--ignore-close") s_Options.ignoreClose = true;
        if (arg == L"--no-window") noWindow = true;
        // --write-variable NAME: its value in variable.txt, "(unset)" when absent.
        if (arg == L"--write-variable" && i + 1 < count) {
            wchar_t value[1024];
            DWORD n = GetEnvironmentVariableW(args[i + 1], value, 1024);
            // The file is deleted first so each run leaves one value, not one per run.
            DeleteFileW(L"variable.txt");
            // n is 0 when the variable is missing. A value too long for the buffer returns its
            // needed size, which is at least 1024, so it also shows as "(unset)".
            AppendToFile(L"variable.txt", n > 0 && n < 1024 ? WideToUtf8(std::wstring(value, n)) : "(unset)");
        }
    }
    LocalFree(args);
    // args.txt is replaced, not appended to, and is written before --no-window can exit.
    DeleteFileW(L"args.txt");
    AppendToFile(L"args.txt", written);
    if (noWindow) return kFixtureNoWindowExitCode;
    // The delay comes before the class is registered, so a harness looking for the window finds
    // nothing until it ends.
    if (delayMs > 0) Sleep(delayMs);

    // ICC_BAR_CLASSES registers the status bar class. This has to happen before CreateWindowExW,
    // since WM_CREATE makes the status bar.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = FixtureWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = FIXTURE_WINDOW_CLASS;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, FIXTURE_WINDOW_CLASS, FIXTURE_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
    // Exit code 2 tells a failed window apart from 3 (--no-window) and from the --exit-code value.
    if (!window) return 2;
    ShowWindow(window, SW_SHOWNORMAL);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
