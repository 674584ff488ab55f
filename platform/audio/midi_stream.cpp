// MIDI streams and SoundFonts. The library reads the file and sequences its
// events; each stream has its own synthesizer in bassmidi.dll, which also
// holds the fonts. A font is read once and counted there: a freed font
// lives on in the streams given it. Fonts are not channels: they outlive
// BASS_Free and BASS_Init.
#include "platform/audio/midi_stream.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/channel.h"
#include "platform/audio/midi/midi_sequencer.h"
#include "platform/audio/midi_file.h"
#include "platform/audio/plugins/midi_dll.h"
#include "platform/system/system.h"

namespace {

// The entry points resolved from the DLL; each DllSynth keeps its own copy of this table.
struct MidiDll {
    CorvantaMidiFontLoadFn fontLoad = nullptr;
    CorvantaMidiFontReleaseFn fontRelease = nullptr;
    CorvantaMidiSynthCreateFn create = nullptr;
    CorvantaMidiSynthSetFontsFn setFonts = nullptr;
    CorvantaMidiSynthHasPresetFn hasPreset = nullptr;
    CorvantaMidiSynthEventFn event = nullptr;
    CorvantaMidiSynthRenderFn render = nullptr;
    CorvantaMidiSynthResetFn reset = nullptr;
    CorvantaMidiSynthSysExFn sysex = nullptr;
    CorvantaMidiSynthFreeFn free = nullptr;
};

std::mutex g_midiLock;  // the DLL's loading, the fonts and the defaults
MidiDll g_dll;
// Set only after every entry resolves, so a failed load is tried again on the next call.
bool g_dllLoaded = false;
// Handles are this code's own numbers, taken from g_nextFont and never reused.
std::map<HSOUNDFONT, void*> g_fonts;  // handle -> the DLL's font
// The fonts each new stream gets, set by giving stream handle 0 to BASS_MIDI_StreamSetFonts; a
// freed font is removed.
std::vector<HSOUNDFONT> g_defaultFonts;
HSOUNDFONT g_nextFont = 0x7F000001;

// The address goes through void* before the cast to the function pointer type.
template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *out != nullptr;
}

