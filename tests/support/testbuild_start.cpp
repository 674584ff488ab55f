// The start of the test build of the program (corvanta_testbuild): before
// main, the directories' addresses are taken from CORVANTA_TEST_BASES
// ("radio-browser=http://127.0.0.1:8080;tunein=...;iheartradio=...",
// and "youtube-api=https://..." for the YouTube Data API) and
// the certificate of the local TLS server from the PEM file named by
// CORVANTA_TEST_CERT, so the real program talks to servers of the test.
// CORVANTA_TEST_PLAIN_PATH_LIMIT (any value) holds the program to the
// 260-character limit of plain paths that Windows applies and Wine does not;
// CORVANTA_TEST_POSITION_STORE_MS stores the position of what plays at that
// interval in place of once a minute; CORVANTA_TEST_STARTUP_TRACE names a
// file to which each start appends the time of its start-up steps.
// Only this build reads them; corvanta.exe reads no environment.
#include <windows.h>

#include <wincrypt.h>

#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/startup_trace.h"
#include "platform/net/net_test.h"
#include "playback/resume_positions_test.h"
#include "radio/radio_test.h"
#include "tests/support/plain_path_limit.h"
#include "youtube/youtube_test.h"

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

void TrustCertificate(const std::wstring& pemPath) {
    std::ifstream file(pemPath.c_str(), std::ios::binary);
    std::stringstream pem;
    pem << file.rdbuf();
    const std::string text = pem.str();
    DWORD size = 0;
    if (text.empty() || !CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                                              nullptr, &size, nullptr, nullptr))
        return;
    std::vector<BYTE> der(size);
    if (CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                             &size, nullptr, nullptr))
        NetTestTrustServerCertificate(der.data(), size);
}

// YouTube's pairs go to YouTube, the rest to the radio directories.
std::wstring TakeYouTubeBases(const std::wstring& pairs) {
    std::wstring rest;
    size_t pos = 0;
    while (pos < pairs.size()) {
        size_t end = pairs.find(L';', pos);
        if (end == std::wstring::npos) end = pairs.size();
        const std::wstring item = pairs.substr(pos, end - pos);
        pos = end + 1;
        const size_t equals = item.find(L'=');
        if (equals != std::wstring::npos && YouTubeTestSetServiceBase(item.substr(0, equals), item.substr(equals + 1)))
            continue;
        rest += (rest.empty() ? L"" : L";") + item;
    }
    return rest;
}

struct TestBuildStart {
    TestBuildStart() {
        const std::wstring trace = Variable(L"CORVANTA_TEST_STARTUP_TRACE");
        if (!trace.empty()) EnableStartupTraceForTesting(trace);
        const std::wstring bases = TakeYouTubeBases(Variable(L"CORVANTA_TEST_BASES"));
        if (!bases.empty()) RadioTestSetServiceBases(bases);
        const std::wstring cert = Variable(L"CORVANTA_TEST_CERT");
        if (!cert.empty()) TrustCertificate(cert);
        if (!Variable(L"CORVANTA_TEST_PLAIN_PATH_LIMIT").empty()) static PlainPathLimit limit;
        const std::wstring interval = Variable(L"CORVANTA_TEST_POSITION_STORE_MS");
        if (!interval.empty()) ResumePositionsTestSetPlayingStoreInterval(std::wcstoul(interval.c_str(), nullptr, 10));
    }
} s_Start;

}  // namespace
