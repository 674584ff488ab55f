// Test hooks of the radio requests: shorter limits, so a test of a silent
// server or an endless body ends quickly. The program itself never calls
// them.
#pragma once

#include <cstddef>

struct RadioRequestLimits {
    unsigned waitMs = 10000;                    // connecting, and each wait for data
    unsigned deadlineMs = 30000;                // the whole request
    size_t maxBodyBytes = 16u * 1024u * 1024u;  // a longer body is cut here
};

// Sets the limits of every later HttpGet; RadioRequestLimits() restores the
// program's own.
void RadioTestSetRequestLimits(const RadioRequestLimits& limits);
