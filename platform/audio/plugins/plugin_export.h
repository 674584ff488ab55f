// What each format plug-in DLL exports: its table of the containers and
// codecs it enables (see format_registry.h).
#pragma once

#include "platform/audio/plugins/format_registry.h"

#define CORVANTA_PLUGIN_TABLE(rows) \
    extern "C" __declspec(dllexport) const AudioPluginFormat* CorvantaPluginFormats(void) { return rows; }
