// Audio library figures: decoding speed per format, and what the output
// path (update thread, mixer, rate conversion, device) costs in CPU time
// per second of audio heard (and while nothing plays), and how soon a
// started stream is heard.
//   audio_bench.exe [--no-sound] [--decode-only] [file ...]
//   audio_bench.exe --write-midi FILE       (the MIDI benchmark's GM file)
//   audio_bench.exe --midi FONT FILE        (MIDI rendering figures)
//   audio_bench.exe --write-gm-suite FILE SECTIONS  (the GM suite and its sections)
//   audio_bench.exe --render FONT FILE OUT.wav      (the file rendered, float WAV)
// Without files it decodes the core test fixtures of the build tree;
// --decode-only stops after the decoding figures (bench/decode_bench.sh sets
// them beside ffmpeg's on ten minutes of audio). The
// output figures use the null sink's device, or with --no-sound device 0,
// which runs the same threads against a clock.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_test.h"
#include "bench/bench_support.h"
#include "tests/support/midi_bytes.h"

namespace {

double WallSeconds() { return NowMs() / 1000.0; }

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

void LoadPlugins(const std::wstring& build) {
    for (const wchar_t* name : {L"bassflac.dll", L"bassopus.dll", L"basswma.dll", L"basswv.dll", L"bassape.dll",
                                L"bassalac.dll", L"bass_aac.dll"})
        BASS_PluginLoad((build + L"out\\lib\\" + name).c_str(), BASS_UNICODE);
}

// Decodes the file again and again for about two seconds of wall time.
void BenchDecode(const std::wstring& path, bool asFloat) {
    DWORD flags = BASS_UNICODE | BASS_STREAM_DECODE | (asFloat ? BASS_SAMPLE_FLOAT : 0);
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags);
    if (!s) {
        std::printf("%-40ls cannot open (error %d)\n", path.c_str(), BASS_ErrorGetCode());
        return;
    }
    std::vector<char> buffer(65536);
    double bytes = 0;
    double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
    while (WallSeconds() - wall0 < 2.0) {
        DWORD got = BASS_ChannelGetData(s, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == static_cast<DWORD>(-1)) {
            BASS_ChannelSetPosition(s, 0, BASS_POS_BYTE);
            continue;
        }
        bytes += got;
    }
    double cpu = ProcessCpuSeconds() - cpu0;
    double audio = BASS_ChannelBytes2Seconds(s, static_cast<QWORD>(bytes));
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    std::printf("decode %-14ls %-6s %8.0f x real time  (%.1f s of audio in %.2f s CPU)\n", name.c_str(),
                asFloat ? "float" : "16-bit", cpu > 0 ? audio / cpu : 0.0, audio, cpu);
    BASS_StreamFree(s);
}

struct Sine {
    double phase = 0, step = 0;
    static DWORD CALLBACK Proc(HSTREAM, void* buffer, DWORD length, void* user) {
        auto* self = static_cast<Sine*>(user);
        float* f = static_cast<float*>(buffer);
        for (DWORD i = 0; i < length / 8; ++i) {
            f[2 * i] = f[2 * i + 1] = static_cast<float>(0.25 * std::sin(self->phase));
            self->phase += self->step;
        }
        return length;
    }
};

// Plays a sine user stream for a few seconds and reports the CPU time the
// whole library took per second of audio.
void BenchOutput(const char* label, DWORD freq, float rate) {
    Sine sine;
    sine.step = 2 * 3.14159265358979 * 440.0 / freq;
    HSTREAM s = BASS_StreamCreate(freq, 2, BASS_SAMPLE_FLOAT, &Sine::Proc, &sine);
    if (!s) {
        std::printf("output %-28s cannot create (error %d)\n", label, BASS_ErrorGetCode());
        return;
    }
    if (rate != 1.0f) BASS_ChannelSetAttribute(s, BASS_ATTRIB_FREQ, freq * rate);
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 0.7f);
    BASS_ChannelPlay(s, FALSE);
    Sleep(300);
    double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
    Sleep(4000);
    double cpu = ProcessCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    std::printf("output %-28s %6.2f ms CPU per second of audio\n", label, 1000.0 * cpu / wall);
    BASS_StreamFree(s);
}

