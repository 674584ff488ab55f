// Format plug-in: Windows Media Audio in ASF files.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "asf"},     {"codec", "wmav1"},    {"codec", "wmav2"}, {"codec", "wmapro"},
    {"codec", "wmalossless"}, {"codec", "wmavoice"}, {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
