// Format plug-in: ALAC in MP4/M4A and CAF files.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "mp4"},
    {"container", "caf"},
    {"codec", "alac"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
