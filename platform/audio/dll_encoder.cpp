// Encoders in DLLs of lib/ (MP3, OGG, FLAC), loaded on first use and kept
// for the life of the process.
#include "platform/audio/encoder_sink.h"
#include "platform/audio/encoders/encoder_dll.h"
#include "platform/system/system.h"

#include <map>
#include <mutex>

namespace {

// A DLL is kept only if it exports all three entry points.
struct EncoderDll {
    HMODULE module = nullptr;
    CorvantaEncoderOpenFn open = nullptr;
    CorvantaEncoderWriteFn write = nullptr;
    CorvantaEncoderCloseFn close = nullptr;
};

std::mutex g_dllLock;
std::map<std::wstring, EncoderDll> g_dlls;  // loaded ones only
// Set by AudioTestSetEncoderFolder. When it is empty, the lib folder beside the program is used.
std::wstring g_folderOverride;

// The caller holds g_dllLock.
std::wstring EncoderFolder() {
    if (!g_folderOverride.empty()) return g_folderOverride;
    return ProgramFolder() + L"lib\\";
}

}  // namespace

std::wstring AudioLibFolder() {
    std::lock_guard<std::mutex> lock(g_dllLock);
    std::wstring folder = EncoderFolder();
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

namespace {

bool LoadEncoderDll(const wchar_t* name, EncoderDll* out) {
    std::lock_guard<std::mutex> lock(g_dllLock);
    // Each DLL is loaded once per name, and later calls reuse the cached entry points.
    auto it = g_dlls.find(name);
    if (it != g_dlls.end()) {
        *out = it->second;
        return true;
    }
    std::wstring folder = EncoderFolder();
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    // With this flag, the DLL's own dependencies are searched for in its folder.
    HMODULE module = LoadLibraryExW((folder + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    EncoderDll dll;
    dll.module = module;
    dll.open =
        reinterpret_cast<CorvantaEncoderOpenFn>(reinterpret_cast<void*>(GetProcAddress(module, "CorvantaEncoderOpen")));
    dll.write = reinterpret_cast<CorvantaEncoderWriteFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CorvantaEncoderWrite")));
    dll.close = reinterpret_cast<CorvantaEncoderCloseFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CorvantaEncoderClose")));
    // A DLL that lacks an export is unloaded and not cached, so the next call tries to load it
    // again.
    if (!dll.open || !dll.write || !dll.close) {
        FreeLibrary(module);
        return false;
    }
    g_dlls[name] = dll;
    *out = dll;
    return true;
}

// The file an encoder writes; cut off once abandoned.
struct OutputFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool cut = false;
};

// The callbacks return 1 on success and 0 on failure. Once the file is cut, every write and seek
// fails; a short write also counts as failure.
int WriteToFile(void* context, const void* data, uint32_t bytes) {
    OutputFile* file = static_cast<OutputFile*>(context);
    DWORD done = 0;
    return !file->cut && WriteFile(file->handle, data, bytes, &done, nullptr) && done == bytes;
}

int SeekFile(void* context, uint64_t offset) {
    OutputFile* file = static_cast<OutputFile*>(context);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // Offsets are absolute, from the start of the file.
    return !file->cut && SetFilePointerEx(file->handle, at, nullptr, FILE_BEGIN) != 0;
}

// Owns one open encoder and the file it writes. Finish or Abandon ends the sink once; after that,
// encoder_ is null and every call is refused.
class DllSink : public AudioEncoderSink {
  public:
    DllSink(const EncoderDll& dll, std::unique_ptr<OutputFile> file, void* encoder)
        : dll_(dll), file_(std::move(file)), encoder_(encoder) {}
    ~DllSink() override { Abandon(); }

    bool Write(const float* samples, DWORD frames) override {
        if (!encoder_ || !ok_) return false;
        // After the first failed write, ok_ stays false and later writes are refused.
        ok_ = dll_.write(encoder_, samples, frames) != 0;
        return ok_;
    }
    bool Finish() override {
        if (!encoder_) return false;
        // Finish reports failure if any write failed, even when close succeeds. The file handle is
        // closed only after the encoder's close, since close may still write.
        bool done = dll_.close(encoder_) != 0 && ok_;
        encoder_ = nullptr;
        CloseHandle(file_->handle);
        return done;
    }
    void Abandon() override {
        if (!encoder_) return;
        // What the encoder would still write is what a crash would lose.
        file_->cut = true;
        // Close is still called so the encoder is released; the writes it attempts now fail.
        dll_.close(encoder_);
        encoder_ = nullptr;
        CloseHandle(file_->handle);
    }

  private:
    EncoderDll dll_;
    std::unique_ptr<OutputFile> file_;
    void* encoder_;
    bool ok_ = true;
};

}  // namespace

void AudioTestSetEncoderFolder(const wchar_t* folder) {
    std::lock_guard<std::mutex> lock(g_dllLock);
    g_folderOverride = folder ? folder : L"";
    // Every cached DLL is unloaded, so the next open loads from the new folder.
    for (auto& kv : g_dlls) FreeLibrary(kv.second.module);
    g_dlls.clear();
}

std::unique_ptr<AudioEncoderSink> AudioOpenDllSink(const wchar_t* dllName, const std::wstring& options,
                                                   const std::wstring& path, DWORD freq, DWORD chans, bool sixteenBit) {
    EncoderDll dll;
    if (!LoadEncoderDll(dllName, &dll)) return AudioFail(BASS_ERROR_NOTAVAIL, nullptr);
    auto file = std::make_unique<OutputFile>();
    file->handle = AudioCreateNewFile(path);
    // Returns null without setting an error here.
    if (file->handle == INVALID_HANDLE_VALUE) return nullptr;
    CorvantaEncodeOutput output{file.get(), WriteToFile, SeekFile};
    // Preset to failure, so an encoder that gives no result code maps to BASS_ERROR_UNKNOWN.
    int result = kCorvantaEncodeFailed;
    void* encoder = dll.open(options.c_str(), freq, chans, sixteenBit ? 1 : 0, &output, &result);
    if (!encoder) {
        CloseHandle(file->handle);
        // The partly created file is deleted when the encoder cannot open.
        DeleteFileW(path.c_str());
        int code = result == kCorvantaEncodeBadOptions  ? BASS_ERROR_ILLPARAM
                   : result == kCorvantaEncodeBadFormat ? BASS_ERROR_FORMAT
                                                        : BASS_ERROR_UNKNOWN;
        return AudioFail(code, nullptr);
    }
    // The OutputFile moves into the sink, so the context pointer given to the encoder stays valid
    // for the sink's life.
    return std::make_unique<DllSink>(dll, std::move(file), encoder);
}
