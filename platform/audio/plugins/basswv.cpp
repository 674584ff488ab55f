// Format plug-in: WavPack.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "wv"},
    {"codec", "wavpack"},
    {nullptr, nullptr},
};

// Exports CorvantaPluginFormats returning kFormats, and a DLL entry that returns 1.
CORVANTA_PLUGIN_TABLE(kFormats)