// The process's CPU while no channel plays, over 10 s (the process times
// move in 10 ms ticks), and the busiest
// thread's share of it (the library's threads or the sound driver's).
void BenchIdle(const char* label) {
    auto threadTimes = [] {
        std::vector<std::pair<DWORD, double>> times;
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry)) {
            if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
            HANDLE t = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
            FILETIME c, e, k, u;
            if (t && GetThreadTimes(t, &c, &e, &k, &u))
                times.push_back({entry.th32ThreadID, (static_cast<double>(k.dwLowDateTime) + u.dwLowDateTime +
                                                      4294967296.0 * (k.dwHighDateTime + u.dwHighDateTime)) /
                                                         1e7});
            if (t) CloseHandle(t);
        }
        CloseHandle(snap);
        return times;
    };
    auto before = threadTimes();
    double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
    Sleep(10000);
    double cpu = ProcessCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    double busiest = 0;
    for (auto& [id, t] : threadTimes())
        for (auto& [id0, t0] : before)
            if (id == id0 && t - t0 > busiest) busiest = t - t0;
    std::printf("output %-28s %6.2f ms CPU per second (busiest thread %.2f)\n", label, 1000.0 * cpu / wall,
                1000.0 * busiest / wall);
}

// How long a stream started on a resting device takes until its position
// moves (the device has played its first frames): the mean of the starts,
// each after the device rested restMs.
void BenchStartLatency(const char* label, int starts, DWORD restMs) {
    Sine sine;
    sine.step = 2 * 3.14159265358979 * 440.0 / 44100;
    double total = 0;
    for (int i = 0; i < starts; ++i) {
        HSTREAM s = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, &Sine::Proc, &sine);
        if (!s) {
            std::printf("output start latency: cannot create (error %d)\n", BASS_ErrorGetCode());
            return;
        }
        Sleep(restMs);
        double t0 = WallSeconds();
        BASS_ChannelPlay(s, FALSE);
        while (BASS_ChannelGetPosition(s, BASS_POS_BYTE) == 0 && WallSeconds() - t0 < 2.0) Sleep(1);
        total += WallSeconds() - t0;
        BASS_StreamFree(s);
    }
    std::printf("output %-28s %6.1f ms until the first frames are heard\n", label, 1000.0 * total / starts);
}

// Three minutes of General MIDI at 120 bpm: drums, a piano comping four-note
// chords under the pedal, a string pad and a bass line, some 30 to 60 voices.
std::string BenchMidiFile() {
    std::string drums, piano, strings, bass;
    piano += MidiEventBytes(0, {char(0xC0), 0});
    strings += MidiEventBytes(0, {char(0xC1), 48});
    bass += MidiEventBytes(0, {char(0xC2), 33});
    const int chords[4][4] = {{48, 52, 55, 60}, {45, 48, 52, 57}, {41, 45, 48, 53}, {43, 47, 50, 55}};
    for (int bar = 0; bar < 90; ++bar) {  // 4 beats of 480 ticks
        const int* chord = chords[bar % 4];
        for (int beat = 0; beat < 4; ++beat) {
            drums += MidiNoteOn(0, 9, beat % 2 ? 38 : 36, 110) + MidiNoteOn(0, 9, 42, 80) + MidiNoteOff(240, 9, 42) +
                     MidiNoteOn(0, 9, 42, 60) + MidiNoteOff(240, 9, 42) + MidiNoteOff(0, 9, beat % 2 ? 38 : 36);
            piano += MidiControl(0, 0, 64, 127);
            for (int n = 0; n < 4; ++n) piano += MidiNoteOn(0, 0, chord[n] + 12, 70 + 10 * n);
            piano += MidiControl(460, 0, 64, 0);
            for (int n = 0; n < 4; ++n) piano += MidiNoteOff(n ? 0 : 20, 0, chord[n] + 12);
            bass += MidiNoteOn(0, 2, chord[0] - 12, 100) + MidiNoteOff(220, 2, chord[0] - 12) +
                    MidiNoteOn(20, 2, chord[2] - 12, 90) + MidiNoteOff(220, 2, chord[2] - 12) +
                    MidiEventBytes(20, {char(0xB2), 1, 0});  // modulation off closes the beat
        }
        for (int n = 0; n < 4; ++n) strings += MidiNoteOn(0, 1, chord[n] + 24, 60);
        for (int n = 0; n < 4; ++n) strings += MidiNoteOff(n ? 0 : 1920, 1, chord[n] + 24);
    }
    for (std::string* t : {&drums, &piano, &strings, &bass}) *t += MidiEndOfTrack(0);
    return MidiFileBytes(1, 480, {MidiTempo(0, 500000) + MidiEndOfTrack(0), drums, piano, strings, bass});
}

