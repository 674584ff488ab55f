// Speaking through a SAPI 5 voice when no screen reader takes the text.
//
// COM is joined on the thread that speaks first (the GUI thread). Where SAPI
// is missing (as under some Wine prefixes) the voice is simply absent.
#include "platform/speech/speech_outputs.h"

#include <windows.h>
#include <objbase.h>
#include <sapi.h>

namespace {

struct SapiVoice {
  bool tried = false;     // making the voice was attempted since the last release
  bool comOwned = false;  // our CoInitializeEx succeeded and must be balanced
  ISpVoice* voice = nullptr;
};

SapiVoice s_Sapi;

void MakeVoice() {
  s_Sapi.tried = true;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE means COM was already joined here; it still needs balancing.
  // RPC_E_CHANGED_MODE means the thread is in another apartment: usable,
  // but not ours to leave.
  if (SUCCEEDED(hr)) {
    s_Sapi.comOwned = true;
  } else if (hr != RPC_E_CHANGED_MODE) {
    return;
  }
  ISpVoice* voice = nullptr;
  hr = CoCreateInstance(__uuidof(SpVoice), nullptr, CLSCTX_ALL, __uuidof(ISpVoice),
                        reinterpret_cast<void**>(&voice));
  if (FAILED(hr) || !voice) {
    SapiVoiceRelease();
    s_Sapi.tried = true;  // no retry on every call; a release starts over
    return;
  }
  s_Sapi.voice = voice;
}

}  // namespace

bool SapiVoiceSpeak(const wchar_t* text, bool purgeBefore) {
  if (!s_Sapi.tried) MakeVoice();
  if (!s_Sapi.voice) return false;
  // Texts are plain: a title holding "<" must not be read as markup.
  DWORD flags = SPF_ASYNC | SPF_IS_NOT_XML;
  if (purgeBefore) flags |= SPF_PURGEBEFORESPEAK;
  return SUCCEEDED(s_Sapi.voice->Speak(text, flags, nullptr));
}

bool SapiVoiceStop() {
  if (!s_Sapi.voice) return false;
  // An empty purging request discards everything queued or being spoken.
  return SUCCEEDED(s_Sapi.voice->Speak(nullptr, SPF_ASYNC | SPF_PURGEBEFORESPEAK, nullptr));
}

void SapiVoiceRelease() {
  if (s_Sapi.voice) s_Sapi.voice->Release();
  if (s_Sapi.comOwned) CoUninitialize();
  s_Sapi = SapiVoice();
}
