// The stand-in SAPI 5 voice: records each Speak in "sapi-log.txt" beside
// the calling program:
//   SPEAK <text>   (a text request)
//   PURGE          (an empty request that purges, that is a stop)
// Everything else a voice offers answers E_NOTIMPL.
#include "tests/support/reader_standins/standins.h"

#include <sapi.h>

#include "tests/support/reader_standins/standin_log.h"

namespace {

// The name only; standin::AppendLine puts the file in the calling program's folder, so two
// programs using this voice keep separate logs.
const wchar_t kLogName[] = L"sapi-log.txt";

// One object serves as voice, event source and notify source. In SAPI's headers ISpVoice derives
// from ISpEventSource, which derives from ISpNotifySource, so the single ISpVoice pointer that
// StandinObject hands out fits all three ids.
class SapiStandin final : public StandinObject<ISpVoice> {
  public:
    bool Answers(REFIID iid) const override {
        return iid == __uuidof(ISpVoice) || iid == __uuidof(ISpEventSource) || iid == __uuidof(ISpNotifySource);
    }

    // Only the text and the purge flag decide what is logged; every other flag, such as
    // asynchronous speaking, is ignored, and the call returns once the line is written. Null and
    // empty text are treated alike. Speak(L"", SPF_PURGEBEFORESPEAK) logs PURGE, while
    // Speak(L"hi", SPF_PURGEBEFORESPEAK) logs only "SPEAK hi" with no PURGE line. A failed log
    // write returns E_FAIL, so the caller sees an unrecorded call as a failed one.
    HRESULT STDMETHODCALLTYPE Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) override {
        // Set before any check, so even a rejected call reports stream 1.
        if (streamNumber) *streamNumber = 1;
        if (!text || !*text) {
            // An empty request without the purge flag is refused and leaves no line.
            if (!(flags & SPF_PURGEBEFORESPEAK)) return E_INVALIDARG;
            return standin::AppendLine(kLogName, "PURGE") ? S_OK : E_FAIL;
        }
        return standin::AppendLine(kLogName, "SPEAK " + EscapedLogText(text)) ? S_OK : E_FAIL;
    }

    // ISpNotifySource
    HRESULT STDMETHODCALLTYPE SetNotifySink(ISpNotifySink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetNotifyWindowMessage(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetNotifyCallbackFunction(SPNOTIFYCALLBACK*, WPARAM, LPARAM) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetNotifyCallbackInterface(ISpNotifyCallback*, WPARAM, LPARAM) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetNotifyWin32Event() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WaitForNotifyEvent(DWORD) override { return E_NOTIMPL; }
    // A HANDLE return cannot carry E_NOTIMPL, so it returns nullptr: there is no event to wait on.
    HANDLE STDMETHODCALLTYPE GetNotifyEventHandle() override { return nullptr; }
    // ISpEventSource
    HRESULT STDMETHODCALLTYPE SetInterest(ULONGLONG, ULONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEvents(ULONG, SPEVENT*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInfo(SPEVENTSOURCEINFO*) override { return E_NOTIMPL; }
    // ISpVoice
    HRESULT STDMETHODCALLTYPE SetOutput(IUnknown*, WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputObjectToken(ISpObjectToken**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputStream(ISpStreamFormat**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVoice(ISpObjectToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVoice(ISpObjectToken**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SpeakStream(IStream*, DWORD, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(SPVOICESTATUS*, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Skip(LPCWSTR, LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPriority(SPVPRIORITY) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPriority(SPVPRIORITY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAlertBoundary(SPEVENTENUM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAlertBoundary(SPEVENTENUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRate(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRate(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVolume(USHORT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolume(USHORT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WaitUntilDone(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSyncSpeakTimeout(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSyncSpeakTimeout(ULONG*) override { return E_NOTIMPL; }
    // Likewise there is no completion event, since speech is only logged and never played.
    HANDLE STDMETHODCALLTYPE SpeakCompleteEvent() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE IsUISupported(LPCWSTR, void*, ULONG, WINBOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisplayUI(HWND, LPCWSTR, LPCWSTR, void*, ULONG) override { return E_NOTIMPL; }
};

}  // namespace

// The cast picks the ISpVoice base before the conversion to IUnknown, which gives the same
// IUnknown pointer that QueryInterface hands out. The object starts with one reference, owned by
// the caller.
IUnknown* NewSapiStandin() { return static_cast<ISpVoice*>(new SapiStandin()); }
