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

// The objects, each with one reference; made by the library's class factory.
IUnknown* NewAutomationStandin();
IUnknown* NewSapiStandin();
