// The three directory searches: each builds its request, fetches the answer
// and hands it to its reader (radio_text.cpp).
#include "radio/radio.h"
#include "radio/services.h"

namespace {

const wchar_t kJsonAccept[] = L"Accept: application/json\r\n";

}  // namespace

bool SearchRadioBrowser(const std::wstring& query, StationResults& results) {
    results.clear();
    std::wstring body = HttpGet(ServiceBase(RadioProvider::RadioBrowser) + L"/json/stations/search?name=" +
                                UrlEncodeQuery(query) + L"&limit=50&hidebroken=true");
    return !body.empty() && ReadRadioBrowserAnswer(body, results);
}

bool SearchTuneIn(const std::wstring& query, StationResults& results) {
    results.clear();
    std::wstring body = HttpGet(ServiceBase(RadioProvider::TuneIn) + L"/Search.ashx?query=" + UrlEncodeQuery(query));
    return !body.empty() && ReadTuneInAnswer(body, results);
}

bool SearchIHeartRadio(const std::wstring& query, StationResults& results) {
    results.clear();
    const std::wstring base = ServiceBase(RadioProvider::IHeartRadio);
    std::wstring body =
        HttpGet(base + L"/api/v2/content/liveStations?countryCode=US&limit=20&q=" + UrlEncodeQuery(query), kJsonAccept);
    // An answer without hits is the wrong shape: the general search is asked.
    if (body.empty() || body.find(L"\"hits\"") == std::wstring::npos)
        body = HttpGet(base + L"/api/v3/search/all?keywords=" + UrlEncodeQuery(query) + L"&startIndex=0&maxRows=20",
                       kJsonAccept);
    return !body.empty() && ReadIHeartRadioAnswer(body, results);
}
