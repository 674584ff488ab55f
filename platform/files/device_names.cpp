#include "platform/files/device_names.h"

#include <cwctype>

namespace {

// COM and LPT take the digits 1-9 and, as Windows reads them, the
// superscript digits one, two and three.
bool IsDevicePortDigit(wchar_t c) { return (c >= L'1' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3; }

}  // namespace

bool IsReservedDeviceName(const std::wstring& component) {
    // The device name is what comes before an extension or a stream colon,
    // with trailing blanks and dots dropped, as Windows resolves "nul.txt"
    // and "CON ." to the device.
    std::wstring base = component.substr(0, component.find_first_of(L".:"));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.')) base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(std::towlower(c));
    static const wchar_t* const kNames[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (const wchar_t* name : kNames)
        if (base == name) return true;
    return base.size() == 4 && (base.compare(0, 3, L"com") == 0 || base.compare(0, 3, L"lpt") == 0) &&
           IsDevicePortDigit(base[3]);
}
