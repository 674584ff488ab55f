/*
 * Presents either a window of a disk file or a caller-owned memory block as bytes numbered from 0
 * to size_. These bytes are read in two ways. ReadAt serves random reads and leaves pos_ alone;
 * the lazily built AVIOContext reads through the ReadPacket and SeekTo callbacks, which move pos_.
 * Every read, file or memory, passes through ApplyOverlay, so bytes set by Overlay replace the
 * stored ones everywhere. File reads give ReadFile the absolute offset start_ + position rather
 * than relying on the handle's file pointer.
 */
#include "platform/audio/ffmpeg_io.h"
#include "platform/files/long_path.h"
#include "platform/audio/audio_library.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {
// This is the buffer handed to avio_alloc_context. It comes from av_malloc so FFmpeg can manage
// it.
constexpr int kAvioBufferSize = 64 * 1024;
}

AudioByteInput::~AudioByteInput() {
    if (avio_) {
        // The context's current buffer is freed rather than the pointer Avio allocated, since
        // FFmpeg may have replaced it.
        av_freep(&avio_->buffer);
        avio_context_free(&avio_);
    }
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

std::unique_ptr<AudioByteInput> AudioByteInput::OpenFile(const wchar_t* path, uint64_t offset, uint64_t length,
                                                         int* error) {
    // Files deep in a tree may be longer than MAX_PATH; the long form opens them.
    HANDLE h =
        CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    LARGE_INTEGER size;
    // Only disk files are accepted, because reads need a known size and positioned offsets.
    if (!GetFileSizeEx(h, &size) || GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        *error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    uint64_t total = static_cast<uint64_t>(size.QuadPart);
    std::unique_ptr<AudioByteInput> in(new AudioByteInput());
    in->file_ = h;
    // The offset is clamped to the file size. For example, a 1000-byte file opened at offset 1200
    // gets start 1000 and size 0. A nonzero length shorter than the rest trims the window; offset
    // 100 with length 5000 keeps 900 bytes.
    in->start_ = std::min(offset, total);
    in->size_ = total - in->start_;
    if (length && length < in->size_) in->size_ = length;
    return in;
}

std::unique_ptr<AudioByteInput> AudioByteInput::OpenMemory(const void* data, uint64_t size) {
    std::unique_ptr<AudioByteInput> in(new AudioByteInput());
    // The block's size is taken as given, and start_ stays 0.
    in->memory_ = static_cast<const uint8_t*>(data);
    in->size_ = size;
    return in;
}

AVIOContext* AudioByteInput::Avio() {
    if (!avio_) {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferSize));
        if (!buffer) return nullptr;
        // The write flag is 0 and there is no write callback. this is passed as the opaque pointer
        // to both callbacks.
        avio_ = avio_alloc_context(buffer, kAvioBufferSize, 0, this, &AudioByteInput::ReadPacket, nullptr,
                                   &AudioByteInput::SeekTo);
        // If the context cannot be made, the buffer is freed and null is returned, so a later call
        // tries again.
        if (!avio_) av_free(buffer);
    }
    return avio_;
}

void AudioByteInput::Overlay(uint64_t offset, const uint8_t* bytes, size_t n) {
    // At most 4 bytes are kept, and a new call replaces any earlier overlay.
    overlayLength_ = std::min(n, sizeof overlay_);
    std::memcpy(overlay_, bytes, overlayLength_);
    overlayAt_ = offset;
}

void AudioByteInput::ApplyOverlay(uint64_t offset, uint8_t* data, size_t n) const {
    // Overlay byte i belongs at overlayAt_ + i and is copied only when that falls within this
    // read. For example, an overlay of 3 bytes at 5 and a read of 2 bytes at 4 set data[1] =
    // overlay_[0].
    for (size_t i = 0; i < overlayLength_; ++i) {
        const uint64_t at = overlayAt_ + i;
        if (at >= offset && at - offset < n) data[at - offset] = overlay_[i];
    }
}

bool AudioByteInput::ReadAt(uint64_t offset, void* out, size_t n) const {
    // The check is written as n > size_ - offset so that offset + n cannot overflow.
    if (offset > size_ || n > size_ - offset) return false;
    if (memory_) {
        std::memcpy(out, memory_ + offset, n);
        ApplyOverlay(offset, static_cast<uint8_t*>(out), n);
        return true;
    }
    const uint64_t first = offset;
    const size_t total = n;
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(start_ + offset);
        OVERLAPPED ov = {};
        ov.Offset = at.LowPart;
        ov.OffsetHigh = static_cast<DWORD>(at.HighPart);
        // ReadFile takes a DWORD count, so each call asks for at most 1 GiB and the loop reads the
        // rest. A zero-byte read before n is reached means the file ended early.
        DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file_, dst, want, &got, &ov) || got == 0) return false;
        dst += got;
        offset += got;
        n -= got;
    }
    // The overlay is applied once over the whole range, after all the chunks are in.
    ApplyOverlay(first, static_cast<uint8_t*>(out), total);
    return true;
}

int AudioByteInput::ReadPacket(void* opaque, uint8_t* buf, int size) {
    auto* in = static_cast<AudioByteInput*>(opaque);
    // SeekTo does not clamp pos_, so pos_ may already be past the end.
    if (in->pos_ >= in->size_) return AVERROR_EOF;
    // The request is capped at the bytes left in the window. For example, FFmpeg asking for 65536
    // bytes with 100 left gets 100.
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(static_cast<uint64_t>(size), in->size_ - in->pos_));
    if (in->memory_) {
        std::memcpy(buf, in->memory_ + in->pos_, want);
        in->ApplyOverlay(in->pos_, buf, want);
        in->pos_ += want;
        return static_cast<int>(want);
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(in->start_ + in->pos_);
    OVERLAPPED ov = {};
    ov.Offset = at.LowPart;
    ov.OffsetHigh = static_cast<DWORD>(at.HighPart);
    DWORD got = 0;
    // A failed or empty read is reported to FFmpeg as end of file.
    if (!ReadFile(in->file_, buf, want, &got, &ov) || got == 0) return AVERROR_EOF;
    in->ApplyOverlay(in->pos_, buf, got);
    in->pos_ += got;
    return static_cast<int>(got);
}

int64_t AudioByteInput::SeekTo(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<AudioByteInput*>(opaque);
    int64_t size = static_cast<int64_t>(in->size_);
    int64_t base;
    // AVSEEK_FORCE is ignored. AVSEEK_SIZE only reports the window size and does not move the
    // position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(in->pos_); break;
        case SEEK_END: base = size; break;
        default: return AVERROR(EINVAL);
    }
    // A target past the end is allowed, and the next read then returns end of file. Only a
    // negative target is refused.
    int64_t target = base + offset;
    if (target < 0) return AVERROR(EINVAL);
    in->pos_ = static_cast<uint64_t>(target);
    return target;
}
