// Format plug-in: HTTP Live Streaming playlists and their MPEG-TS segments.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "hls"},
    {"container", "mpegts"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
