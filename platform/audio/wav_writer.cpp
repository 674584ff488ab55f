// The WAV writer. The header reserves a JUNK chunk the size of a ds64
// chunk, so a file that grows past 4 GiB is finished as RF64 without
// moving any sample; below that it stays plain RIFF. The sizes in the
// header are rewritten every few seconds, so a file cut off by a crash or
// a kill plays up to about there.
#include "platform/audio/audio_test.h"
#include "platform/audio/encoder_sink.h"
#include "platform/audio/samples.h"

#include <winioctl.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kHeaderRefreshMs = 2000;
// The JUNK payload has room for a ds64 body: RIFF size, data size and sample count as 64-bit
// values, then a 32-bit table count of 0, 28 bytes in all.
constexpr DWORD kJunkOffset = 12, kJunkPayload = 28;  // a ds64 chunk without a table
// The fmt chunk follows at 12 + 8 + 28 = 48.
constexpr DWORD kFmtOffset = kJunkOffset + 8 + kJunkPayload;
constexpr uint64_t kRiffLimit = 0xFFFFFFFFull;

// Set by AudioTestStartNextWavNear and taken once by the next sink's constructor, whose exchange
// resets it to 0.
std::atomic<uint64_t> g_testDataStart{0};

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
void Put64(uint8_t* p, uint64_t v) {
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

// Seeks, then writes; true only if every byte was written.
bool WriteAt(HANDLE file, uint64_t offset, const void* data, DWORD bytes) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD done = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteFile(file, data, bytes, &done, nullptr) &&
           done == bytes;
}

class WavSink : public AudioEncoderSink {
  public:
    // The data chunk starts after the fmt chunk: 48 + 8 + 16 + 8 = 80 bytes for 16-bit PCM, or 82
    // for float, whose 18-byte fmt body ends with a zero cbSize taken from the zero-filled header.
    WavSink(HANDLE file, DWORD freq, DWORD chans, bool sixteenBit) : file_(file), chans_(chans), sixteen_(sixteenBit) {
        const DWORD sampleBytes = sixteen_ ? 2 : 4;
        frameBytes_ = chans * sampleBytes;
        fmtSize_ = sixteen_ ? 16 : 18;  // float carries cbSize
        dataOffset_ = kFmtOffset + 8 + fmtSize_ + 8;
        header_.assign(dataOffset_, 0);
        uint8_t* h = header_.data();
        std::memcpy(h, "RIFF", 4);
        std::memcpy(h + 8, "WAVE", 4);
        std::memcpy(h + kJunkOffset, "JUNK", 4);
        Put32(h + kJunkOffset + 4, kJunkPayload);
        uint8_t* f = h + kFmtOffset;
        std::memcpy(f, "fmt ", 4);
        Put32(f + 4, fmtSize_);
        Put16(f + 8, sixteen_ ? 1 : 3);
        Put16(f + 10, chans);
        Put32(f + 12, freq);
        Put32(f + 16, freq * frameBytes_);
        Put16(f + 20, frameBytes_);
        Put16(f + 22, sampleBytes * 8);
        std::memcpy(h + dataOffset_ - 8, "data", 4);
        dataBytes_ = g_testDataStart.exchange(0);
        dataBytes_ -= dataBytes_ % frameBytes_;
        // Bytes in two seconds of sound: at 44100 Hz with 4-byte frames, 44100 * 4 * 2000 / 1000 =
        // 352800.
        refreshBytes_ = uint64_t(freq) * frameBytes_ * kHeaderRefreshMs / 1000;
        refreshedBytes_ = dataBytes_;
        lastRefresh_ = GetTickCount();
    }
    ~WavSink() override { Abandon(); }

