// The recording COM stand-ins for the screen readers' and the system
// voice's objects, one library ("speech_standins.dll") that the tests
// register in the test prefix's registry (see tests/support/e2e.h,
// E2eComClass) for as long as a test needs them.
#pragma once

#include <windows.h>
#include <unknwn.h>

// The COM-driven screen reader's ProgID, and the class our stand-in
// registers it under.
constexpr wchar_t kAutomationStandinProgId[] = L"FreedomSci.JawsApi";
constexpr wchar_t kAutomationStandinClsid[] = L"{6C1B0E1A-6E4B-4F43-9C1D-2E8B7F0A5D31}";
// The SAPI 5 voice class (SpVoice), which the stand-in takes over while registered.
constexpr wchar_t kSapiVoiceClsid[] = L"{96749377-3391-11D2-9EE3-00C04F797396}";

// The IUnknown every stand-in object shares: one reference when made, freed
// with its last, and Interface given out for IID_IUnknown and for each id
// Answers accepts.
template <class Interface>
class StandinObject : public Interface {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || Answers(iid)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~StandinObject() = default;
    virtual bool Answers(REFIID iid) const = 0;

  private:
    LONG refs_ = 1;
};

// The objects, each with one reference; made by the library's class factory.
IUnknown* NewAutomationStandin();
IUnknown* NewSapiStandin();
