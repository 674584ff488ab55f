// Which containers and codecs the library may open. MP3/MP2, Ogg Vorbis,
// WAV and AIFF are built in; every other format is enabled by loading its
// plug-in DLL with BASS_PluginLoad. A file whose container or codec is not
// enabled fails to open with BASS_ERROR_FILEFORM.
//
// The names are the demuxer and decoder names of the decoding library:
// the container is AVInputFormat::name (a comma-separated list such as
// "mov,mp4,m4a,3gp,3g2,mj2"; any one of its names enables it), the codec
// is avcodec_get_name(codec id) ("flac", "opus", "aac", ...).
#pragma once

#include <cstdint>

// True when a stream of this container and codec may be opened. Either
// name may be null, which checks only the other.
bool AudioFormatAllowed(const char* containerName, const char* codecName);

// The plug-in that enabled this container and codec (for
// BASS_CHANNELINFO::plugin): the handle of the plug-in that enabled the
// codec, else the one that enabled the container; 0 when both are built in
// or the format is not allowed.
uint32_t AudioFormatPlugin(const char* containerName, const char* codecName);

// The table a plug-in DLL hands over: rows of {kind, name}, kind "container"
// or "codec", ended by a row whose kind is null. Each plug-in exports
//   extern "C" const AudioPluginFormat* CorvantaPluginFormats(void);
struct AudioPluginFormat {
    const char* kind;
    const char* name;
};

#define CORVANTA_PLUGIN_ENTRY "CorvantaPluginFormats"
typedef const AudioPluginFormat* (*AudioPluginFormatsProc)(void);
