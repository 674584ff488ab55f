// The library's COM entry points: one class factory per stand-in class.
#include <windows.h>
#include <objbase.h>

#include "tests/support/reader_standins/standins.h"

namespace {

LONG s_Objects = 0;  // live factories; the library stays loaded while any exists

class Factory final : public StandinObject<IClassFactory> {
  public:
    explicit Factory(IUnknown* (*make)()) : make_(make) { InterlockedIncrement(&s_Objects); }
    ~Factory() override { InterlockedDecrement(&s_Objects); }
    bool Answers(REFIID iid) const override { return iid == IID_IClassFactory; }
    // The caller's reference comes from QueryInterface. The Release then drops the object's own
    // reference from make_, so if iid is not supported the object does not live on.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused, and *out stays null.
        if (outer) return CLASS_E_NOAGGREGATION;
        IUnknown* object = make_();
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    // Lock requests are accepted but not counted, since DllCanUnloadNow refuses unloading in every
    // case.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    IUnknown* (*make_)();
};

// text is parsed on every call. Text that CLSIDFromString cannot parse never matches.
bool IsClass(REFCLSID clsid, const wchar_t* text) {
    CLSID parsed;
    return SUCCEEDED(CLSIDFromString(text, &parsed)) && IsEqualCLSID(clsid, parsed);
}

}  // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* (*make)() = nullptr;
    if (IsClass(clsid, kAutomationStandinClsid)) {
        make = NewAutomationStandin;
    } else if (IsClass(clsid, kSapiVoiceClsid)) {
        make = NewSapiStandin;
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    Factory* factory = new Factory(make);
    // As in CreateInstance, QueryInterface gives the caller its reference and the Release drops
    // the construction one.
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

// Objects are not counted; the library is only unloaded with its process.
extern "C" HRESULT __stdcall DllCanUnloadNow() { return S_FALSE; }
