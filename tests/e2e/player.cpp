/*
 * Drives a running copy of the program through window messages and reads it back through the texts
 * its speech client recorded and through its test queries. Prepare fills the sandbox and Start or
 * StartWith launches the program and finds its window; every later call needs that window. Ask
 * posts a command and takes the first text spoken after a mark taken just before the post, while
 * Do sends a command and returns once it has been handled. For the playlist queries a
 * PlaylistAnswer supplies a reply window that collects one WM_COPYDATA per entry, either while the
 * query is sent or while WaitForQueue pumps.
 */
#include "tests/e2e/player.h"

#include <gtest/gtest.h>

#include "core/commands.h"
#include "app/shell.h"

namespace {

// Receives the answer of the playlist query: one WM_COPYDATA per entry, its
// index in dwData.
class PlaylistAnswer {
  public:
    // RegisterClassW's result is not checked. On a later instance the class is already registered,
    // and CreateWindowExW uses it as it stands.
    PlaylistAnswer() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"CorvantaTestPlaylistAnswer";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        // Until this runs, Proc reads a null self and passes every message to DefWindowProcW.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PlaylistAnswer() { DestroyWindow(window_); }

    // The reply window's handle, passed as the query's wParam.
    WPARAM Reply() const { return reinterpret_cast<WPARAM>(window_); }
    const std::vector<std::wstring>& Entries() const { return entries_; }
    bool Answered() const { return answered_; }
    void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<PlaylistAnswer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (message != WM_COPYDATA || self == nullptr || data == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        self->answered_ = true;
        // Entries must arrive with dwData 0, 1, 2 and so on, each equal to the count taken so far.
        // The last UTF-16 unit is dropped as the terminator: "a.wav" arriving as 12 bytes is 6
        // units, and 5 characters are kept.
        if (data->lpData != nullptr && data->dwData == self->entries_.size()) {
            const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
            size_t units = data->cbData / sizeof(wchar_t);
            self->entries_.emplace_back(text, units > 0 ? units - 1 : 0);
        } else {
            ADD_FAILURE() << "playlist query answered out of order";
        }
        // Any WM_COPYDATA, even one out of order, marks the query answered and reports it handled.
        return 1;
    }

    HWND window_ = nullptr;
    std::vector<std::wstring> entries_;
    bool answered_ = false;
};

}  // namespace

// "m:ss" or "h:mm:ss" as seconds; -1 for anything else.
int ClockSeconds(const std::string& text) {
    // A value of -1 means no digit has been seen since the last colon. Worked examples: "1:05"
    // gives 65 and "1:02:03" gives 3723. The widths of the fields are not checked, so "1:5" also
    // gives 65.
    int parts[3] = {0, 0, 0}, count = 0, value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ':' && value >= 0 && count < 2) {
            parts[count++] = value;
            value = -1;
        } else {
            return -1;
        }
    }
    // An empty field ("1:", "::5") or no colon at all ("5") gives -1.
    if (value < 0 || count == 0) return -1;
    parts[count++] = value;
    return count == 2 ? parts[0] * 60 + parts[1] : parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::wstring E2eAudioFixtureDir() { return E2eBuildDir() + L"\\tests\\fixtures\\e2e"; }

bool Player::Prepare(const std::vector<std::wstring>& fixtures, const std::string& ini, PlayerBuild build) {
    if (!box.Ok() || !box.AddSpeechRecorder()) return false;
    if (build == PlayerBuild::TestBuild) {
        // The test build is copied together with the program's lib folder.
        if (!box.CopyProgram(E2eTestBuildPath(), false) || !box.CopyIn(E2eProgramLibDir(), L"lib")) return false;
    } else if (!box.CopyProgram(E2eProgramPath())) {
        return false;
    }
    for (const std::wstring& name : fixtures) {
        if (!box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), name), name)) {
            ADD_FAILURE() << "missing fixture " << E2eToUtf8(name);
            return false;
        }
    }
    // When ini is empty, no settings file is written.
    return ini.empty() || box.WriteFile(L"Corvanta.ini", ini);
}

bool Player::Start(const std::vector<std::wstring>& files) {
    std::vector<std::wstring> args;
    // The relative names become full sandbox paths before they are passed to the program.
    for (const std::wstring& name : files) args.push_back(box.Path(name));
    return StartWith(args);
}

bool Player::StartWith(const std::vector<std::wstring>& args, const std::wstring& workDir) {
    if (!app.Start(box.ProgramPath(), args, workDir, variables)) return false;
    window = app.WaitForWindow(WindowClassName);
    return window != nullptr;
}

HWND Player::StatusBar() {
    HWND bar = nullptr;
    E2eWaitFor([&] {
        const std::vector<HWND> bars = E2eChildWindows(window, L"msctls_statusbar32");
        bar = bars.size() == 1 ? bars.front() : nullptr;
        return bar != nullptr;
    });
    return bar;
}

bool Player::WaitUntilRunning() {
    // A posted command is handled by the message loop alone; the location
    // key always answers, "Nothing playing" included.
    return !Location().empty();
}

