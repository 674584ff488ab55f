// Inside the audio library: what its parts (file decoding, plug-ins, URL
// and tempo streams, effects, MIDI, encoders) share with the core.
// Callers outside platform/audio/ include audio_library.h only.
#pragma once

#include "platform/audio/audio_library.h"

#include <memory>
#include <string>

// ---- Errors ------------------------------------------------------------------
// Sets the calling thread's BASS_ErrorGetCode result. Every public function
// sets it, BASS_OK on success.
void AudioSetError(int code);

// Sets the error and gives back result, for one-line failure returns.
template <class T>
inline T AudioFail(int code, T result) {
    AudioSetError(code);
    return result;
}

// ---- Arguments ---------------------------------------------------------------
// A path or text argument: UTF-16 with BASS_UNICODE in flags, else ANSI
// (empty when it does not convert).
std::wstring AudioWideArgument(const void* text, DWORD flags);
// The folder of the DLLs loaded on first use (encoders, the MIDI
// synthesizer), with its trailing backslash: lib\ beside the program, or
// where AudioTestSetEncoderFolder points.
std::wstring AudioLibFolder();

// ---- Handles -----------------------------------------------------------------
// A new handle from the one process-wide counter shared by every kind of
// handle: never 0 and never handed out twice in a process.
DWORD AudioNewHandle();

// ---- Sources -----------------------------------------------------------------
// The sample format of a stream.
struct AudioFormat {
    DWORD freq = 44100;  // Hz
    DWORD chans = 2;
    bool isFloat = false;  // 32-bit float samples, else 16-bit signed
    DWORD SampleBytes() const { return isFloat ? 4 : 2; }
    DWORD FrameBytes() const { return chans * SampleBytes(); }
};

// What a stream draws its samples from: a decoder, a user STREAMPROC, a
// tempo engine over another channel, an internet download. One per stream,
// owned by it.
//
// Read and Seek are called with the stream's callback lock held (never
// with a library-wide lock), on the update thread for a played stream and
// on the caller's thread for a decoding one; so a source never runs two of
// them at once. The other members may be called from any thread at any
// time and must be safe for that.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Told once, when the stream over the source has been made.
    virtual void SetHandle(DWORD handle) {}
    // Fills up to bytes bytes (a whole number of frames) of the stream's
    // format. Returns the bytes written; sets *ended once nothing more will
    // come (together with the last data or with 0 bytes).
    virtual DWORD Read(void* buffer, DWORD bytes, bool* ended) = 0;
    // Moves to a byte position (frame-aligned, at most the length). False
    // with the error set when the source cannot seek there.
    virtual bool Seek(QWORD bytePos) { return AudioFail(BASS_ERROR_NOTAVAIL, false); }
    // Length in bytes, (QWORD)-1 when it is not known.
    virtual QWORD Length() { return (QWORD)-1; }
    // The frame the stream reports as its position for a stream frame
    // counted the core's way (the frame of the last seek plus the frames
    // read since). A tempo stream answers with its source's frame.
    virtual uint64_t TimelineFrame(uint64_t streamFrame) { return streamFrame; }
    // The stream's average bitrate in kbps, 0 when not known.
    virtual float Bitrate() { return 0.0f; }
    // A tag block of one BASS_TAG_* kind (null when absent) and its byte
    // length. Blocks stay valid while the source lives.
    virtual const char* Tags(DWORD kind, DWORD* length) { return nullptr; }
    // Attributes the source handles itself (the tempo attributes); false
    // lets the core answer BASS_ERROR_ILLTYPE.
    virtual bool SetAttribute(DWORD attrib, float value) { return false; }
    virtual bool GetAttribute(DWORD attrib, float* value) { return false; }
};

// What BASS_ChannelGetInfo reports beside the format.
struct AudioStreamInfo {
    DWORD ctype = BASS_CTYPE_STREAM;
    DWORD origres = 0;
    HPLUGIN plugin = 0;
    std::string filename;  // UTF-8, empty when not a file
};

// Makes a stream over source. flags: BASS_STREAM_DECODE for a decoding
// channel (the format's isFloat must match BASS_SAMPLE_FLOAT). Played
// streams need BASS_Init. Returns the handle, or 0 with the error set (the
// source is then destroyed).
HSTREAM AudioCreateStream(std::unique_ptr<AudioSource> source, const AudioFormat& format, DWORD flags,
                          const AudioStreamInfo& info);

// Queues a sync event of the channel (BASS_SYNC_META when new metadata
// arrived, say): every sync of that type set on the channel is called on
// the update thread with data.
void AudioChannelFireSync(DWORD handle, DWORD type, DWORD data);

// ---- Effects -----------------------------------------------------------------
// One effect instance set with BASS_ChannelSetFX. It always works on
// interleaved 32-bit float frames; the core converts 16-bit channels.
class AudioEffect {
  public:
    virtual ~AudioEffect() = default;
    virtual void Process(float* samples, DWORD frames) = 0;
    // The parameter record of the effect's type (BASS_BFX_*, BASS_DX8_*).
    virtual bool SetParameters(const void* params) = 0;
    virtual bool GetParameters(void* params) = 0;
    // Clears internal state (delay lines, envelopes), as after a seek.
    virtual void Reset() {}
};

// Makes the effect of a BASS_FX_* type for a channel of freq and chans, or
// null for a type it does not know.
typedef std::unique_ptr<AudioEffect> (*AudioEffectFactory)(DWORD type, DWORD freq, DWORD chans);

// The library's own effects (effects.cpp over the cores in dsp/): the
// factory the chain starts with.
std::unique_ptr<AudioEffect> AudioMakeBuiltInEffect(DWORD type, DWORD freq, DWORD chans);

// Installs the effect factory and gives back the one it replaces (tests put
// a stand-in in and the old one back). Without one, BASS_ChannelSetFX fails
// with BASS_ERROR_ILLTYPE.
AudioEffectFactory AudioSetEffectFactory(AudioEffectFactory factory);
