/*
 * Registers a COM in-process server under HKEY_CLASSES_ROOT for the object's lifetime and puts
 * back what was there before. The constructor first saves any existing InprocServer32 default
 * value and ThreadingModel. It then writes the new server, the threading model and, when a ProgID
 * is given, the ProgID's CLSID link. Unregister runs from the destructor or after a failed write.
 * It deletes the ProgID tree and then either restores the saved values or deletes the whole CLSID
 * key.
 */
#include "tests/support/com_classes.h"

#include <windows.h>

namespace {

bool ReadText(HKEY key, const wchar_t* name, std::wstring* out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
    // The first query gives the size in bytes. One extra character leaves room for a terminator
    // the stored data may lack, and the text is later cut at its first zero.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size) != ERROR_SUCCESS) {
        return false;
    }
    text.resize(wcsnlen(text.c_str(), text.size()));
    *out = text;
    return true;
}

bool WriteText(const std::wstring& keyPath, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

E2eComClass::E2eComClass(const std::wstring& clsid, const std::wstring& dllPath, const std::wstring& progId)
    : clsid_(clsid), progId_(progId) {
    std::wstring server = L"CLSID\\" + clsid + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        hadServer_ = ReadText(key, nullptr, &oldServer_);
        ReadText(key, L"ThreadingModel", &oldThreading_);
        RegCloseKey(key);
    }
    registered_ = true;  // from here on Unregister has something to undo
    // registered_ is already true here, so a partial write is undone. For example, if the
    // ThreadingModel write fails on a new class, Unregister deletes the CLSID key along with the
    // server path just written.
    bool ok = WriteText(server, nullptr, dllPath) && WriteText(server, L"ThreadingModel", L"Apartment");
    if (ok && !progId.empty()) ok = WriteText(progId + L"\\CLSID", nullptr, clsid);
    if (!ok) Unregister();
}

void E2eComClass::Unregister() {
    if (!registered_) return;
    registered_ = false;
    if (!progId_.empty()) RegDeleteTreeW(HKEY_CLASSES_ROOT, progId_.c_str());
    std::wstring server = L"CLSID\\" + clsid_ + L"\\InprocServer32";
    if (hadServer_) {
        WriteText(server, nullptr, oldServer_);
        if (!oldThreading_.empty()) WriteText(server, L"ThreadingModel", oldThreading_);
    } else {
        // With no earlier server, the whole CLSID key is removed, including any subkeys besides
        // InprocServer32.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid_).c_str());
    }
}