// The DLL, loaded on first use and kept for the life of the process; null
// with BASS_ERROR_NOTAVAIL when it is not there. g_midiLock held.
const MidiDll* LoadMidiDll() {
    if (g_dllLoaded) return &g_dll;
    // Loaded by full path from the audio library folder; with LOAD_WITH_ALTERED_SEARCH_PATH,
    // Windows looks first in that folder for the DLL's own dependencies.
    HMODULE module =
        LoadLibraryExW((AudioLibFolder() + L"bassmidi.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return AudioFail(BASS_ERROR_NOTAVAIL, nullptr);
    MidiDll dll;
    // Every entry is required: one missing unloads the module and leaves g_dllLoaded false.
    if (!Resolve(module, "CorvantaMidiFontLoad", &dll.fontLoad) ||
        !Resolve(module, "CorvantaMidiFontRelease", &dll.fontRelease) ||
        !Resolve(module, "CorvantaMidiSynthCreate", &dll.create) ||
        !Resolve(module, "CorvantaMidiSynthSetFonts", &dll.setFonts) ||
        !Resolve(module, "CorvantaMidiSynthHasPreset", &dll.hasPreset) ||
        !Resolve(module, "CorvantaMidiSynthEvent", &dll.event) ||
        !Resolve(module, "CorvantaMidiSynthRender", &dll.render) ||
        !Resolve(module, "CorvantaMidiSynthSysEx", &dll.sysex) ||
        !Resolve(module, "CorvantaMidiSynthReset", &dll.reset) || !Resolve(module, "CorvantaMidiSynthFree", &dll.free)) {
        FreeLibrary(module);
        return AudioFail(BASS_ERROR_NOTAVAIL, nullptr);
    }
    // The global table is written only after every entry resolved.
    g_dll = dll;
    g_dllLoaded = true;
    return &g_dll;
}

// The DLL's fonts of handles still loaded. g_midiLock held.
std::vector<void*> FontsOf(const std::vector<HSOUNDFONT>& handles) {
    // Handles freed since the list was made are skipped, so the result may be shorter than
    // handles.
    std::vector<void*> fonts;
    for (HSOUNDFONT h : handles) {
        auto it = g_fonts.find(h);
        if (it != g_fonts.end()) fonts.push_back(it->second);
    }
    return fonts;
}

// A stream's synthesizer in the DLL, as the sequencer drives it.
class DllSynth : public MidiSynth {
  public:
    // Owns synth: the destructor frees it through the DLL, so every holder of a DllSynth releases
    // it on any return path.
    DllSynth(const MidiDll& dll, void* synth) : dll_(dll), synth_(synth) {}
    ~DllSynth() override { dll_.free(synth_); }
    void Event(uint8_t status, uint8_t data1, uint8_t data2) override { dll_.event(synth_, status, data1, data2); }
    void Render(float* out, uint32_t frames) override { dll_.render(synth_, out, frames); }
    void Reset() override { dll_.reset(synth_); }
    void SysEx(const uint8_t* data, size_t size) override {
        dll_.sysex(synth_, data, uint32_t(size));
    }
    bool SetFonts(const std::vector<void*>& fonts) {
        return dll_.setFonts(synth_, fonts.data(), uint32_t(fonts.size())) != 0;
    }
    // True when a note of the file sounds with the fonts (a file without
    // notes needs only a font).
    bool PlaysAnyNote(const MidiFile& file, bool haveFonts) {
        // Without fonts no note sounds, and even a file without notes is refused.
        if (!haveFonts) return false;
        std::vector<MidiPresetUse> presets = PresetsOfNotes(file);
        if (presets.empty()) return true;
        // One preset found is enough; the others may be missing.
        for (const MidiPresetUse& p : presets)
            if (dll_.hasPreset(synth_, p.bank, p.program)) return true;
        return false;
    }

  private:
    MidiDll dll_;
    void* synth_;
};

class MidiSource : public AudioSource {
  public:
    // Members start in declaration order: bytes_, file_ and synth_ exist before sequencer_ is
    // built over them, and reordering the members would hand it unset objects.
    MidiSource(std::vector<uint8_t> bytes, MidiFile file, std::unique_ptr<DllSynth> synth, bool isFloat)
        : bytes_(std::move(bytes)),
          file_(std::move(file)),
          synth_(std::move(synth)),
          sequencer_(file_, *synth_, bytes_.data(), bytes_.size()),
          isFloat_(isFloat) {}

    DWORD Read(void* buffer, DWORD bytes, bool* ended) override {
        // A partial frame at the end of the buffer is not filled.
        uint32_t frames = bytes / FrameBytes();
        float* out = isFloat_ ? static_cast<float*>(buffer) : nullptr;
        // 16-bit output renders stereo floats into scratch_ first, then converts them into the
        // caller's buffer.
        if (!isFloat_) {
            try {
                scratch_.resize(size_t(frames) * 2);
            } catch (const std::bad_alloc&) {
                *ended = true;
                return 0;
            }
            out = scratch_.data();
        }
        uint32_t done = sequencer_.Render(out, frames);
        // Fewer frames than asked means the sequencer has reached the end.
        if (done < frames) *ended = true;
        if (!isFloat_) {
            int16_t* pcm = static_cast<int16_t*>(buffer);
            for (size_t i = 0; i < size_t(done) * 2; ++i)
                pcm[i] = int16_t(std::lround(std::max(-1.0f, std::min(1.0f, out[i])) * 32767.0f));
        }
        return done * FrameBytes();
    }
    bool Seek(QWORD bytePos) override {
        // A byte position becomes a frame, dropping any remainder; seeking always reports success.
        sequencer_.Seek(bytePos / FrameBytes());
        return true;
    }
    QWORD Length() override { return sequencer_.Length() * FrameBytes(); }
    DllSynth& Synth() { return *synth_; }

  private:
    // Stereo frames: two floats take 8 bytes, two 16-bit samples 4.
    DWORD FrameBytes() const { return isFloat_ ? 8 : 4; }
    // Meta and system exclusive events hold offsets into these bytes, so they live as long as the
    // sequencer.
    std::vector<uint8_t> bytes_;  // sysex and meta payloads point into it
    MidiFile file_;
    std::unique_ptr<DllSynth> synth_;
    MidiSequencer sequencer_;
    bool isFloat_;
    std::vector<float> scratch_;
};

// The whole input, null when it is larger than any real MIDI file.
bool ReadWhole(const AudioByteInput& input, uint64_t limit, std::vector<uint8_t>& out) {
    // The size is checked before resizing, so an oversized input allocates nothing; an empty input
    // succeeds with out empty.
    if (input.Size() > limit) return false;
    out.resize(size_t(input.Size()));
    return out.empty() || input.ReadAt(0, out.data(), out.size());
}

std::unique_ptr<AudioByteInput> OpenInput(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags,
                                          std::wstring* path) {
    if (mem) {
        // A memory block of length 0 is refused.
        if (length == 0) return AudioFail(BASS_ERROR_ILLPARAM, nullptr);
        return AudioByteInput::OpenMemory(static_cast<const uint8_t*>(file) + offset, length);
    }
    *path = AudioWideArgument(file, flags);
    int error = BASS_OK;
    std::unique_ptr<AudioByteInput> input = AudioByteInput::OpenFile(path->c_str(), offset, length, &error);
    if (!input) return AudioFail(error, nullptr);
    return input;
}

}  // namespace

bool AudioInputIsMidi(const AudioByteInput& input) {
    // Reads up to 12 bytes, enough for the RIFF "RMID" check; fewer than 4 can never match.
    uint8_t head[12] = {};
    size_t n = size_t(std::min<uint64_t>(input.Size(), sizeof head));
    return n >= 4 && input.ReadAt(0, head, n) && LooksLikeMidiFile(head, n);
}

namespace {

HSTREAM CreateMidiStream(const AudioByteInput& input, DWORD flags, DWORD freq, const AudioStreamInfo& info) {
    // A rate of 0 means 44100 Hz; only 8000 to 384000 Hz is accepted.
    if (freq == 0) freq = 44100;
    if (freq < 8000 || freq > 384000) return AudioFail(BASS_ERROR_FORMAT, 0u);
    std::vector<uint8_t> bytes;
    MidiFile file;
    // The whole file is kept, since its events refer to the bytes by offset.
    if (!ReadWhole(input, kMaxMidiFileBytes, bytes) || !ReadMidiFile(bytes.data(), bytes.size(), freq, file))
        return AudioFail(BASS_ERROR_FILEFORM, 0u);

    std::unique_ptr<DllSynth> synth;
    {
        // One hold on the lock covers loading the DLL, creating the synthesizer and turning the
        // default handles into fonts, so no font can be freed between lookup and SetFonts.
        std::lock_guard<std::mutex> lock(g_midiLock);
        const MidiDll* dll = LoadMidiDll();
        if (!dll) return 0;
        void* handle = dll->create(freq, int(g_AudioConfig.midiVoices.load()),
                                     ((flags & BASS_MIDI_SINCINTER) ? kCorvantaMidiSinc : 0) |
                                         ((flags & BASS_MIDI_NOFX) ? kCorvantaMidiNoEffects : 0));
        if (!handle) return AudioFail(BASS_ERROR_MEM, 0u);
        // From here DllSynth owns the handle, so every early return below frees the synthesizer.
        synth = std::make_unique<DllSynth>(*dll, handle);
        std::vector<void*> fonts = FontsOf(g_defaultFonts);
        if (!synth->SetFonts(fonts)) return AudioFail(BASS_ERROR_MEM, 0u);
        // A file no font can play would only be silence.
        if (!synth->PlaysAnyNote(file, !fonts.empty())) return AudioFail(BASS_ERROR_NOFONT, 0u);
    }
    bool isFloat = (flags & BASS_SAMPLE_FLOAT) != 0;
    AudioFormat format;
    format.freq = freq;
    format.chans = 2;
    format.isFloat = isFloat;
    AudioStreamInfo midiInfo = info;
    midiInfo.ctype = BASS_CTYPE_STREAM_MIDI;
    midiInfo.origres = 16;
    // The bytes, events and synthesizer move into the source; only the decode flag among the
    // stream flags is passed on.
    return AudioCreateStream(std::make_unique<MidiSource>(std::move(bytes), std::move(file), std::move(synth), isFloat),
                             format, flags & BASS_STREAM_DECODE, midiInfo);
}

}  // namespace

HSTREAM AudioCreateMidiStream(const AudioByteInput& input, DWORD flags, DWORD freq, const AudioStreamInfo& info) {
    try {
        return CreateMidiStream(input, flags, freq, info);
    } catch (const std::bad_alloc&) {
        return AudioFail(BASS_ERROR_MEM, 0u);
    }
}

HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags, DWORD freq) {
    if (!file) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    // 8-bit output is not offered.
    if (flags & BASS_SAMPLE_8BITS) return AudioFail(BASS_ERROR_FORMAT, 0u);
    std::wstring path;
    std::unique_ptr<AudioByteInput> input = OpenInput(mem, file, offset, length, flags, &path);
    if (!input) return 0;
    AudioStreamInfo info;
    // Only file input records a file name.
    if (!mem) info.filename = WideToUtf8(path);
    return AudioCreateMidiStream(*input, flags, freq, info);
}

HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags) {
    if (!file) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    std::wstring path;
    std::unique_ptr<AudioByteInput> input = OpenInput(FALSE, file, 0, 0, flags, &path);
    if (!input) return 0;
    try {
        std::vector<uint8_t> bytes;
        // The file is read before the lock is taken, so the read does not hold up other MIDI
        // calls; half of SIZE_MAX bounds the allocation.
        if (!ReadWhole(*input, uint64_t(SIZE_MAX / 2), bytes)) return AudioFail(BASS_ERROR_FILEFORM, 0u);
        std::lock_guard<std::mutex> lock(g_midiLock);
        const MidiDll* dll = LoadMidiDll();
        if (!dll) return 0;
        int outOfMemory = 0;
        // outOfMemory tells a memory failure apart from a file the DLL refuses.
        void* font = dll->fontLoad(bytes.data(), bytes.size(), &outOfMemory);
        if (!font) return AudioFail(outOfMemory ? BASS_ERROR_MEM : BASS_ERROR_FILEFORM, 0u);
        HSOUNDFONT handle = g_nextFont++;
        try {
            // The map insertion can throw; the font is released first so it does not leak, and the
            // outer catch reports BASS_ERROR_MEM.
            g_fonts[handle] = font;
        } catch (const std::bad_alloc&) {
            dll->fontRelease(font);
            throw;
        }
        return AudioFail(BASS_OK, handle);
    } catch (const std::bad_alloc&) {
        return AudioFail(BASS_ERROR_MEM, 0u);
    }
}

