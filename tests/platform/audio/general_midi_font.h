// Debian's General MIDI font (timgm6mb-soundfont, scripts/install-packages.sh),
// read once for the synthesizer tests; null when it is missing or refused.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/audio/midi/soundfont.h"

inline std::shared_ptr<const SoundFont> GeneralMidiFont() {
    static std::shared_ptr<const SoundFont> font = [] {
        std::ifstream in("Z:/usr/share/sounds/sf2/TimGM6mb.sf2", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return SoundFont::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }();
    return font;
}
