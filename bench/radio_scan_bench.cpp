// The radio directories' answer readers on answers of every size: a
// well-formed 50-station answer of each directory, read many times over,
// and adversarial answers of 1, 4 and 16 MB (outlines without "/>", runs of
// "&amp;amp;", deep nesting, unterminated objects), each in MB/s of the
// wide text read. Reading only: the answers are made before the clock runs.
//   radio_scan_bench.exe [folder]
// With a folder, the well-formed answers are written there as UTF-8
// (radio-browser.json, iheart.json, tunein.opml) with the repeat count, so
// bench/radio_scan_bench.sh can time another reader on the same bytes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "radio/radio.h"

namespace {

constexpr int kStations = 50;
constexpr int kRepeats = 2000;

std::wstring RadioBrowserAnswer() {
    std::wstring body = L"[";
    for (int i = 0; i < kStations; ++i) {
        if (i) body += L",";
        const std::wstring n = std::to_wstring(i);
        body += L"{\"changeuuid\":\"c" + n + L"\",\"stationuuid\":\"s" + n + L"\",\"name\":\"Station " + n +
                L" \\\"Jazz\\\"\",\"url\":\"http://stream.test/" + n + L"\",\"url_resolved\":\"https://stream.test/" +
                n + L"/live\",\"homepage\":\"https://station.test/\",\"tags\":\"jazz,blues\",\"country\":\"Canada\"," +
                L"\"countrycode\":\"CA\",\"votes\":" + n + L",\"codec\":\"MP3\",\"bitrate\":128,\"geo_lat\":null}";
    }
    return body + L"]";
}

std::wstring IHeartAnswer() {
    std::wstring body = L"{\"total\":50,\"hits\":[";
    for (int i = 0; i < kStations; ++i) {
        if (i) body += L",";
        const std::wstring n = std::to_wstring(i);
        body += L"{\"id\":" + std::to_wstring(1000 + i) + L",\"name\":\"Rock " + n + L"\",\"description\":\"The rock of " +
                n + L"\",\"callLetters\":\"WROK\",\"city\":\"Austin\",\"state\":\"TX\",\"frequency\":\"101.5\"," +
                L"\"band\":\"FM\",\"logo\":\"https://logo.test/" + n + L".png\"}";
    }
    return body + L"],\"bestMatch\":null}";
}

std::wstring TuneInAnswer() {
    std::wstring body = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"1\"><head><status>200</status></head><body>";
    for (int i = 0; i < kStations; ++i) {
        const std::wstring n = std::to_wstring(i);
        body += L"<outline type=\"audio\" text=\"News &amp; Talk " + n + L"\" URL=\"http://tunein.test/Tune.ashx?id=s" +
                n + L"&amp;formats=mp3\" bitrate=\"64\" reliability=\"99\" subtext=\"Paris\" item=\"station\"/>";
    }
    return body + L"</body></opml>";
}

// A piece repeated up to bytes characters.
std::wstring Repeated(const std::wstring& piece, size_t bytes) {
    std::wstring text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

double MegabytesPerSecond(size_t characters, int repeats, double seconds) {
    return seconds > 0 ? characters * static_cast<double>(repeats) / 1e6 / seconds : 0.0;
}

// Reads body repeats times, and then again until at least a quarter of a
// second of CPU time has passed: the process clock ticks too coarsely for
// one read of a small answer.
template <typename Read>
double Time(const std::wstring& body, int repeats, Read read, size_t& found) {
    StationResults results;
    const double start = ProcessCpuSeconds();
    int done = 0;
    double seconds = 0;
    while (done < repeats || seconds < 0.25) {
        read(body, results);
        found = results.size();
        ++done;
        seconds = ProcessCpuSeconds() - start;
    }
    return MegabytesPerSecond(body.size(), done, seconds);
}

// One object nested bytes deep: "{"a":[" pieces, then their closings.
std::wstring Nested(size_t bytes) {
    const std::wstring open = L"{\"a\":[", close = L"]}";
    std::wstring text = Repeated(open, bytes / 2);
    const size_t depth = text.size() / open.size();
    text.reserve(text.size() + depth * close.size());
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
}

void WriteUtf8(const std::wstring& folder, const wchar_t* name, const std::wstring& body) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, body.data(), static_cast<int>(body.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, body.data(), static_cast<int>(body.size()), bytes.data(), size, nullptr, nullptr);
    if (FILE* file = _wfopen((folder + L"\\" + name).c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    auto browser = [](const std::wstring& b, StationResults& r) { ReadRadioBrowserAnswer(b, r); };
    auto tunein = [](const std::wstring& b, StationResults& r) { ReadTuneInAnswer(b, r); };
    auto iheart = [](const std::wstring& b, StationResults& r) { ReadIHeartRadioAnswer(b, r); };

    const std::wstring wellFormed[] = {RadioBrowserAnswer(), IHeartAnswer(), TuneInAnswer()};
    if (argc > 1) {
        WriteUtf8(argv[1], L"radio-browser.json", wellFormed[0]);
        WriteUtf8(argv[1], L"iheart.json", wellFormed[1]);
        WriteUtf8(argv[1], L"tunein.opml", wellFormed[2]);
    }
    std::printf("repeats %d\n", kRepeats);
    size_t found = 0;
    double rate = Time(wellFormed[0], kRepeats, browser, found);
    std::printf("well-formed radio-browser  %9zu chars %4zu stations %9.1f MB/s\n", wellFormed[0].size(), found, rate);
    rate = Time(wellFormed[1], kRepeats, iheart, found);
    std::printf("well-formed iheart         %9zu chars %4zu stations %9.1f MB/s\n", wellFormed[1].size(), found, rate);
    rate = Time(wellFormed[2], kRepeats, tunein, found);
    std::printf("well-formed tunein         %9zu chars %4zu stations %9.1f MB/s\n", wellFormed[2].size(), found, rate);

    struct Adversary {
        const char* name;
        std::wstring piece;
        void (*read)(const std::wstring&, StationResults&);
    };
    const Adversary adversaries[] = {
        {"outlines without />", L"<outline type=\"audio\" text=\"a\" URL=\"http://h/x\"></outline>",
         [](const std::wstring& b, StationResults& r) { ReadTuneInAnswer(b, r); }},
        {"&amp;amp; runs",
         L"<outline type=\"audio\" text=\"&amp;amp;amp;amp;amp;amp;amp;amp;\" URL=\"http://h/&amp;amp;amp;\"/>",
         [](const std::wstring& b, StationResults& r) { ReadTuneInAnswer(b, r); }},
        {"deep nesting", L"", [](const std::wstring& b, StationResults& r) { ReadRadioBrowserAnswer(b, r); }},
        {"unterminated hits", L"{\"hits\":[{\"id\":\"", [](const std::wstring& b, StationResults& r) { ReadIHeartRadioAnswer(b, r); }},
    };
    for (const Adversary& adversary : adversaries) {
        double first = 0;
        for (size_t megabytes : {1, 4, 16}) {
            const std::wstring body =
                adversary.piece.empty() ? Nested(megabytes << 20) : Repeated(adversary.piece, megabytes << 20);
            rate = Time(body, 1, adversary.read, found);
            if (megabytes == 1) first = rate;
            std::printf("%-26s %2zu MB %9.1f MB/s (%.2fx the 1 MB rate)\n", adversary.name, megabytes, rate,
                        first > 0 ? rate / first : 0.0);
        }
    }
    return 0;
}
