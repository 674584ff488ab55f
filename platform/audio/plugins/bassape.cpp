// Format plug-in: APE lossless audio.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "ape"},
    {"codec", "ape"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
