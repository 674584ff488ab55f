/*
 * Holds the production host table and a test override of the API base. YouTubeApiBase returns the
 * override when one is set, else the table's apiBase. The setter strips trailing slashes so
 * request paths can be appended after it.
 */
#include "youtube/hosts.h"

#include "youtube/youtube_test.h"

const YouTubeHosts kYouTubeHosts = {
    L"https://www.googleapis.com",
    L"www.youtube.com",
    L"youtube.com",
    L"youtu.be",
};

namespace {

// Made on first use, since the test build sets it before main.
std::wstring& TestApiBase() {
    static std::wstring base;
    return base;
}

}  // namespace

std::wstring YouTubeApiBase() {
    const std::wstring& test = TestApiBase();
    return test.empty() ? std::wstring(kYouTubeHosts.apiBase) : test;
}

void YouTubeTestSetApiBase(const std::wstring& base) {
    std::wstring trimmed = base;
    while (!trimmed.empty() && trimmed.back() == L'/') trimmed.pop_back();
    TestApiBase() = trimmed;
}

bool YouTubeTestSetServiceBase(const std::wstring& name, const std::wstring& base) {
    // Any other service name is refused, and nothing is changed.
    if (name != L"youtube-api") return false;
    YouTubeTestSetApiBase(base);
    return true;
}
