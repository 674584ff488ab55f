// The format plug-ins: real DLLs whose tables enable their formats, so a
// file of a plug-in format opens only once its plug-in is loaded.
// CTest runs every test in a process of its own, so each starts with no
// plug-in loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/audio/audio_library.h"
#include "platform/audio/plugins/format_registry.h"
#include "tests/support/e2e.h"

namespace {

const char kMp4[] = "mov,mp4,m4a,3gp,3g2,mj2";

// Plug-in DLLs are looked up in the program's library directory, so the plug-ins under test are
// the ones built with the program.
std::wstring PluginPath(const wchar_t* name) { return E2eJoinPath(E2eProgramLibDir(), name); }

// Fixtures live in tests\fixtures\tags under the build directory; each file there needs the
// plug-in named beside it in the cases below.
std::wstring FixturePath(const wchar_t* name) {
    return E2eJoinPath(E2eJoinPath(E2eBuildDir(), L"tests\\fixtures\\tags"), name);
}

// BASS_UNICODE tells BASS that the path is a wide string, which PluginPath always returns.
HPLUGIN Load(const wchar_t* name) { return BASS_PluginLoad(PluginPath(name).c_str(), BASS_UNICODE); }

// BASS_STREAM_DECODE makes a decoding channel, so a fixture can be opened and inspected without an
// output device; offset 0 and length 0 cover the whole file.
HSTREAM OpenDecoding(const wchar_t* file) {
    return BASS_StreamCreateFile(FALSE, FixturePath(file).c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
}

// With no plug-in loaded, only the built-in containers and codecs pass; every other pair is
// refused until some plug-in's table adds it.
TEST(AudioPlugins, BuiltInFormatsNeedNoPlugin) {
    struct Case {
        const char* container;
        const char* codec;
        bool allowed;
    } cases[] = {
        {"mp3", "mp3", true},
        {"mp3", "mp2", true},
        {"ogg", "vorbis", true},
        {"wav", "pcm_s16le", true},
        {"wav", "pcm_f32le", true},
        {"aiff", "pcm_s16be", true},
        {"ogg", "opus", false},
        {"flac", "flac", false},
        {"ogg", "flac", false},
        {kMp4, "aac", false},
        {kMp4, "alac", false},
        {"asf", "wmav2", false},
        {"wv", "wavpack", false},
        {"ape", "ape", false},
        {"dsf", "dsd_lsbf_planar", false},
        {"aac", "aac", false},
        {"matroska,webm", "vorbis", false},
        {"wav", "adpcm_ms", false},
    };
    // Each failure names its container and codec, so one test covers the whole table.
    for (const Case& c : cases)
        EXPECT_EQ(AudioFormatAllowed(c.container, c.codec), c.allowed) << c.container << " " << c.codec;
    // A plug-in handle of 0 means the format needs no plug-in.
    EXPECT_EQ(AudioFormatPlugin("mp3", "mp3"), 0u);
}

// Each case is checked refused before its plug-in loads and allowed after, with that plug-in as
// its owner; the hls case passes a null codec and so checks the container alone.
TEST(AudioPlugins, EachPluginEnablesItsOwnFormats) {
    struct Case {
        const wchar_t* plugin;
        const char* container;
        const char* codec;
    } cases[] = {
        {L"bassflac.dll", "flac", "flac"},          {L"bassopus.dll", "ogg", "opus"}, {L"basswma.dll", "asf", "wmav2"},
        {L"basswv.dll", "wv", "wavpack"},           {L"bassape.dll", "ape", "ape"},   {L"bassalac.dll", kMp4, "alac"},
        {L"bassdsd.dll", "dsf", "dsd_lsbf_planar"}, {L"basshls.dll", "hls", nullptr}, {L"bass_aac.dll", kMp4, "aac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(E2eToUtf8(c.plugin));
        // Earlier iterations leave their plug-ins loaded, so this also shows that no earlier
        // plug-in enabled this pair; ALAC loads before AAC, so AAC in MP4 must still be refused
        // after ALAC's plug-in is in.
        EXPECT_FALSE(AudioFormatAllowed(c.container, c.codec));
        HPLUGIN plugin = Load(c.plugin);
        ASSERT_NE(plugin, 0u) << "error " << BASS_ErrorGetCode();
        // A successful load must also leave the error code at BASS_OK, not a stale error from an
        // earlier call.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
        EXPECT_TRUE(AudioFormatAllowed(c.container, c.codec));
        EXPECT_EQ(AudioFormatPlugin(c.container, c.codec), plugin);
    }
    // ALAC's plug-in opened the MP4 container, not the AAC codec.
    EXPECT_EQ(AudioFormatPlugin(kMp4, "alac"), Load(L"bassalac.dll"));
}

// Each fixture must fail as an unknown format before its plug-in loads, then open after it, with
// the channel info naming the loaded handle.
TEST(AudioPlugins, FilesOfAPluginFormatOpenOnlyWithTheirPlugin) {
    struct Case {
        const wchar_t* file;
        const wchar_t* plugin;
    } cases[] = {
        {L"chapters.flac", L"bassflac.dll"}, {L"tags.opus", L"bassopus.dll"}, {L"tags.m4a", L"bass_aac.dll"},
        {L"tags.wv", L"basswv.dll"},         {L"tags.wma", L"basswma.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(E2eToUtf8(c.file));
        EXPECT_EQ(OpenDecoding(c.file), 0u);
        // BASS_ERROR_FILEFORM, not a file-open error, shows the file was found and read but its
        // format was refused.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
        HPLUGIN plugin = Load(c.plugin);
        ASSERT_NE(plugin, 0u);
        HSTREAM stream = OpenDecoding(c.file);
        ASSERT_NE(stream, 0u) << "error " << BASS_ErrorGetCode();
        // Zeroed so that a plugin field left unset cannot match the expected handle by chance.
        BASS_CHANNELINFO info = {};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        EXPECT_EQ(info.plugin, plugin);
        // Freed on each pass so no stream outlives its case.
        BASS_StreamFree(stream);
    }
    // Built-in formats open without any plug-in and name none.
    HSTREAM ogg = OpenDecoding(L"chapters.ogg");
    ASSERT_NE(ogg, 0u);
    BASS_CHANNELINFO info = {};
    ASSERT_TRUE(BASS_ChannelGetInfo(ogg, &info));
    EXPECT_EQ(info.plugin, 0u);
    BASS_StreamFree(ogg);
}

// A second load of the same DLL, by wide or narrow path, returns the handle already held; a free
// then disables its formats at once.
TEST(AudioPlugins, LoadingTwiceGivesTheSameHandleAndFreeingDisables) {
    HPLUGIN flac = Load(L"bassflac.dll");
    ASSERT_NE(flac, 0u);
    // The same DLL by a narrow path is the same plug-in.
    std::string narrow = E2eToUtf8(PluginPath(L"bassflac.dll"));
    // Flags 0 makes BASS read the path as a narrow string.
    EXPECT_EQ(BASS_PluginLoad(narrow.c_str(), 0), flac);
    EXPECT_EQ(Load(L"bassflac.dll"), flac);

    EXPECT_TRUE(BASS_PluginFree(flac));
    EXPECT_FALSE(AudioFormatAllowed("flac", "flac"));
    EXPECT_EQ(OpenDecoding(L"chapters.flac"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    // A handle that was already freed is refused with BASS_ERROR_HANDLE, so a double free reports
    // failure.
    EXPECT_FALSE(BASS_PluginFree(flac));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    // Loaded again it gets a new handle; freeing all (0) drops every plug-in.
    HPLUGIN again = Load(L"bassflac.dll");
    EXPECT_NE(again, 0u);
    // After a free the DLL gets a fresh handle, so code must not keep a handle across a free.
    EXPECT_NE(again, flac);
    ASSERT_NE(Load(L"bassopus.dll"), 0u);
    // Handle 0 frees every loaded plug-in, which the two refused formats below confirm.
    EXPECT_TRUE(BASS_PluginFree(0));
    EXPECT_FALSE(AudioFormatAllowed("flac", "flac"));
    EXPECT_FALSE(AudioFormatAllowed("ogg", "opus"));
}

// A missing file, an absent plug-in, a DLL without the format table and a null path each fail with
// their own error code.
TEST(AudioPlugins, WhatIsNotAPluginIsRefused) {
    EXPECT_EQ(BASS_PluginLoad(PluginPath(L"no such plugin.dll").c_str(), BASS_UNICODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // The two plug-ins that are not built.
    for (const wchar_t* name : {L"basscd.dll", L"bassmix.dll"}) {
        // These names are absent from the library directory, so they fail like any missing file,
        // with BASS_ERROR_FILEOPEN.
        EXPECT_EQ(Load(name), 0u) << E2eToUtf8(name);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    }
    // A DLL without our table.
    wchar_t system[MAX_PATH];
    // GetSystemDirectoryW returns 0 on failure, which would leave the path below meaningless.
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    std::wstring version = std::wstring(system) + L"\\version.dll";
    EXPECT_EQ(BASS_PluginLoad(version.c_str(), BASS_UNICODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_PluginLoad(nullptr, BASS_UNICODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

}  // namespace
