// The options texts of the encoder DLLs: words separated by spaces, whole
// numbers checked for range, anything unknown refused.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

namespace encoder_options {

inline std::vector<std::wstring> Words(const wchar_t* text) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (const wchar_t* p = text ? text : L"";; ++p) {
        if (*p == L' ' || *p == L'\t' || *p == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
    return words;
}

// A decimal whole number within [low, high]; false for anything else.
inline bool Number(const std::wstring& word, long low, long high, long* out) {
    if (word.empty() || word.size() > 9) return false;
    long v = 0;
    for (wchar_t c : word) {
        if (c < L'0' || c > L'9') return false;
        v = v * 10 + (c - L'0');
    }
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

// A decimal with an optional fraction and sign within [low, high].
inline bool Decimal(const std::wstring& word, double low, double high, double* out) {
    if (word.empty() || word.size() > 12) return false;
    wchar_t* end = nullptr;
    double v = std::wcstod(word.c_str(), &end);
    if (!end || *end != 0 || !(v >= low && v <= high)) return false;
    *out = v;
    return true;
}

}  // namespace encoder_options
