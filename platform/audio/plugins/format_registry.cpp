// The format registry and plug-in loading: BASS_PluginLoad loads one of our
// plug-in DLLs, takes its table of container and codec names and enables
// them; AudioFormatAllowed answers the file decoder.
#include "platform/audio/plugins/format_registry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/internal.h"
#include "platform/system/system.h"

namespace {

// Formats the library opens without any plug-in.
const char* const kBuiltInContainers[] = {"mp3", "ogg", "wav", "aiff"};
const char* const kBuiltInCodecs[] = {
    "mp1",       "mp2",       "mp3",       "vorbis",    "pcm_u8",    "pcm_s8",    "pcm_s16le", "pcm_s16be", "pcm_s24le",
    "pcm_s24be", "pcm_s32le", "pcm_s32be", "pcm_f32le", "pcm_f32be", "pcm_f64le", "pcm_f64be", "pcm_alaw",  "pcm_mulaw",
};

// A plug-in table is small; anything beyond these bounds is not one of ours.
constexpr size_t kMaxPluginRows = 64;
// Kind and name are each read for at most this many characters, so an unterminated string is never
// scanned past it; a longer name is cut to 64 characters.
constexpr size_t kMaxPluginName = 64;

// One loaded DLL: the handle given to callers, the module kept for FreeLibrary, and the names
// copied out of its table.
struct LoadedPlugin {
    HPLUGIN handle = 0;
    HMODULE module = nullptr;
    std::vector<std::string> containers;
    std::vector<std::string> codecs;
};

// Every access to plugins happens under lock. Lookups take the first match in load order, so when
// two plug-ins enable the same name, the earlier one is reported.
struct FormatRegistryState {
    std::mutex lock;
    std::vector<LoadedPlugin> plugins;  // in load order
};

FormatRegistryState g_FormatRegistry;

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

template <size_t N>
bool InTable(const char* const (&table)[N], const std::string& name) {
    for (const char* entry : table)
        if (name == entry) return true;
    return false;
}

// The names of a demuxer's comma-separated name list.
std::vector<std::string> SplitNames(const char* names) {
    std::vector<std::string> out;
    std::string all = names;
    size_t start = 0;
    // start may equal all.size(), so a name after the last comma is still taken. E.g. "mov,mp4"
    // yields "mov" (comma 3), then "mp4" (comma 7, the size), then start 8 ends the loop. Empty
    // pieces, as in "a,,b" or an empty string, are skipped.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        if (comma > start) out.push_back(all.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// 0: built in; a plug-in handle: enabled by it; (HPLUGIN)-1: not enabled.
constexpr HPLUGIN kNotEnabled = HPLUGIN(-1);

// All names are checked against the built-ins before any plug-in is, so one built-in name is
// enough for 0. An empty or all-comma name yields no names and is not enabled.
HPLUGIN _ContainerSource(const char* containerName) {
    std::vector<std::string> names = SplitNames(containerName);
    for (const std::string& n : names)
        if (InTable(kBuiltInContainers, n)) return 0;
    for (const LoadedPlugin& p : g_FormatRegistry.plugins)
        for (const std::string& n : names)
            if (Contains(p.containers, n)) return p.handle;
    return kNotEnabled;
}

// Unlike a container name, a codec name is matched whole and is not split at commas.
HPLUGIN _CodecSource(const char* codecName) {
    std::string name = codecName;
    if (InTable(kBuiltInCodecs, name)) return 0;
    for (const LoadedPlugin& p : g_FormatRegistry.plugins)
        if (Contains(p.codecs, name)) return p.handle;
    return kNotEnabled;
}

// Copies a plug-in's table; false when it is empty or malformed.
bool ReadPluginTable(const AudioPluginFormat* rows, LoadedPlugin& plugin) {
    if (!rows) return false;
    // Reading stops at the null-kind terminator or after kMaxPluginRows rows; rows past the 64th
    // are not read.
    for (size_t i = 0; i < kMaxPluginRows && rows[i].kind; ++i) {
        // A row that has a kind but no name rejects the whole table.
        if (!rows[i].name) return false;
        std::string kind(rows[i].kind, strnlen(rows[i].kind, kMaxPluginName));
        std::string name(rows[i].name, strnlen(rows[i].name, kMaxPluginName));
        if (name.empty()) return false;
        if (kind == "container") plugin.containers.push_back(name);
        else if (kind == "codec") plugin.codecs.push_back(name);
        else return false;
    }
    // A table holding only its terminator enables nothing and fails, so BASS_PluginLoad frees the
    // DLL.
    return !plugin.containers.empty() || !plugin.codecs.empty();
}

}  // namespace

bool AudioFormatAllowed(const char* containerName, const char* codecName) {
    std::lock_guard<std::mutex> guard(g_FormatRegistry.lock);
    if (containerName && _ContainerSource(containerName) == kNotEnabled) return false;
    if (codecName && _CodecSource(codecName) == kNotEnabled) return false;
    return true;
}

uint32_t AudioFormatPlugin(const char* containerName, const char* codecName) {
    std::lock_guard<std::mutex> guard(g_FormatRegistry.lock);
    HPLUGIN container = containerName ? _ContainerSource(containerName) : 0;
    HPLUGIN codec = codecName ? _CodecSource(codecName) : 0;
    if (container == kNotEnabled || codec == kNotEnabled) return 0;
    // The codec's source takes precedence. E.g. FLAC in Ogg: the container is built in (0) and the
    // codec comes from the FLAC plug-in, so that plug-in's handle is returned. A plug-in container
    // with a built-in codec returns the container's plug-in.
    return codec != 0 ? codec : container;
}

HPLUGIN BASS_PluginLoad(const void* file, DWORD flags) {
    if (!file) {
        AudioSetError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    std::wstring path = AudioWideArgument(file, flags);
    if (path.empty()) {
        AudioSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    // The altered search path lets a plug-in find DLLs beside itself.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        AudioSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    // The lock is taken only after LoadLibraryExW returns, so the DLL load runs outside it.
    std::lock_guard<std::mutex> guard(g_FormatRegistry.lock);
    for (const LoadedPlugin& p : g_FormatRegistry.plugins) {
        // LoadLibraryExW returns the same HMODULE for a DLL that is already mapped, which is how a
        // repeated load of one file is recognised.
        if (p.module == module) {
            FreeLibrary(module);  // already loaded: drop the extra reference
            AudioSetError(BASS_OK);
            return p.handle;
        }
    }
    LoadedPlugin plugin;
    plugin.module = module;
    auto entry = reinterpret_cast<AudioPluginFormatsProc>(
        reinterpret_cast<void*>(GetProcAddress(module, CORVANTA_PLUGIN_ENTRY)));
    // The entry is called only here, and its rows are copied into std::string, so nothing kept in
    // the registry points into the DLL once it is freed.
    if (!entry || !ReadPluginTable(entry(), plugin)) {
        FreeLibrary(module);
        AudioSetError(BASS_ERROR_FILEFORM);
        return 0;
    }
    plugin.handle = AudioNewHandle();  // the one sequence of every handle
    // Appended at the end, so a plug-in loaded earlier keeps precedence for names that both
    // enable.
    g_FormatRegistry.plugins.push_back(plugin);
    AudioSetError(BASS_OK);
    return plugin.handle;
}

BOOL BASS_PluginFree(HPLUGIN handle) {
    std::lock_guard<std::mutex> guard(g_FormatRegistry.lock);
    auto& plugins = g_FormatRegistry.plugins;
    if (handle == 0) {
        // Every plug-in goes.
        for (const LoadedPlugin& p : plugins) FreeLibrary(p.module);
        plugins.clear();
        AudioSetError(BASS_OK);
        return TRUE;
    }
    auto it =
        std::find_if(plugins.begin(), plugins.end(), [handle](const LoadedPlugin& p) { return p.handle == handle; });
    if (it == plugins.end()) {
        AudioSetError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    // Once it is erased, its names stop counting for AudioFormatAllowed and AudioFormatPlugin,
    // since both look only at this list.
    FreeLibrary(it->module);
    plugins.erase(it);
    AudioSetError(BASS_OK);
    return TRUE;
}
