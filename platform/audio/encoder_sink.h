// Inside the audio library: what an encoder's writer thread feeds. A sink
// owns its output file; the writer gives it interleaved float frames of
// the channel's rate and channel count, in order, then finishes it.
#pragma once

#include "platform/audio/internal.h"

#include <memory>
#include <string>

class AudioEncoderSink {
  public:
    virtual ~AudioEncoderSink() = default;
    // False once the file can no longer be written (a full disk).
    virtual bool Write(const float* samples, DWORD frames) = 0;
    // Completes the file (sizes, trailing tags) and closes it.
    virtual bool Finish() = 0;
    // Closes the file as it stands, as a crash would leave it (tests).
    virtual void Abandon() = 0;
};

// A file created only when it does not exist; null with BASS_ERROR_CREATE.
HANDLE AudioCreateNewFile(const std::wstring& path);

// The WAV writer: 16-bit PCM when sixteenBit, else 32-bit float. Null with
// the error set when the file cannot be made.
std::unique_ptr<AudioEncoderSink> AudioOpenWavSink(const std::wstring& path, DWORD freq, DWORD chans, bool sixteenBit);

// An encoder DLL of lib/ ("bassenc_mp3.dll"...) over the file. Null with the
// error set (BASS_ERROR_NOTAVAIL without the DLL, BASS_ERROR_ILLPARAM for
// options it cannot take); no file is left then.
std::unique_ptr<AudioEncoderSink> AudioOpenDllSink(const wchar_t* dllName, const std::wstring& options,
                                                   const std::wstring& path, DWORD freq, DWORD chans, bool sixteenBit);
