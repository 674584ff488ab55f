// Speaking through the screen reader that is driven by COM automation.
//
// The reader is looked for by its process name; only when it runs is its
// automation object created (by ProgID, late bound through IDispatch, so
// nothing of the reader has to be on the machine to build or start us).
// The object lives on the thread that found it, the GUI thread, in the
// apartment the kit joined there.
#include "platform/speech/speech_outputs.h"

#include <windows.h>
#include <oleauto.h>
#include <tlhelp32.h>

namespace {

const wchar_t kReaderProcessName[] = L"jfw.exe";
const wchar_t kReaderProgId[] = L"FreedomSci.JawsApi";

struct AutomationReader {
    IDispatch* object = nullptr;
    DISPID sayString = DISPID_UNKNOWN;
    DISPID stopSpeech = DISPID_UNKNOWN;
};

AutomationReader s_Reader;

bool ReaderProcessRuns() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        found = lstrcmpiW(entry.szExeFile, kReaderProcessName) == 0;
    }
    CloseHandle(snapshot);
    return found;
}

DISPID MemberId(IDispatch* object, const wchar_t* name) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
    return id;
}

// Calls a method; arguments are given in the order of the method's
// signature. A call counts as taken when it succeeds and, where the method
// answers with a boolean, that answer is true.
bool CallMethod(DISPID id, VARIANTARG* args, UINT count) {
    // IDispatch wants the arguments last to first.
    VARIANTARG reversed[2];
    for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
    DISPPARAMS params = {reversed, nullptr, count, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr =
        s_Reader.object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    bool taken = SUCCEEDED(hr) && !(result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE);
    VariantClear(&result);
    return taken;
}

}  // namespace

bool AutomationReaderFind() {
    AutomationReaderRelease();
    if (!ReaderProcessRuns()) return false;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(kReaderProgId, &clsid))) return false;
    IDispatch* object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) return false;
    DISPID say = MemberId(object, L"SayString");
    DISPID stop = MemberId(object, L"StopSpeech");
    if (say == DISPID_UNKNOWN) {
        object->Release();
        return false;
    }
    s_Reader.object = object;
    s_Reader.sayString = say;
    s_Reader.stopSpeech = stop;
    return true;
}

bool AutomationReaderPresent() { return s_Reader.object != nullptr; }

bool AutomationReaderSay(const wchar_t* text, bool flush) {
    if (!s_Reader.object) return false;
    BSTR textCopy = SysAllocString(text);
    if (!textCopy) return false;
    VARIANTARG args[2];
    args[0].vt = VT_BSTR;
    args[0].bstrVal = textCopy;
    args[1].vt = VT_BOOL;
    args[1].boolVal = flush ? VARIANT_TRUE : VARIANT_FALSE;
    bool taken = CallMethod(s_Reader.sayString, args, 2);
    SysFreeString(textCopy);
    // The reader quit or its object broke: let go of it, the kit looks again.
    if (!taken) AutomationReaderRelease();
    return taken;
}

bool AutomationReaderStop() {
    if (!s_Reader.object || s_Reader.stopSpeech == DISPID_UNKNOWN) return false;
    bool taken = CallMethod(s_Reader.stopSpeech, nullptr, 0);
    if (!taken) AutomationReaderRelease();
    return taken;
}

void AutomationReaderRelease() {
    if (s_Reader.object) s_Reader.object->Release();
    s_Reader = AutomationReader();
}
