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

CORVANTA_MIDI_EXPORT void* CorvantaMidiFontLoad(const void* data, uint64_t size) {
    if (!data || size > SIZE_MAX) return nullptr;
    FontRef font = SoundFont::Read(static_cast<const uint8_t*>(data), size_t(size));
    return font ? new (std::nothrow) FontRef(std::move(font)) : nullptr;
}

CORVANTA_MIDI_EXPORT void CorvantaMidiFontRelease(void* font) { delete static_cast<FontRef*>(font); }

CORVANTA_MIDI_EXPORT void* CorvantaMidiSynthCreate(uint32_t rate, int voices, int options) {
    auto* synth = new (std::nothrow) Sf2Synth(rate, voices, (options & kCorvantaMidiSinc) != 0, kSf2OutputGain);
    if (synth) synth->SetEffects(!(options & kCorvantaMidiNoEffects));
    return synth;
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthSetFonts(void* synth, void* const* fonts, uint32_t count) {
    std::vector<FontRef> list;
    for (uint32_t i = 0; i < count; ++i)
        if (fonts[i]) list.push_back(*static_cast<FontRef*>(fonts[i]));
    static_cast<Sf2Synth*>(synth)->SetFonts(std::move(list));
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthEvent(void* synth, uint8_t status, uint8_t data1, uint8_t data2) {
    static_cast<Sf2Synth*>(synth)->Event(status, data1, data2);
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthSysEx(void* synth, const uint8_t* data, uint32_t size) {
    static_cast<Sf2Synth*>(synth)->SysEx(data, size);
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthRender(void* synth, float* out, uint32_t frames) {
    static_cast<Sf2Synth*>(synth)->Render(out, frames);
}

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthReset(void* synth) { static_cast<Sf2Synth*>(synth)->Reset(); }

CORVANTA_MIDI_EXPORT void CorvantaMidiSynthFree(void* synth) { delete static_cast<Sf2Synth*>(synth); }