    // Must run before Write, since it writes the first header; with a test start it also makes the
    // file sparse and sets its end past the skipped data, so the first write lands after the hole.
    bool Start() {
        if (dataBytes_) {
            // Test-only: the data count starts near the size limit over a hole.
            LARGE_INTEGER end;
            end.QuadPart = static_cast<LONGLONG>(dataOffset_ + dataBytes_);
            DWORD ignored = 0;
            DeviceIoControl(file_, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
            if (!SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) return false;
        }
        return WriteHeader();
    }

    // Data goes at dataOffset_ + dataBytes_, so each write follows the last; after a failed write
    // ok_ stays false, and every later Write and Finish fails.
    bool Write(const float* samples, DWORD frames) override {
        if (file_ == INVALID_HANDLE_VALUE || !ok_) return false;
        const size_t count = size_t(frames) * chans_;
        const void* bytes = samples;
        if (sixteen_) {
            pcm_.resize(count);
            AudioFloatToS16(samples, pcm_.data(), count);
            bytes = pcm_.data();
        }
        const DWORD length = frames * frameBytes_;
        ok_ = WriteAt(file_, dataOffset_ + dataBytes_, bytes, length);
        if (!ok_) return false;
        dataBytes_ += length;
        // Every two seconds of time or of sound, whichever comes first.
        if (GetTickCount() - lastRefresh_ >= kHeaderRefreshMs || dataBytes_ - refreshedBytes_ >= refreshBytes_) {
            ok_ = WriteHeader();
            lastRefresh_ = GetTickCount();
            refreshedBytes_ = dataBytes_;
        }
        return ok_;
    }

    bool Finish() override {
        if (file_ == INVALID_HANDLE_VALUE) return false;
        // The final header is written even after a failed data write; dataBytes_ grew only on
        // writes that succeeded, so it counts just what landed.
        bool done = WriteHeader() && ok_;
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return done;
    }

    // Closes without rewriting the header, so the file keeps the sizes from the last refresh; the
    // destructor does this for a sink that was never finished.
    void Abandon() override {
        if (file_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

  private:
    // The header for the data written so far: RIFF while every size fits
    // in 32 bits, else RF64 with the sizes in the ds64 chunk.
    bool WriteHeader() {
        uint8_t* h = header_.data();
        // An odd data size adds one pad byte; for 16-bit with 1000 data bytes this is 80 - 8 +
        // 1000 = 1072, and RF64 takes over once the result passes 0xFFFFFFFF.
        const uint64_t riffSize = dataOffset_ - 8 + dataBytes_ + (dataBytes_ & 1);
        if (riffSize <= kRiffLimit) {
            std::memcpy(h, "RIFF", 4);
            Put32(h + 4, uint32_t(riffSize));
            std::memcpy(h + kJunkOffset, "JUNK", 4);
            // Below the limit the reserved chunk is JUNK again, with its body zeroed.
            std::memset(h + kJunkOffset + 8, 0, kJunkPayload);
            Put32(h + dataOffset_ - 4, uint32_t(dataBytes_));
        } else {
            // In RF64 the 32-bit RIFF and data sizes hold 0xFFFFFFFF, and the true sizes and the
            // frame count go into ds64.
            std::memcpy(h, "RF64", 4);
            Put32(h + 4, 0xFFFFFFFFu);
            std::memcpy(h + kJunkOffset, "ds64", 4);
            Put64(h + kJunkOffset + 8, riffSize);
            Put64(h + kJunkOffset + 16, dataBytes_);
            Put64(h + kJunkOffset + 24, dataBytes_ / frameBytes_);
            Put32(h + kJunkOffset + 32, 0);
            Put32(h + dataOffset_ - 4, 0xFFFFFFFFu);
        }
        return WriteAt(file_, 0, h, dataOffset_);
    }

    HANDLE file_;
    DWORD chans_, frameBytes_ = 0, fmtSize_ = 0, dataOffset_ = 0;
    bool sixteen_;
    bool ok_ = true;
    uint64_t dataBytes_ = 0;
    uint64_t refreshBytes_ = 0, refreshedBytes_ = 0;
    DWORD lastRefresh_ = 0;
    std::vector<uint8_t> header_;
    std::vector<int16_t> pcm_;
};

}  // namespace

HANDLE AudioCreateNewFile(const std::wstring& path) {
    if (path.empty()) return AudioFail(BASS_ERROR_CREATE, INVALID_HANDLE_VALUE);
    // CREATE_NEW makes the open fail if the file already exists, so no file is overwritten.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) AudioSetError(BASS_ERROR_CREATE);
    return file;
}

std::unique_ptr<AudioEncoderSink> AudioOpenWavSink(const std::wstring& path, DWORD freq, DWORD chans, bool sixteenBit) {
    HANDLE file = AudioCreateNewFile(path);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    auto sink = std::make_unique<WavSink>(file, freq, chans, sixteenBit);
    // A sink that cannot write its first header is closed and its file deleted, so a failure
    // leaves no empty file behind.
    if (!sink->Start()) {
        sink->Abandon();
        DeleteFileW(path.c_str());
        return AudioFail(BASS_ERROR_CREATE, nullptr);
    }
    return sink;
}

// Only the next sink made starts its data count here.
void AudioTestStartNextWavNear(uint64_t dataBytes) { g_testDataStart = dataBytes; }
