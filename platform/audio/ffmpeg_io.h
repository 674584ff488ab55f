// The bytes a file stream decodes: a window of a file opened by its wide
// path, or a memory block, handed to FFmpeg as its I/O context.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

struct AVIOContext;

class AudioByteInput {
  public:
    ~AudioByteInput();
    // Opens the file's bytes [offset, offset + length) (length 0: to the end).
    // Gives null with *error set: BASS_ERROR_FILEOPEN when it cannot be read.
    static std::unique_ptr<AudioByteInput> OpenFile(const wchar_t* path, uint64_t offset, uint64_t length, int* error);
    // A memory block the caller keeps alive while the stream lives.
    static std::unique_ptr<AudioByteInput> OpenMemory(const void* data, uint64_t size);

    uint64_t Size() const { return size_; }
    // Reads exactly n bytes at offset (within these bytes) without moving
    // FFmpeg's position; false when the range is outside or the read fails.
    bool ReadAt(uint64_t offset, void* out, size_t n) const;
    // An FFmpeg I/O context over these bytes (owned by this object).
    AVIOContext* Avio();
    // Every read from now on sees bytes[0, n) (n at most 4) at offset in
    // place of what is stored there: a mend of a broken header field.
    void Overlay(uint64_t offset, const uint8_t* bytes, size_t n);

  private:
    AudioByteInput() = default;
    static int ReadPacket(void* opaque, uint8_t* buf, int size);
    static int64_t SeekTo(void* opaque, int64_t offset, int whence);
    void ApplyOverlay(uint64_t offset, uint8_t* data, size_t n) const;

    HANDLE file_ = INVALID_HANDLE_VALUE;
    const uint8_t* memory_ = nullptr;
    uint64_t start_ = 0, size_ = 0, pos_ = 0;
    AVIOContext* avio_ = nullptr;
    uint64_t overlayAt_ = 0;
    uint8_t overlay_[4] = {};
    size_t overlayLength_ = 0;
};