BOOL BASS_MIDI_FontFree(HSOUNDFONT handle) {
    std::lock_guard<std::mutex> lock(g_midiLock);
    auto it = g_fonts.find(handle);
    if (it == g_fonts.end()) return AudioFail(BASS_ERROR_HANDLE, FALSE);
    g_dll.fontRelease(it->second);  // streams given it keep their own count
    g_fonts.erase(it);
    // Also dropped from the defaults, so streams created later do not get it.
    g_defaultFonts.erase(std::remove(g_defaultFonts.begin(), g_defaultFonts.end(), handle), g_defaultFonts.end());
    return AudioFail(BASS_OK, TRUE);
}

namespace {

BOOL SetStreamFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count) {
    // A null array is allowed only with a count of 0, which clears the fonts.
    if (count && !fonts) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::vector<HSOUNDFONT> handles;
    {
        std::lock_guard<std::mutex> lock(g_midiLock);
        for (DWORD i = 0; i < count; ++i) {
            // Every handle is checked before anything changes; one unknown handle rejects the
            // whole call.
            if (!g_fonts.count(fonts[i].font)) return AudioFail(BASS_ERROR_HANDLE, FALSE);
            handles.push_back(fonts[i].font);
        }
        // Handle 0 sets the defaults for streams created later; streams that already exist keep
        // their fonts.
        if (handle == 0) {
            g_defaultFonts = handles;
            return AudioFail(BASS_OK, TRUE);
        }
    }
    // g_midiLock is released while the channel is found and taken again for SetFonts; a font freed
    // in between is skipped by FontsOf.
    std::shared_ptr<AudioChannel> channel = AudioFindChannel(handle);
    if (!channel) return FALSE;
    std::shared_ptr<AudioSource> source;
    {
        // The source is copied under the channel's lock, and the shared pointer keeps it alive
        // once the lock is released.
        std::lock_guard<std::mutex> lock(channel->lock);
        source = channel->source;
    }
    // Only MIDI streams take fonts; any other channel gets BASS_ERROR_ILLTYPE.
    MidiSource* midi = dynamic_cast<MidiSource*>(source.get());
    if (!midi) return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
    AudioCallbackGuard guard(*channel);
    // Taken after the callback guard, the same order in every path here.
    std::lock_guard<std::mutex> lock(g_midiLock);
    if (!midi->Synth().SetFonts(FontsOf(handles))) return AudioFail(BASS_ERROR_MEM, FALSE);
    return AudioFail(BASS_OK, TRUE);
}

}  // namespace

BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count) {
    try {
        // The vectors built on the way may throw; that becomes BASS_ERROR_MEM.
        return SetStreamFonts(handle, fonts, count);
    } catch (const std::bad_alloc&) {
        return AudioFail(BASS_ERROR_MEM, FALSE);
    }
}
