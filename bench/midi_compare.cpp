// Compares two renders of the same General MIDI suite, section by section
// (a native tool of the MIDI benchmark, built by bench/midi_bench.sh):
//   midi_compare SECTIONS OURS.wav THEIRS.wav
// SECTIONS holds lines "name start-seconds end-seconds". For each section
// it prints the level difference (dB, ours - theirs, after taking out the
// whole render's level difference) and the log-spectral distance: for
// each 50 ms frame where either side is audible, the RMS over third-octave
// bands from 50 Hz to 16 kHz of the difference of the two band levels
// (dB), the section's figure being the median over its frames. Then the
// median and the worst of the sections.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kFrame = 2048;  // about 46 ms at 44.1 kHz, the FFT's size nearest 50 ms

struct Wav {
    uint32_t rate = 0;
    std::vector<float> mono;
};

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// A 16-bit or float WAV, its channels mixed to mono.
bool ReadWav(const char* path, Wav& out) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* d = reinterpret_cast<const unsigned char*>(b.data());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    int format = 0, channels = 0, bits = 0;
    for (size_t p = 12; p + 8 <= b.size();) {
        uint32_t size = Le32(d + p + 4);
        size_t body = p + 8, end = std::min(b.size(), body + size_t(size));
        if (b.compare(p, 4, "fmt ") == 0 && size >= 16) {
            format = Le16(d + body);
            channels = Le16(d + body + 2);
            out.rate = Le32(d + body + 4);
            bits = Le16(d + body + 14);
            if (format == 0xFFFE && size >= 26) format = Le16(d + body + 24);
        } else if (b.compare(p, 4, "data") == 0 && channels > 0) {
            size_t frameBytes = size_t(channels) * bits / 8;
            for (size_t f = body; f + frameBytes <= end; f += frameBytes) {
                double sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const unsigned char* s = d + f + c * bits / 8;
                    if (format == 3 && bits == 32) {
                        float v;
                        std::memcpy(&v, s, 4);
                        sum += v;
                    } else if (format == 1 && bits == 16) {
                        sum += int16_t(Le16(s)) / 32768.0;
                    } else {
                        return false;
                    }
                }
                out.mono.push_back(float(sum / channels));
            }
            return out.rate > 0;
        }
        p = body + size + (size & 1);
    }
    return false;
}

void Fft(std::vector<std::complex<double>>& a) {
    size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w(std::cos(-2 * kPi / len), std::sin(-2 * kPi / len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u(1);
            for (size_t k = 0; k < len / 2; ++k, u *= w) {
                std::complex<double> x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
            }
        }
    }
}

// Third-octave band powers (dB) of the frame starting at frame, scaled by gain.
std::vector<double> Bands(const Wav& w, size_t at, double gain) {
    std::vector<std::complex<double>> a(kFrame);
    for (size_t i = 0; i < kFrame; ++i) {
        double v = at + i < w.mono.size() ? w.mono[at + i] * gain : 0.0;
        a[i] = v * (0.5 - 0.5 * std::cos(2 * kPi * double(i) / kFrame));
    }
    Fft(a);
    std::vector<double> bands;
    for (double lo = 50; lo < 16000; lo *= std::pow(2.0, 1.0 / 3)) {
        double hi = lo * std::pow(2.0, 1.0 / 3), sum = 0;
        size_t k0 = size_t(lo * kFrame / w.rate), k1 = std::max(k0 + 1, size_t(hi * kFrame / w.rate));
        for (size_t k = k0; k < k1 && k < kFrame / 2; ++k) sum += std::norm(a[k]);
        bands.push_back(10 * std::log10(sum + 1e-9));  // a floor near -90 dB of full-scale band power
    }
    return bands;
}

double RmsDb(const Wav& w, size_t a, size_t b, double gain = 1) {
    double sum = 0;
    b = std::min(b, w.mono.size());
    for (size_t i = a; i < b; ++i) sum += double(w.mono[i]) * w.mono[i];
    return b > a ? 10 * std::log10(sum / double(b - a) * gain * gain + 1e-20) : -200;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Wav ours, theirs;
    if (argc != 4 || !ReadWav(argv[2], ours) || !ReadWav(argv[3], theirs) || ours.rate != theirs.rate) {
        std::fprintf(stderr, "usage: midi_compare SECTIONS OURS.wav THEIRS.wav (same rate)\n");
        return 2;
    }
    struct Section {
        std::string name;
        size_t a, b;
    };
    std::vector<Section> sections;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        Section s;
        double from, to;
        if (fields >> s.name >> from >> to) {
            s.a = size_t(from * ours.rate);
            s.b = size_t(to * ours.rate);
            sections.push_back(s);
        }
    }
    size_t common = std::min(ours.mono.size(), theirs.mono.size());
    // The whole render's level difference, taken out before comparing.
    double offset = RmsDb(ours, 0, common) - RmsDb(theirs, 0, common);
    double gain = std::pow(10.0, -offset / 20);
    std::printf("overall level, ours - theirs: %+.1f dB (taken out below)\n", offset);
    std::printf("  %-22s %9s %9s\n", "section", "level dB", "LSD dB");
    std::vector<double> levels, distances;
    for (const Section& s : sections) {
        double level = RmsDb(ours, s.a, s.b, gain) - RmsDb(theirs, s.a, s.b);
        std::vector<double> frames;
        for (size_t at = s.a; at + kFrame <= std::min(s.b, common); at += kFrame) {
            // Frames where both are silent say nothing.
            if (RmsDb(ours, at, at + kFrame, gain) < -70 && RmsDb(theirs, at, at + kFrame) < -70) continue;
            std::vector<double> x = Bands(ours, at, gain), y = Bands(theirs, at, 1);
            double sum = 0;
            for (size_t k = 0; k < x.size(); ++k) sum += (x[k] - y[k]) * (x[k] - y[k]);
            frames.push_back(std::sqrt(sum / double(x.size())));
        }
        double lsd = Median(frames);
        levels.push_back(std::fabs(level));
        distances.push_back(lsd);
        std::printf("  %-22s %+9.1f %9.1f\n", s.name.c_str(), level, lsd);
    }
    auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    std::printf("median: level %.1f dB, LSD %.1f dB; worst: level %.1f dB, LSD %.1f dB\n", Median(levels),
                Median(distances), worst(levels), worst(distances));
    return 0;
}
