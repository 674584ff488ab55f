#include "tests/e2e/player.h"

#include <gtest/gtest.h>

#include "app/commands.h"

std::wstring E2eAudioFixtureDir() { return E2eBuildDir() + L"\\tests\\fixtures\\e2e"; }

bool Player::Prepare(const std::vector<std::wstring>& fixtures, const std::string& ini) {
    if (!box.Ok() || !box.CopyProgram(E2eProgramPath()) || !box.AddSpeechRecorder()) return false;
    for (const std::wstring& name : fixtures) {
        if (!box.CopyIn(E2eJoinPath(E2eAudioFixtureDir(), name), name)) {
            ADD_FAILURE() << "missing fixture " << E2eToUtf8(name);
            return false;
        }
    }
    return ini.empty() || box.WriteFile(L"Corvanta.ini", ini);
}

bool Player::Start(const std::vector<std::wstring>& files) {
    std::vector<std::wstring> args;
    for (const std::wstring& name : files) args.push_back(box.Path(name));
    if (!app.Start(box.ProgramPath(), args)) return false;
    window = app.WaitForWindow(L"CorvantaWindow");
    return window != nullptr;
}

long Player::Close() {
    if (window == nullptr) return -1;
    E2ePostClose(window);
    DWORD code = 0;
    if (!app.WaitForExit(kE2eTimeoutMs, &code)) return -1;
    return static_cast<long>(code);
}

std::vector<std::string> Player::SpokenSince(size_t mark) const {
    std::vector<std::string> texts = box.SpokenTexts();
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