long Player::Close() {
    // Returns -1 when the program was never started or did not exit within kE2eTimeoutMs.
    if (window == nullptr) return -1;
    E2ePostClose(window);
    DWORD code = 0;
    if (!app.WaitForExit(kE2eTimeoutMs, &code)) return -1;
    return static_cast<long>(code);
}

std::vector<std::string> Player::SpokenSince(size_t mark) const {
    std::vector<std::string> texts = box.SpokenTexts();
    // A mark at or past the current count yields nothing.
    if (mark >= texts.size()) return {};
    return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(mark), texts.end());
}

bool Player::WaitSpoken(size_t mark, const std::string& text, DWORD timeoutMs) const {
    return E2eWaitFor(
        [&] {
            for (const std::string& spoken : SpokenSince(mark))
                if (spoken == text) return true;
            return false;
        },
        timeoutMs);
}

std::string Player::Ask(WORD command, DWORD timeoutMs) {
    // The mark is taken before the post, so a reply spoken quickly still falls after it.
    size_t mark = Mark();
    if (!E2ePostCommand(window, command)) return std::string();
    std::string answer;
    E2eWaitFor(
        [&] {
            std::vector<std::string> texts = SpokenSince(mark);
            if (texts.empty()) return false;
            answer = texts.front();
            return true;
        },
        timeoutMs);
    return answer;
}

bool Player::Do(WORD command) { return E2eSendCommand(window, command); }

std::string Player::Elapsed() { return Ask(CMD_SPEAK_ELAPSED); }
std::string Player::Location() { return Ask(CMD_SPEAK_LOCATION); }

std::vector<std::wstring> Player::Entries() {
    PlaylistAnswer answer;
    // The program sends the answer with SMTO_ABORTIFHUNG: a thread that has
    // not looked at its queue for seconds counts as hung and gets nothing.
    answer.Pump();
    // The count is the program's own return value, checked below against the entries received.
    LRESULT count = -1;
    if (!E2eSend(window, WM_USER_QUERY_PLAYLIST, answer.Reply(), 0, &count)) {
        ADD_FAILURE() << "playlist query not answered";
        return {};
    }
    EXPECT_EQ(static_cast<size_t>(count), answer.Entries().size());
    return answer.Entries();
}

int Player::CurrentIndex() {
    LRESULT index = -2;
    if (!E2eSend(window, WM_USER_QUERY_CURRENT_INDEX, 0, 0, &index)) ADD_FAILURE() << "index query not answered";
    return static_cast<int>(index);
}

MixedPeaks Player::MixedOver(DWORD windowMs) {
    LRESULT packed = 0;
    // The value of this first query is discarded.
    E2eSend(window, WM_USER_QUERY_OUTPUT_PEAKS, 0, 0, &packed);  // starts the window
    Sleep(windowMs);
    MixedPeaks peaks;
    if (!E2eSend(window, WM_USER_QUERY_OUTPUT_PEAKS, 0, 0, &packed)) {
        ADD_FAILURE() << "output query not answered";
        return peaks;
    }
    // The low 32 bits hold the left peak and the high 32 bits the right, each in millionths; for
    // example, a low half of 250000 gives 0.25.
    const uint64_t bits = static_cast<uint64_t>(packed);
    peaks.left = static_cast<float>((bits & 0xFFFFFFFFu) / 1e6);
    peaks.right = static_cast<float>((bits >> 32) / 1e6);
    return peaks;
}

testing::AssertionResult Player::Hears(const char* what, const std::function<bool(const MixedPeaks&)>& heard,
                                       MixedPeaks* measured) {
    // Each measurement covers a fresh 150 ms window.
    return HearsWithin([this] { return MixedOver(150); }, what, heard, measured);
}

bool Player::WaitForQueue() {
    PlaylistAnswer answer;
    // The answer is the entries themselves: this needs one entry at least.
    if (!E2ePost(window, WM_USER_QUERY_PLAYLIST, answer.Reply(), 0)) return false;
    return E2eWaitFor([&] {
        // The answer arrives only while this thread dispatches messages. Answered turns true at
        // the first entry, so an empty playlist times out.
        answer.Pump();
        return answer.Answered();
    });
}

std::vector<std::wstring> Player::Playlist() {
    PlaylistAnswer answer;
    // The pump clears the queue before the send, as in Entries.
    answer.Pump();
    // The answers are sent to this thread while it waits for the query.
    if (!E2eSend(window, WM_USER_QUERY_PLAYLIST, answer.Reply(), 0)) return {};
    return answer.Entries();
}

bool Player::WaitForEntries(const std::vector<std::wstring>& expected) {
    std::vector<std::wstring> last;
    // Each poll queries the program again; last keeps the final result for the failure message.
    if (E2eWaitFor([&] { return (last = Entries()) == expected; })) return true;
    std::string shown;
    for (const std::wstring& entry : last) shown += " [" + E2eToUtf8(entry) + "]";
    ADD_FAILURE() << "playlist was" << shown;
    return false;
}
