// The stand-in automation object of the COM-driven screen reader: a late
// bound IDispatch with SayString(text, flush) and StopSpeech(), recorded in
// "automation-log.txt" beside the calling program:
//   SAY <flush 0|1> <text>
//   STOP
// While its ProgID is no longer registered, every call fails as a call to
// a reader that has quit does, and is not recorded.
#include "tests/support/reader_standins/standins.h"

#include <oleauto.h>

#include "tests/support/reader_standins/standin_log.h"

namespace {

const wchar_t kLogName[] = L"automation-log.txt";
const DISPID kSayString = 1;
const DISPID kStopSpeech = 2;

bool StillRegistered() {
    HKEY key = nullptr;
    std::wstring path = std::wstring(kAutomationStandinProgId) + L"\\CLSID";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class AutomationStandin final : public StandinObject<IDispatch> {
  public:
    bool Answers(REFIID iid) const override { return iid == IID_IDispatch; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1 || !names || !ids) return DISP_E_UNKNOWNNAME;
        if (lstrcmpiW(names[0], L"SayString") == 0) {
            ids[0] = kSayString;
        } else if (lstrcmpiW(names[0], L"StopSpeech") == 0) {
            ids[0] = kStopSpeech;
        } else {
            ids[0] = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        if (!StillRegistered()) return RPC_E_DISCONNECTED;
        if (id == kSayString) {
            // Arguments arrive last to first: flush, then the text.
            if (!params || params->cArgs != 2 || params->rgvarg[1].vt != VT_BSTR || params->rgvarg[0].vt != VT_BOOL) {
                return DISP_E_TYPEMISMATCH;
            }
            bool flush = params->rgvarg[0].boolVal != VARIANT_FALSE;
            bool logged = standin::AppendLine(
                kLogName, std::string("SAY ") + (flush ? "1 " : "0 ") + EscapedLogText(params->rgvarg[1].bstrVal));
            if (result) {
                VariantInit(result);
                result->vt = VT_BOOL;
                result->boolVal = logged ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        }
        if (id == kStopSpeech) {
            standin::AppendLine(kLogName, "STOP");
            if (result) VariantInit(result);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

}  // namespace

IUnknown* NewAutomationStandin() { return new AutomationStandin(); }
