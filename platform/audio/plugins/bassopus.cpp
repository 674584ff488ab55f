// Format plug-in: Opus (in Ogg).
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"codec", "opus"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
