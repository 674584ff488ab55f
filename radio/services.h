// Where each directory's requests go.
#pragma once

#include <string>

#include "radio/radio.h"

// Scheme, host and port of the directory, without a trailing slash:
// "https://..." for radio-browser and iHeartRadio, "http://..." for TuneIn.
std::wstring ServiceBase(RadioProvider provider);
