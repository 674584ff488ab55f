// Format plug-in: DSD audio in DSF and DSDIFF files.
#include "platform/audio/plugins/plugin_export.h"

static const AudioPluginFormat kFormats[] = {
    {"container", "dsf"},         {"container", "iff"},         {"codec", "dsd_lsbf"}, {"codec", "dsd_msbf"},
    {"codec", "dsd_lsbf_planar"}, {"codec", "dsd_msbf_planar"}, {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)
