// Test hooks of the radio requests: the directories' addresses, so a test
// server on 127.0.0.1 stands in for each, and shorter limits, so a test of
// a silent server or an endless body ends quickly. The program itself never
// calls them; the test build reads its addresses from its environment.
#pragma once

#include <cstddef>
#include <string>

#include "radio/radio.h"

struct RadioRequestLimits {
    unsigned waitMs = 10000;                    // connecting, and each wait for data
    unsigned deadlineMs = 30000;                // the whole request
    size_t maxBodyBytes = 16u * 1024u * 1024u;  // a longer body is cut here
};

// Sets the limits of every later HttpGet; RadioRequestLimits() restores the
// program's own.
void RadioTestSetRequestLimits(const RadioRequestLimits& limits);

// The scheme, host and port a directory's requests go to, such as
// "http://127.0.0.1:8080"; "" restores the directory's own.
void RadioTestSetServiceBase(RadioProvider provider, const std::wstring& base);
// "radio-browser=<base>;tunein=<base>;iheartradio=<base>", any of them, in
// any order; false (nothing set) when a pair names no directory or its base
// is not an http:// or https:// one.
bool RadioTestSetServiceBases(const std::wstring& pairs);
