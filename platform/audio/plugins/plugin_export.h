// What each format plug-in DLL exports: its table of the containers and
// codecs it enables (see format_registry.h). A table plug-in carries no C
// runtime (plugins/CMakeLists.txt): its entry point only says yes, so the
// start-up's loading of each costs no runtime set-up and imports nothing.
#pragma once

#include "platform/audio/plugins/format_registry.h"

#define CORVANTA_PLUGIN_TABLE(rows)                                                                      \
    extern "C" __declspec(dllexport) const AudioPluginFormat* CorvantaPluginFormats(void) { return rows; } \
    extern "C" int __stdcall CorvantaPluginEntry(void*, unsigned long, void*) { return 1; }