// The General MIDI suite the comparison renders: each of the 128 programs
// playing a phrase (four notes up and a chord) at velocities 40, 80 and
// 120, the drum kit's keys, then sweeps of the modulation wheel, volume,
// pan, expression and pitch bend under a held string chord. At 120 bpm and
// 480 ticks a quarter, 960 ticks are a second. sections gets one line
// "name start end" (seconds) per part.
std::string GmSuiteFile(std::string& sections) {
    std::vector<std::pair<uint32_t, std::string>> events;  // absolute ticks
    auto at = [&](double seconds, std::string bytes) { events.push_back({uint32_t(std::lround(seconds * 960)), bytes}); };
    auto note = [&](double from, double length, int channel, int key, int velocity) {
        at(from, {char(0x90 | channel), char(key), char(velocity)});
        at(from + length, {char(0x80 | channel), char(key), 0});
    };
    double t = 0;
    char name[64];
    for (int program = 0; program < 128; ++program) {
        double start = t;
        at(t, {char(0xC0), char(program)});
        for (int velocity : {40, 80, 120}) {
            const int keys[4] = {60, 64, 67, 72};
            for (int n = 0; n < 4; ++n) note(t + 0.2 * n, 0.18, 0, keys[n], velocity);
            for (int n = 0; n < 4; ++n) note(t + 0.8, 0.4, 0, keys[n] - 12, velocity);
            t += 1.5;
        }
        std::snprintf(name, sizeof name, "program-%03d %.3f %.3f\n", program, start, t);
        sections += name;
    }
    double start = t;
    for (int key = 35; key <= 81; ++key, t += 0.15) note(t, 0.1, 9, key, 100);
    t += 0.5;
    std::snprintf(name, sizeof name, "drums %.3f %.3f\n", start, t);
    sections += name;
    at(t, {char(0xC1), 48});
    struct Sweep {
        const char* name;
        int controller;  // -1: pitch bend
    };
    for (Sweep sweep : {Sweep{"sweep-cc1", 1}, Sweep{"sweep-cc7", 7}, Sweep{"sweep-cc10", 10}, Sweep{"sweep-cc11", 11},
                        Sweep{"sweep-bend", -1}}) {
        start = t;
        for (int key : {55, 60, 64}) note(t, 2.2, 1, key, 90);
        for (int step = 0; step <= 64; ++step) {
            int value = step * 127 / 64;
            if (sweep.controller < 0)
                at(t + step * 2.0 / 64, {char(0xE1), char((value * 129) & 0x7F), char(value * 129 >> 7)});
            else
                at(t + step * 2.0 / 64, {char(0xB1), char(sweep.controller), char(value)});
        }
        // Back to the controller's usual value for the next sweep.
        if (sweep.controller < 0)
            at(t + 2.3, {char(0xE1), 0, 64});
        else
            at(t + 2.3, {char(0xB1), char(sweep.controller), char(sweep.controller == 7 ? 100 : sweep.controller == 1 ? 0 : sweep.controller == 10 ? 64 : 127)});
        t += 2.6;
        std::snprintf(name, sizeof name, "%s %.3f %.3f\n", sweep.name, start, t);
        sections += name;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string track = MidiTempo(0, 500000);
    uint32_t last = 0;
    for (const auto& e : events) {
        track += MidiEventBytes(e.first - last, e.second);
        last = e.first;
    }
    track += MidiEndOfTrack(960);
    return MidiFileBytes(0, 480, {track});
}

bool WriteFile(const std::wstring& path, const std::string& bytes) {
    FILE* out = _wfopen(path.c_str(), L"wb");
    bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out) std::fclose(out);
    return ok;
}

