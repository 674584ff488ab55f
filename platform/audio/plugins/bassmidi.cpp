// Format plug-in: MIDI files, played by our SoundFont synthesizer, which
// this DLL holds (see midi_dll.h).
#include "platform/audio/midi/sf2_synth.h"
#include "platform/audio/plugins/midi_dll.h"
#include "platform/audio/plugins/plugin_export.h"

#include <new>

static const AudioPluginFormat kFormats[] = {
    {"container", "midi"},
    {nullptr, nullptr},
};

CORVANTA_PLUGIN_TABLE(kFormats)

namespace {
using FontRef = std::shared_ptr<const SoundFont>;
}

// The parsed font is wrapped in a heap-allocated shared_ptr, so the opaque handle and every
// synthesizer given the font share ownership. outOfMemory is cleared first, so a caller can tell a
// font that was not accepted (0) from a failed allocation (1).
CORVANTA_MIDI_EXPORT void* CorvantaMidiFontLoad(const void* data, uint64_t size, int* outOfMemory) {
    *outOfMemory = 0;
    // A size beyond size_t cannot describe a buffer in this process, so it is refused before the
    // narrowing cast below.
    if (!data || size > SIZE_MAX) return nullptr;
    try {
        FontRef font = SoundFont::Read(static_cast<const uint8_t*>(data), size_t(size));
        return font ? new FontRef(std::move(font)) : nullptr;
    } catch (const std::bad_alloc&) {
        *outOfMemory = 1;
        return nullptr;
    }
}

// Drops only the handle's own reference; synthesizers that took the font through SetFonts hold
// copies of the shared_ptr and keep it alive.
CORVANTA_MIDI_EXPORT void CorvantaMidiFontRelease(void* font) { delete static_cast<FontRef*>(font); }

CORVANTA_MIDI_EXPORT void* CorvantaMidiSynthCreate(uint32_t rate, int voices, int options) {
    try {
        auto* synth = new Sf2Synth(rate, voices, (options & kCorvantaMidiSinc) != 0, kSf2OutputGain);
        synth->SetEffects(!(options & kCorvantaMidiNoEffects));
        return synth;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CORVANTA_MIDI_EXPORT int CorvantaMidiSynthSetFonts(void* synth, void* const* fonts, uint32_t count) {
    try {
        std::vector<FontRef> list;
        for (uint32_t i = 0; i < count; ++i)
            if (fonts[i]) list.push_back(*static_cast<FontRef*>(fonts[i]));
        // The list is fully built before the synthesizer is touched, so a bad_alloc while building
        // it returns 0 with the earlier fonts still set.
        static_cast<Sf2Synth*>(synth)->SetFonts(std::move(list));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

CORVANTA_MIDI_EXPORT int CorvantaMidiSynthHasPreset(void* synth, int bank, int program) {
    // Only whether a preset is found matters here, so the third argument is null.
    return static_cast<Sf2Synth*>(synth)->FindPreset(bank, program, nullptr) ? 1 : 0;
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthEvent(void* synth, uint8_t status, uint8_t data1, uint8_t data2) {
    try {
        static_cast<Sf2Synth*>(synth)->Event(status, data1, data2);
    } catch (const std::bad_alloc&) {
        // A note without memory for its zones stays silent; the stream plays on.
    }
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthSysEx(void* synth, const uint8_t* data, uint32_t size) {
    static_cast<Sf2Synth*>(synth)->SysEx(data, size);
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthRender(void* synth, float* out, uint32_t frames) {
    static_cast<Sf2Synth*>(synth)->Render(out, frames);
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthReset(void* synth) { static_cast<Sf2Synth*>(synth)->Reset(); }

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthFree(void* synth) { delete static_cast<Sf2Synth*>(synth); }
