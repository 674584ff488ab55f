// Format plug-in: AAC in MP4/M4A files and in ADTS streams.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "mp4"},
    {"container", "aac"},
    {"codec", "aac"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