// The file rendered dry with the font (linear interpolation, no reverb or
// chorus) as a float WAV.
int RenderMidi(const std::wstring& build, const std::wstring& font, const std::wstring& file, const std::wstring& wav) {
    AudioTestSetEncoderFolder((build + L"out\\lib\\").c_str());
    HSOUNDFONT f = BASS_MIDI_FontInit(font.c_str(), BASS_UNICODE);
    if (!f) return std::printf("render: cannot load the font (error %d)\n", BASS_ErrorGetCode()), 1;
    BASS_MIDI_FONT entry = {f, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &entry, 1);
    HSTREAM s = BASS_MIDI_StreamCreateFile(FALSE, file.c_str(), 0, 0,
                                           BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIDI_NOFX, 44100);
    if (!s) return std::printf("render: cannot open the file (error %d)\n", BASS_ErrorGetCode()), 1;
    std::string data;
    std::vector<char> buffer(65536);
    DWORD got;
    while ((got = BASS_ChannelGetData(s, buffer.data(), DWORD(buffer.size()))) != DWORD(-1) && got > 0)
        data.append(buffer.data(), got);
    BASS_StreamFree(s);
    BASS_MIDI_FontFree(f);
    std::string fmt;
    E2eAppendLe16(fmt, 3);  // IEEE float
    E2eAppendLe16(fmt, 2);
    E2eAppendLe32(fmt, 44100);
    E2eAppendLe32(fmt, 44100 * 8);
    E2eAppendLe16(fmt, 8);
    E2eAppendLe16(fmt, 32);
    std::string out = "RIFF";
    E2eAppendLe32(out, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    E2eAppendLe32(out, uint32_t(fmt.size()));
    out += fmt + "data";
    E2eAppendLe32(out, uint32_t(data.size()));
    return WriteFile(wav, out + data) ? 0 : 1;
}

// Renders the file dry with the font at 128 and 1000 voices, linear and sinc:
// seconds of audio per CPU second.
int BenchMidi(const std::wstring& build, const std::wstring& font, const std::wstring& file) {
    AudioTestSetEncoderFolder((build + L"out\\lib\\").c_str());
    HSOUNDFONT f = BASS_MIDI_FontInit(font.c_str(), BASS_UNICODE);
    if (!f) {
        std::printf("midi: cannot load the font (error %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    BASS_MIDI_FONT entry = {f, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &entry, 1);
    std::vector<float> buffer(16384);
    for (DWORD voices : {128u, 1000u}) {
        for (bool sinc : {false, true}) {
            BASS_SetConfig(BASS_CONFIG_MIDI_VOICES, voices);
            HSTREAM s = BASS_MIDI_StreamCreateFile(
                FALSE, file.c_str(), 0, 0,
                BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIDI_NOFX | (sinc ? BASS_MIDI_SINCINTER : 0),
                44100);
            if (!s) {
                std::printf("midi: cannot open the file (error %d)\n", BASS_ErrorGetCode());
                return 1;
            }
            double bytes = 0, cpu0 = ProcessCpuSeconds();
            DWORD got;
            while ((got = BASS_ChannelGetData(s, buffer.data(), DWORD(buffer.size() * 4))) != DWORD(-1)) bytes += got;
            double cpu = ProcessCpuSeconds() - cpu0;
            double seconds = bytes / (44100.0 * 8);
            std::printf("midi %u %s %.2f\n", unsigned(voices), sinc ? "sinc" : "linear", cpu > 0 ? seconds / cpu : 0.0);
            BASS_StreamFree(s);
        }
    }
    BASS_MIDI_FontFree(f);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring build = ExeFolder() + L"..\\";
    if (argc == 3 && std::wstring(argv[1]) == L"--write-midi") {
        std::string bytes = BenchMidiFile();
        FILE* out = _wfopen(argv[2], L"wb");
        bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out) std::fclose(out);
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"--midi") return BenchMidi(build, argv[2], argv[3]);
    if (argc == 4 && std::wstring(argv[1]) == L"--write-gm-suite") {
        std::string sections;
        std::string bytes = GmSuiteFile(sections);
        return WriteFile(argv[2], bytes) && WriteFile(argv[3], sections) ? 0 : 1;
    }
    if (argc == 5 && std::wstring(argv[1]) == L"--render") return RenderMidi(build, argv[2], argv[3], argv[4]);
    LoadPlugins(build);
    std::vector<std::wstring> files;
    bool noSound = false;  // --no-sound: device 0, a clock, to tell the library's cost from the driver's
    bool decodeOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--no-sound") noSound = true;
        else if (std::wstring(argv[i]) == L"--decode-only") decodeOnly = true;
        else files.push_back(argv[i]);
    }
    if (files.empty())
        for (const wchar_t* name : {L"sine.wav", L"sine.mp3", L"sine.ogg", L"sine.flac", L"sine.opus"})
            files.push_back(build + L"tests\\fixtures\\core\\" + name);
    for (const std::wstring& f : files) {
        BenchDecode(f, false);
        BenchDecode(f, true);
    }
    if (decodeOnly) return 0;

    int device = noSound ? 0 : -1;
    BASS_DEVICEINFO info;
    for (DWORD i = 1; BASS_GetDeviceInfo(i, &info); ++i)
        if (device && std::string(info.name).find("Null") != std::string::npos) device = static_cast<int>(i);
    if (!BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::printf("output: no device (error %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    // A device that rests more than 5 s is closed and opened again on play.
    BenchStartLatency("start latency", 5, 300);
    BenchIdle("idle, 0-10 s after playing");
    BenchIdle("idle, 10-20 s after playing");
    BenchStartLatency("start latency after a long rest", 1, 0);
    BenchOutput("44100 Hz, same rate", 44100, 1.0f);
    BenchOutput("48000 Hz, converted", 48000, 1.0f);
    BenchOutput("44100 Hz at rate 1.5", 44100, 1.5f);
    BenchOutput("44100 Hz at rate 3", 44100, 3.0f);
    BASS_Free();
    return 0;
}
