/*
 * Gives each radio directory's base address, unless a test base has been set for that directory,
 * which then wins. Test bases come one at a time through RadioTestSetServiceBase, or as a whole
 * "name=base;name=base" text through RadioTestSetServiceBases. That text is checked completely
 * before any base is stored.
 */
#include "radio/services.h"

#include "radio/radio_test.h"

namespace {

// One row per directory: its provider, the name that the pairs text uses for it, and its own
// address.
struct Service {
    RadioProvider provider;
    const wchar_t* name;  // in the test build's CORVANTA_TEST_BASES
    const wchar_t* base;
};

// The directories' own addresses. TuneIn's search answers over plain HTTP.
const Service kServices[] = {
    {RadioProvider::RadioBrowser, L"radio-browser", L"https://de1.api.radio-browser.info"},
    {RadioProvider::TuneIn, L"tunein", L"http://opml.radiotime.com"},
    {RadioProvider::IHeartRadio, L"iheartradio", L"https://api.iheart.com"},
};
constexpr size_t kServiceCount = sizeof(kServices) / sizeof(kServices[0]);

// Bases a test set; made on first use, since the test build sets them
// before main.
std::wstring& TestBase(RadioProvider provider) {
    static std::wstring bases[kServiceCount];
    // The modulo keeps any provider value inside the array.
    return bases[static_cast<size_t>(provider) % kServiceCount];
}

}  // namespace

std::wstring ServiceBase(RadioProvider provider) {
    const std::wstring& test = TestBase(provider);
    // An empty test base means none is set, so the table's address is used.
    if (!test.empty()) return test;
    for (const Service& s : kServices)
        if (s.provider == provider) return s.base;
    // A provider with no row in the table gets an empty base.
    return std::wstring();
}

void RadioTestSetServiceBase(RadioProvider provider, const std::wstring& base) {
    std::wstring trimmed = base;
    while (!trimmed.empty() && trimmed.back() == L'/') trimmed.pop_back();
    TestBase(provider) = trimmed;
}

bool RadioTestSetServiceBases(const std::wstring& pairs) {
    struct Pair {
        RadioProvider provider;
        std::wstring base;
    };
    std::vector<Pair> found;
    size_t pos = 0;
    while (pos <= pairs.size()) {
        size_t end = pairs.find(L';', pos);
        if (end == std::wstring::npos) end = pairs.size();
        std::wstring item = pairs.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty()) continue;
        size_t equals = item.find(L'=');
        // Any bad item returns false before any base has changed.
        if (equals == std::wstring::npos) return false;
        std::wstring name = item.substr(0, equals), base = item.substr(equals + 1);
        const Service* service = nullptr;
        for (const Service& s : kServices)
            if (name == s.name) service = &s;
        if (!service || !IsWebStreamUrl(base)) return false;
        found.push_back({service->provider, base});
    }
    // Bases are set only once every item has passed; a name given twice keeps its last base.
    for (const Pair& p : found) RadioTestSetServiceBase(p.provider, p.base);
    return true;
}
