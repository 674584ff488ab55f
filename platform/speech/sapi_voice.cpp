// Speaking through a SAPI 5 voice when no screen reader takes the text.
//
// The voice is made on first use, on the thread where the kit joined COM
// (the GUI thread). Where SAPI is missing or cannot speak (as under Wine)
// the voice is simply absent or its requests fail.
#include "platform/speech/speech_outputs.h"

#include <windows.h>
#include <objbase.h>
#include <sapi.h>

namespace {

struct SapiVoice {
    bool tried = false;  // making the voice was attempted since the last release
    ISpVoice* voice = nullptr;
};

SapiVoice s_Sapi;

void MakeVoice() {
    s_Sapi.tried = true;  // no retry on every call; a release starts over
    ISpVoice* voice = nullptr;
    HRESULT hr =
        CoCreateInstance(__uuidof(SpVoice), nullptr, CLSCTX_ALL, __uuidof(ISpVoice), reinterpret_cast<void**>(&voice));
    if (SUCCEEDED(hr) && voice) s_Sapi.voice = voice;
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
    s_Sapi = SapiVoice();
}
