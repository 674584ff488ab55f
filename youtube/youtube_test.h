// Test hooks of the YouTube subsystem: the Data API's address, so the TLS
// server of the tests stands in for it, and shorter limits of a yt-dlp
// run, so a test of a hanging or endless one ends quickly. The program
// itself never calls them; the test build takes the address from its
// environment.
#pragma once

#include <cstddef>
#include <string>

struct YtDlpRunLimits {
    unsigned runMs = 120000;                      // the whole run; then everything it started is ended
    unsigned exitWaitMs = 30000;                  // after its output ended, within the run's time
    size_t maxOutputBytes = 64u * 1024u * 1024u;  // more output is not read
};

// Sets the limits of every later run; YtDlpRunLimits() restores the
// program's own.
void YouTubeTestSetRunLimits(const YtDlpRunLimits& limits);
// While set, every run fails as when the job object refuses the process.
void YouTubeTestFailJobAssignment(bool fail);

// Scheme, host and port of the Data API, such as "https://127.0.0.1:8443";
// "" restores the real one.
void YouTubeTestSetApiBase(const std::wstring& base);
// One pair of CORVANTA_TEST_BASES: true when name is YouTube's
// ("youtube-api") and the base was taken.
bool YouTubeTestSetServiceBase(const std::wstring& name, const std::wstring& base);
