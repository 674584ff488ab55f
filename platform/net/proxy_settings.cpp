/*
 * Decides, for each request, whether it goes through a proxy and which one, from the manual proxy
 * values in the Windows registry. SystemProxyFor reads HKCU Internet Settings again on every call,
 * unless a test has stored settings under s_TestLock. It passes them to ChooseProxy, which checks
 * the host against the bypass list. If the host is not bypassed, it takes the entry for the
 * request's scheme, or failing that the first entry without "=", and parses it into the NetProxy.
 */
#include "platform/net/proxy_settings.h"

#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/net/http_connection.h"
#include "platform/net/net_test.h"

namespace {

const wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// s_TestLock guards both s_HaveTestSettings and s_TestSettings, so a reader never copies a
// half-written pair.
std::mutex s_TestLock;
bool s_HaveTestSettings = false;
ProxySettings s_TestSettings;

std::wstring ReadText(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    DWORD bytes = 0;
    // The first call passes no buffer and only learns the size in bytes, terminator included. A
    // missing or zero-sized value reads as empty.
    if (RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
        return std::wstring();
    // One wchar_t of slack beyond the reported size. Example: "a:1" reports 8 bytes and gets a
    // buffer of 5.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) != ERROR_SUCCESS)
        return std::wstring();
    // Built from data(), so the text stops at the first terminator.
    return std::wstring(buffer.data());
}

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    // Characters at or above 0x80 become '?', so server and bypass entries are handled as ASCII
    // only.
    for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    // Example: " a b\t" gives begin 1 and last 3, so substr(1, 3) is "a b".
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The entries of a list separated by ";" (or blanks), each trimmed.
std::vector<std::string> ListEntries(const std::string& text) {
    std::vector<std::string> entries;
    std::string entry;
    // The appended ";" flushes the last entry. Runs of separators yield no empty entries: "a;;b c"
    // gives a, b, c.
    for (char c : text + ";") {
        if (c == ';' || c == ' ' || c == '\t') {
            if (!entry.empty()) entries.push_back(entry);
            entry.clear();
        } else {
            entry.push_back(c);
        }
    }
    return entries;
}

// "host:port", "[v6]:port" or "host" (port 80), an "http://" before it and
// a "/" after it allowed.
bool ParseServer(std::string text, NetProxy* proxy) {
    // The prefix is matched without regard to case; the rest of the text keeps its case.
    if (Lower(text).rfind("http://", 0) == 0) text = text.substr(7);
    const size_t slash = text.find('/');
    if (slash != std::string::npos) text.resize(slash);
    std::string host, port;
    // Used when the text names no port. When parsing fails, proxy is left unwritten.
    int number = 80;
    if (!SplitAuthority(text, &host, &port) || (!port.empty() && !ParsePortNumber(port, &number))) return false;
    proxy->host = host;
    proxy->port = number;
    return true;
}

// A pattern with "*" standing for any run of characters, case ignored.
bool Matches(const std::string& pattern, const std::string& text) {
    // Matching is exact; case only drops out because Bypassed lowers the list and ChooseProxy
    // lowers the host. On a mismatch, the last '*' (star) takes one more character (resume).
    // Example: "*.lan" against "pc.lan" retries at t=1, then t=2, then matches ".lan".
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsLoopback(const std::string& host) {
    // A plain text test: any host starting "127." counts, with no address parsing.
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool Bypassed(const std::string& bypass, const std::string& host) {
    bool loopbackThroughProxy = false;
    for (const std::string& entry : ListEntries(Lower(bypass))) {
        if (entry == "<-loopback>") {
            // The loop does not stop here, so "<-loopback>" takes effect wherever it stands in the
            // list.
            loopbackThroughProxy = true;
        } else if (entry == "<local>") {
            // Only names with neither a dot nor a colon count as local, which leaves out dotted
            // names and IPv6 literals.
            if (host.find('.') == std::string::npos && host.find(':') == std::string::npos) return true;
        } else {
            std::string pattern = entry;
            // The scheme prefix is removed from the pattern, and the entry then applies to
            // requests of either scheme.
            if (pattern.rfind("http://", 0) == 0) pattern = pattern.substr(7);
            else if (pattern.rfind("https://", 0) == 0) pattern = pattern.substr(8);
            if (Matches(pattern, host)) return true;
        }
    }
    // Loopback is tested only after every entry has been seen.
    return !loopbackThroughProxy && IsLoopback(host);
}

}  // namespace

ProxySettings ReadProxySettings(HKEY root, const wchar_t* subkey) {
    ProxySettings settings;
    DWORD enabled = 0, bytes = sizeof(enabled);
    // When ProxyEnable is missing, the settings stay disabled and the text values are not read.
    if (RegGetValueW(root, subkey, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &enabled, &bytes) != ERROR_SUCCESS)
        return settings;
    settings.enabled = enabled != 0;
    settings.server = ReadText(root, subkey, L"ProxyServer");
    settings.bypass = ReadText(root, subkey, L"ProxyOverride");
    return settings;
}

bool ChooseProxy(const ProxySettings& settings, bool tls, const std::string& host, NetProxy* proxy) {
    if (!settings.enabled || settings.server.empty()) return false;
    const std::string name = Lower(host);
    if (Bypassed(Narrow(settings.bypass), name)) return false;
    const std::string wanted = tls ? "https" : "http";
    std::string server, everyScheme;
    // The first "scheme=" entry naming the wanted scheme wins, and the first bare entry is the
    // fallback. Example: "http=a:1;b:2" gives "a:1" for http and "b:2" for https.
    for (const std::string& entry : ListEntries(Narrow(settings.server))) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (everyScheme.empty()) everyScheme = entry;
        } else if (server.empty() && Lower(Trim(entry.substr(0, equals))) == wanted) {
            server = Trim(entry.substr(equals + 1));
        }
    }
    if (server.empty()) server = everyScheme;
    // A server text that fails to parse also means a direct connection.
    return !server.empty() && ParseServer(server, proxy);
}

bool SystemProxyFor(bool tls, const std::string& host, NetProxy* proxy) {
    ProxySettings settings;
    bool testSettings = false;
    {
        std::lock_guard<std::mutex> lock(s_TestLock);
        testSettings = s_HaveTestSettings;
        // The settings are copied under the lock, so the registry read and the choice both run
        // unlocked.
        if (testSettings) settings = s_TestSettings;
    }
    if (!testSettings) settings = ReadProxySettings(HKEY_CURRENT_USER, kInternetSettings);
    return ChooseProxy(settings, tls, host, proxy);
}

void NetTestSetProxySettings(const ProxySettings* settings) {
    std::lock_guard<std::mutex> lock(s_TestLock);
    // A null pointer ends the override and resets the stored settings.
    s_HaveTestSettings = settings != nullptr;
    s_TestSettings = settings ? *settings : ProxySettings();
}
