// What each encoder DLL of lib/ exports. The audio library owns the file
// and hands the DLL a writer with seeking (for a header finished at the
// end); the DLL encodes interleaved float frames.
#pragma once

#include <stdint.h>
#include <wchar.h>

extern "C" {

struct CorvantaEncodeOutput {
    void* context;
    // 1 when every byte was written.
    int (*write)(void* context, const void* data, uint32_t bytes);
    // Moves to a byte offset from the start of the file; 1 when done.
    int (*seek)(void* context, uint64_t offset);
};

// Result codes of CorvantaEncoderOpen.
enum { kCorvantaEncodeOk = 0, kCorvantaEncodeBadOptions = 1, kCorvantaEncodeBadFormat = 2, kCorvantaEncodeFailed = 3 };

// options: the wide options text (null or empty for the defaults).
// The DLL keeps a copy of *output. sixteenBit: the source is 16-bit or 16-bit output was asked for (FLAC
// then writes 16-bit samples, else 24-bit). Null with *result set when the
// encoder cannot start.
typedef void* (*CorvantaEncoderOpenFn)(const wchar_t* options, uint32_t freq, uint32_t chans, int sixteenBit,
                                       const CorvantaEncodeOutput* output, int* result);
// 1 when the frames were encoded and written.
typedef int (*CorvantaEncoderWriteFn)(void* encoder, const float* samples, uint32_t frames);
// Flushes, finishes the stream's headers and frees the encoder; 1 when done.
typedef int (*CorvantaEncoderCloseFn)(void* encoder);

}  // extern "C"

#define CORVANTA_ENCODER_EXPORT extern "C" __declspec(dllexport)
