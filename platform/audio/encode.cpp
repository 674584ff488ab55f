// Encoders on channels. Each one taps its channel as a DSP at
// BASS_ENCODE_PRIORITY and queues copies of the blocks; its writer thread
// converts them to float and feeds the sink (WAV writer or encoder DLL),
// so encoding and disk writes never hold up the update thread.
#include "platform/audio/audio_test.h"
#include "platform/audio/channel.h"
#include "platform/audio/encoder_sink.h"
#include "platform/audio/samples.h"

#include <condition_variable>
#include <cstring>

namespace {

struct Encoder {
    HENCODE handle = 0;
    DWORD channel = 0;
    DWORD flags = 0;
    HDSP dsp = 0;
    AudioFormat format;
    std::unique_ptr<AudioEncoderSink> sink;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::vector<uint8_t>> queue;  // blocks in the channel's format
    bool stopping = false;
    bool abandon = false;
    std::thread writer;
};

std::mutex g_encodersLock;
std::unordered_map<HENCODE, std::shared_ptr<Encoder>>& g_encoders =
    *new std::unordered_map<HENCODE, std::shared_ptr<Encoder>>;

void CALLBACK Tap(HDSP, DWORD, void* buffer, DWORD length, void* user) {
    Encoder* enc = static_cast<Encoder*>(user);
    if (!length) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    {
        std::lock_guard<std::mutex> lock(enc->lock);
        if (enc->stopping) return;
        enc->queue.emplace_back(bytes, bytes + length);
    }
    enc->wake.notify_one();
}

void RunWriter(Encoder* enc) {
    std::vector<float> floats;
    bool writable = true;
    for (;;) {
        std::vector<uint8_t> block;
        {
            std::unique_lock<std::mutex> lock(enc->lock);
            enc->wake.wait(lock, [&] { return enc->stopping || !enc->queue.empty(); });
            if (enc->abandon) return;
            if (enc->queue.empty()) break;  // stopping and drained
            block.swap(enc->queue.front());
            enc->queue.pop_front();
        }
        if (!writable) continue;
        const size_t samples = block.size() / enc->format.SampleBytes();
        const DWORD frames = static_cast<DWORD>(samples / enc->format.chans);
        if (enc->format.isFloat) {
            floats.resize(samples);
            std::memcpy(floats.data(), block.data(), samples * sizeof(float));
        } else {
            floats.resize(samples);
            AudioS16ToFloat(reinterpret_cast<const int16_t*>(block.data()), floats.data(), samples);
        }
        // A sink that can no longer write (a full disk) takes nothing more;
        // the file is still finished with what it holds.
        writable = enc->sink->Write(floats.data(), frames);
    }
    enc->sink->Finish();
}

// Ends an encoder: no more taps, the queue written, the file finished.
void EndEncoder(const std::shared_ptr<Encoder>& enc, bool abandon) {
    {
        std::lock_guard<std::mutex> lock(g_encodersLock);
        if (!g_encoders.erase(enc->handle)) return;  // ended by another caller
    }
    // Removing the DSP waits for a tap in progress; fails harmlessly once
    // the channel has been freed.
    BASS_ChannelRemoveDSP(enc->channel, enc->dsp);
    {
        std::lock_guard<std::mutex> lock(enc->lock);
        enc->stopping = true;
        enc->abandon = abandon;
    }
    enc->wake.notify_one();
    if (enc->writer.joinable()) enc->writer.join();
    if (abandon) enc->sink->Abandon();
}

enum class Kind { Wav, Dll };

HENCODE Start(DWORD handle, Kind kind, const wchar_t* dllName, const void* options, DWORD flags, const void* file) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return 0;
    if (!file) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    const std::wstring path = AudioWideArgument(file, flags);
    const AudioFormat format = ch->format;
    const bool sixteen = !format.isFloat || (flags & BASS_ENCODE_FP_16BIT);

    auto enc = std::make_shared<Encoder>();
    enc->channel = handle;
    enc->flags = flags;
    enc->format = format;
    enc->sink = kind == Kind::Wav
                    ? AudioOpenWavSink(path, format.freq, format.chans, sixteen)
                    : AudioOpenDllSink(dllName, options ? AudioWideArgument(options, flags) : std::wstring(), path,
                                       format.freq, format.chans, sixteen);
    if (!enc->sink) return 0;  // the sink set the error and left no file
    enc->writer = std::thread(RunWriter, enc.get());
    enc->handle = AudioNewHandle();
    {
        std::lock_guard<std::mutex> lock(g_encodersLock);
        g_encoders[enc->handle] = enc;
    }
    enc->dsp = BASS_ChannelSetDSP(handle, Tap, enc.get(), BASS_ENCODE_PRIORITY);
    if (!enc->dsp) {
        // The channel was freed meanwhile: nothing to record.
        EndEncoder(enc, false);
        DeleteFileW(path.c_str());
        return AudioFail(BASS_ERROR_HANDLE, 0u);
    }
    AudioSetError(BASS_OK);
    return enc->handle;
}

std::vector<std::shared_ptr<Encoder>> EncodersOf(DWORD channel) {
    std::vector<std::shared_ptr<Encoder>> out;
    std::lock_guard<std::mutex> lock(g_encodersLock);
    for (const auto& kv : g_encoders)
        if (kv.second->channel == channel) out.push_back(kv.second);
    return out;
}

}  // namespace

void AudioEncodersChannelFreed(DWORD channel) {
    for (const auto& enc : EncodersOf(channel))
        if (enc->flags & BASS_ENCODE_AUTOFREE) EndEncoder(enc, false);
}

HENCODE BASS_Encode_StartPCMFile(DWORD handle, DWORD flags, const void* file) {
    return Start(handle, Kind::Wav, nullptr, nullptr, flags, file);
}
HENCODE BASS_Encode_MP3_StartFile(DWORD handle, const void* options, DWORD flags, const void* file) {
    return Start(handle, Kind::Dll, L"bassenc_mp3.dll", options, flags, file);
}
HENCODE BASS_Encode_OGG_StartFile(DWORD handle, const void* options, DWORD flags, const void* file) {
    return Start(handle, Kind::Dll, L"bassenc_ogg.dll", options, flags, file);
}
HENCODE BASS_Encode_FLAC_StartFile(DWORD handle, const void* options, DWORD flags, const void* file) {
    return Start(handle, Kind::Dll, L"bassenc_flac.dll", options, flags, file);
}

BOOL BASS_Encode_Stop(DWORD handle) {
    std::shared_ptr<Encoder> one;
    {
        std::lock_guard<std::mutex> lock(g_encodersLock);
        auto it = g_encoders.find(handle);
        if (it != g_encoders.end()) one = it->second;
    }
    std::vector<std::shared_ptr<Encoder>> ending =
        one ? std::vector<std::shared_ptr<Encoder>>{one} : EncodersOf(handle);
    if (ending.empty()) return AudioFail(BASS_ERROR_HANDLE, FALSE);
    for (const auto& enc : ending) EndEncoder(enc, false);
    AudioSetError(BASS_OK);
    return TRUE;
}

BOOL AudioTestAbandonEncoder(HENCODE handle) {
    std::shared_ptr<Encoder> enc;
    {
        std::lock_guard<std::mutex> lock(g_encodersLock);
        auto it = g_encoders.find(handle);
        if (it != g_encoders.end()) enc = it->second;
    }
    if (!enc) return FALSE;
    EndEncoder(enc, true);
    return TRUE;
}
