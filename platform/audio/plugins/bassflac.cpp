// Format plug-in: FLAC files, and FLAC inside Ogg.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "flac"},
    {"codec", "flac"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
