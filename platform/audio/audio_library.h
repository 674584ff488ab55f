// The audio library: streams, channels, output devices, syncs, DSP and
// effect hooks, tag blocks, plug-ins, tempo streams, MIDI and encoders.
//
// Every handle (stream, sync, DSP, effect, plug-in, SoundFont, encoder) is a
// 32-bit value, 0 meaning none or failure. Handles are never reused within a
// process; a handle that has been freed answers with BASS_ERROR_HANDLE.
// After every call BASS_ErrorGetCode() gives the calling thread's result
// (BASS_OK on success).
//
// Threads:
// - A played channel's STREAMPROC, DSPPROCs and effects run on the library's
//   update thread, and so do its SYNCPROCs (BASS_SYNC_END once the last
//   sample has been heard).
// - A decoding channel (BASS_STREAM_DECODE) runs its source, DSPPROCs and
//   effects on the caller's thread, inside BASS_ChannelGetData, and its
//   BASS_SYNC_END there too, before that call returns. When the caller is
//   a tempo stream that plays, that is the update thread.
// - Syncs fired by a stream's own events (BASS_SYNC_META when an internet
//   stream brings new metadata) are queued and run on the update thread,
//   for decoding channels too.
// - A DOWNLOADPROC runs on the thread that reads the download: the caller's
//   thread while BASS_StreamCreateURL opens the stream, then the stream's
//   own download thread, which also makes the last call (buffer null).
// So a SYNCPROC may run on any of these threads while the GUI thread works;
// the program's syncs therefore only post a message to its main window,
// whose handle they read without a lock: it is one pointer-sized value, set
// before the first stream exists and cleared only after BASS_Free, when no
// sync runs any more.
// BASS_StreamFree, BASS_ChannelRemoveDSP and BASS_ChannelRemoveFX do not
// return while a callback of that channel runs, and none starts afterwards.
// No library-wide lock is held while a user STREAMPROC runs, so a procedure
// may call BASS_ChannelGetData on another (decoding) channel while a
// different thread seeks that channel.
//
// DSPs and effects of one channel run in priority order, the higher
// priority first; of equal priorities the one set first runs first.
//
// Stopping a played stream keeps what it had buffered, so playing it again
// goes on where it stopped; playing a stream that has ended starts it from
// the beginning. A seek always drops what was buffered; with BASS_POS_FLUSH
// the effects' state (echo tails and the like) is cleared too.
//
// Pieces not built yet (MIDI) fail with BASS_ERROR_NOTAVAIL.
// BASS_ChannelSetFX makes the seven effect types below, the library's own
// DSP, on a channel of any rate and of one to six channels; any other type
// fails with BASS_ERROR_ILLTYPE.
#pragma once

#include <windows.h>

#include <cstdint>

typedef uint64_t QWORD;

typedef DWORD HSTREAM;     // a stream (file, user, URL, tempo, MIDI)
typedef DWORD HSYNC;       // a sync set on a channel
typedef DWORD HDSP;        // a DSP procedure set on a channel
typedef DWORD HFX;         // an effect set on a channel
typedef DWORD HPLUGIN;     // a loaded format plug-in
typedef DWORD HSOUNDFONT;  // a loaded SoundFont
typedef DWORD HENCODE;     // an encoder on a channel

// ---- Error codes (BASS_ErrorGetCode) ---------------------------------------
#define BASS_OK 0
#define BASS_ERROR_MEM 1        // out of memory
#define BASS_ERROR_FILEOPEN 2   // the file (or URL) could not be opened
#define BASS_ERROR_FORMAT 6     // the sample format is not supported
#define BASS_ERROR_SSL 10       // SSL/HTTPS is not available
#define BASS_ERROR_NO3D 21      // 3D sound is not available
#define BASS_ERROR_NONET 32     // no internet connection
#define BASS_ERROR_CREATE 39    // a file could not be created (or already exists)
#define BASS_ERROR_TIMEOUT 40   // a connection timed out
#define BASS_ERROR_FILEFORM 41  // the file format is not recognised or not enabled
#define BASS_ERROR_CODEC 44     // the codec is not available or the data is broken
#define BASS_ERROR_HANDLE 50    // not a valid handle (or one that has been freed)
#define BASS_ERROR_INIT 51      // BASS_Init has not been called successfully
#define BASS_ERROR_ALREADY 52   // already initialised / already loaded
#define BASS_ERROR_DEVICE 53    // no such device
#define BASS_ERROR_DRIVER 54    // the device could not be started
#define BASS_ERROR_ILLPARAM 55  // an invalid parameter
#define BASS_ERROR_ILLTYPE 56   // an invalid attribute, sync, effect or tag type
#define BASS_ERROR_POSITION 57  // the position is outside the channel
#define BASS_ERROR_NOTAVAIL 58  // not available (not built yet, or not on this channel)
#define BASS_ERROR_DECODE 59    // a decoding channel cannot be played
#define BASS_ERROR_ENDED 60     // the channel has ended
#define BASS_ERROR_START 61     // the output could not be started
#define BASS_ERROR_NOTFILE 62   // not a file stream
#define BASS_ERROR_NOPLAY 63    // the channel is not playing
#define BASS_ERROR_NOFONT 64    // a MIDI stream has no SoundFont, or none that plays any of its notes
#define BASS_ERROR_UNKNOWN -1   // anything else

// ---- Configuration (BASS_SetConfig / BASS_SetConfigPtr / BASS_GetConfig) --
#define BASS_CONFIG_BUFFER 1          // playback buffer length, ms (10..5000, default 500)
#define BASS_CONFIG_UPDATEPERIOD 2    // update thread period, ms (5..100, default 100)
#define BASS_CONFIG_CURVE_VOL 3       // BASS_ATTRIB_VOL curve: 0 linear, 1 logarithmic
#define BASS_CONFIG_NET_TIMEOUT 11    // connect timeout, ms
#define BASS_CONFIG_NET_BUFFER 12     // internet stream buffer length, ms
#define BASS_CONFIG_NET_PREBUF 13     // percentage buffered before playback starts
#define BASS_CONFIG_NET_AGENT 14      // pointer: the HTTP User-Agent (narrow text)
#define BASS_CONFIG_MIDI_VOICES 21    // default voice limit of MIDI streams
#define BASS_CONFIG_DSD_FREQ 0x10800  // PCM rate DSD files decode to: 88200 (default), 176400 or 352800

// ---- Flags -----------------------------------------------------------------
#define BASS_SAMPLE_8BITS 1           // 8-bit samples (only reported, never produced)
#define BASS_SAMPLE_FLOAT 0x100       // 32-bit float samples
#define BASS_STREAM_BLOCK 0x100000    // URL: download in small blocks (no seeking)
#define BASS_STREAM_DECODE 0x200000   // decoding channel: read with GetData, never played
#define BASS_STREAM_STATUS 0x800000   // URL: pass HTTP status lines to the download procedure
#define BASS_MIDI_SINCINTER 0x800000  // MIDI: sinc interpolation
#define BASS_MIDI_NOFX 0x2000         // MIDI: no reverb or chorus
#define BASS_FX_FREESOURCE 0x10000    // tempo stream: freeing it frees its source
#define BASS_UNICODE 0x80000000u      // file names are wide (UTF-16) strings

// Device flags (BASS_DEVICEINFO::flags).
#define BASS_DEVICE_ENABLED 1
#define BASS_DEVICE_DEFAULT 2
#define BASS_DEVICE_INIT 4

// Channel states (BASS_ChannelIsActive).
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Position modes; BASS_POS_FLUSH is combined with BASS_POS_BYTE on a seek and
// discards what the channel had already decoded (and, on a played stream,
// what was buffered for the device).
#define BASS_POS_BYTE 0
#define BASS_POS_FLUSH 0x1000000

// BASS_ChannelGetData: combined with the length; the data are 32-bit floats.
#define BASS_DATA_FLOAT 0x40000000

// A STREAMPROC adds this to its result when the stream has ended.
#define BASS_STREAMPROC_END 0x80000000u

// ---- Attributes (BASS_ChannelSetAttribute / BASS_ChannelGetAttribute) ------
#define BASS_ATTRIB_FREQ 1               // playback sample rate, Hz (0 = the stream's own)
#define BASS_ATTRIB_VOL 2                // volume 0..1, shaped by BASS_CONFIG_CURVE_VOL
#define BASS_ATTRIB_BUFFER 3             // playback buffering, 0..1 of BASS_CONFIG_BUFFER
#define BASS_ATTRIB_BITRATE 4            // read only: the average bitrate in kbps
#define BASS_ATTRIB_TEMPO 0x10000        // tempo stream: tempo change in percent
#define BASS_ATTRIB_TEMPO_PITCH 0x10001  // tempo stream: pitch change in semitones
#define BASS_ATTRIB_TEMPO_FREQ 0x10002   // tempo stream: sample rate, Hz
#define BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER 0x10010
#define BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH 0x10011
#define BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO 0x10012
#define BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS 0x10013
#define BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS 0x10014
#define BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS 0x10015
#define BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK 0x10016

// ---- Syncs -----------------------------------------------------------------
#define BASS_SYNC_END 1   // the last sample has been heard (decoding: delivered)
#define BASS_SYNC_META 2  // new ICY metadata arrived on an internet stream

// ---- Tag blocks (BASS_ChannelGetTags) --------------------------------------
// List blocks are "KEY=value" UTF-8 strings, each zero-terminated, ended by
// an empty string. Header blocks are "Name: value" strings in the same form.
// Blocks stay valid while the channel lives.
#define BASS_TAG_ID3 0            // the 128-byte ID3v1 record (TAG_ID3)
#define BASS_TAG_ID3V2 1          // the ID3v2 tag from its 10-byte header on
#define BASS_TAG_OGG 2            // list block: Vorbis comments (OGG, FLAC, Opus)
#define BASS_TAG_HTTP 3           // header block: HTTP response headers
#define BASS_TAG_ICY 4            // header block: ICY response headers
#define BASS_TAG_META 5           // one zero-terminated ICY metadata string
#define BASS_TAG_APE 6            // list block: APE tag items
#define BASS_TAG_MP4 7            // list block: MP4 metadata
#define BASS_TAG_WMA 8            // list block: WMA/ASF attributes
#define BASS_TAG_MF 13            // list block: media foundation items
#define BASS_TAG_RIFF_INFO 0x100  // list block: RIFF INFO chunk

#pragma pack(push, 1)
struct TAG_ID3 {
    char id[3];  // "TAG"
    char title[30];
    char artist[30];
    char album[30];
    char year[4];
    char comment[30];  // ID3v1.1: comment[28] == 0 and comment[29] = track
    BYTE genre;
};
#pragma pack(pop)

// ---- Effect types (BASS_ChannelSetFX) and their parameter records ----------
#define BASS_FX_DX8_I3DL2REVERB 6
#define BASS_FX_DX8_REVERB 8
#define BASS_FX_BFX_VOLUME 0x10003
#define BASS_FX_BFX_PEAKEQ 0x10004
#define BASS_FX_BFX_COMPRESSOR2 0x10011
#define BASS_FX_BFX_ECHO4 0x10014
#define BASS_FX_BFX_FREEVERB 0x10016

#define BASS_BFX_CHANALL -1  // lChannel: every channel

struct BASS_BFX_FREEVERB {
    float fDryMix;
    float fWetMix;
    float fRoomSize;
    float fDamp;
    float fWidth;
    DWORD lMode;
    int lChannel;
};

struct BASS_DX8_REVERB {
    float fInGain;      // dB
    float fReverbMix;   // dB
    float fReverbTime;  // ms
    float fHighFreqRTRatio;
};

struct BASS_DX8_I3DL2REVERB {
    int lRoom;    // mB
    int lRoomHF;  // mB
    float flRoomRolloffFactor;
    float flDecayTime;  // s
    float flDecayHFRatio;
    int lReflections;          // mB
    float flReflectionsDelay;  // s
    int lReverb;               // mB
    float flReverbDelay;       // s
    float flDiffusion;         // percent
    float flDensity;           // percent
    float flHFReference;       // Hz
};

struct BASS_BFX_ECHO4 {
    float fDryMix;
    float fWetMix;
    float fFeedback;
    float fDelay;  // s
    BOOL bStereo;
    int lChannel;
};

struct BASS_BFX_VOLUME {
    int lChannel;
    float fVolume;  // linear gain
};

struct BASS_BFX_PEAKEQ {
    int lBand;
    float fBandwidth;  // octaves (used when fQ is 0)
    float fQ;
    float fCenter;  // Hz
    float fGain;    // dB
    int lChannel;
};

struct BASS_BFX_COMPRESSOR2 {
    float fGain;       // dB
    float fThreshold;  // dB
    float fRatio;
    float fAttack;   // ms
    float fRelease;  // ms
    int lChannel;
};

// ---- Records -----------------------------------------------------------------
struct BASS_DEVICEINFO {
    const char* name;    // ANSI code page; valid until BASS_Free or the next device scan
    const char* driver;  // an identifier of the device
    DWORD flags;         // BASS_DEVICE_*
};

struct BASS_CHANNELINFO {
    DWORD freq;            // sample rate, Hz
    DWORD chans;           // channel count
    DWORD flags;           // BASS_SAMPLE_FLOAT, BASS_STREAM_DECODE, ...
    DWORD ctype;           // BASS_CTYPE_* of the stream
    DWORD origres;         // bits per sample of the source data (0 when not known)
    HPLUGIN plugin;        // the plug-in that enabled the format, 0 when built in
    const char* filename;  // UTF-8 path of a file stream, else null
};

// BASS_CHANNELINFO::ctype.
#define BASS_CTYPE_STREAM 0x10000       // user stream
#define BASS_CTYPE_STREAM_FILE 0x10001  // file decoded by the library
#define BASS_CTYPE_STREAM_URL 0x10002
#define BASS_CTYPE_STREAM_TEMPO 0x10003
#define BASS_CTYPE_STREAM_MIDI 0x10004

struct BASS_MIDI_FONT {
    HSOUNDFONT font;
    int preset;  // -1: every preset
    int bank;
};

// ---- Callbacks -----------------------------------------------------------------
// Fills buffer with up to length bytes (whole frames) of the stream's format;
// returns the bytes written, plus BASS_STREAMPROC_END when the stream ends.
typedef DWORD CALLBACK STREAMPROC(HSTREAM handle, void* buffer, DWORD length, void* user);
// Runs on the update thread; should only post a message.
typedef void CALLBACK SYNCPROC(HSYNC handle, DWORD channel, DWORD data, void* user);
// Changes buffer (length bytes in the channel's format) in place.
typedef void CALLBACK DSPPROC(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
// Receives the downloaded data of an internet stream (buffer null at the
// end), on the thread that reads the download (see Threads above).
typedef void CALLBACK DOWNLOADPROC(const void* buffer, DWORD length, void* user);

// ---- Set-up --------------------------------------------------------------------
BOOL BASS_SetConfig(DWORD option, DWORD value);
BOOL BASS_SetConfigPtr(DWORD option, const void* value);
DWORD BASS_GetConfig(DWORD option);  // (DWORD)-1 with BASS_ERROR_ILLTYPE for an unknown option
// device -1 is the system default device, 1.. the devices of BASS_GetDeviceInfo.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid);
BOOL BASS_Free();
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
DWORD BASS_GetDevice();  // the device BASS_Init started, (DWORD)-1 when none
int BASS_ErrorGetCode();

// file is a wide path with BASS_UNICODE, else a narrow (ANSI) one.
HPLUGIN BASS_PluginLoad(const void* file, DWORD flags);
BOOL BASS_PluginFree(HPLUGIN handle);

// ---- Streams -------------------------------------------------------------------
// mem: file is a memory block of length bytes; otherwise a path (see
// BASS_UNICODE), offset and length (0 = to the end) select a part of it.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
HSTREAM BASS_AAC_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user);
HSTREAM BASS_FX_TempoCreate(DWORD channel, DWORD flags);
// Waits for a running callback of the stream (STREAMPROC, DSP, effect,
// sync) to return: never call it while holding a lock that such a callback
// takes, or both threads wait for each other.
BOOL BASS_StreamFree(HSTREAM handle);

// ---- Channels ------------------------------------------------------------------
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);    // (QWORD)-1 on error
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);  // (QWORD)-1 on error
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
// Reads a decoding channel: length in bytes, with BASS_DATA_FLOAT for float
// data; fills the whole request unless the channel ends; (DWORD)-1 on error
// or once it has ended (BASS_ERROR_ENDED). A played stream answers
// BASS_ERROR_NOTAVAIL.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);  // null when absent
// Byte length of the block BASS_ChannelGetTags(handle, tags) returns, every
// terminator included; 0 when the channel has no such block. Readers bound
// themselves by it rather than by sizes stated inside the block.
DWORD AudioChannelGetTagsLength(DWORD handle, DWORD tags);

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);

HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority);
BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp);

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);
BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx);
BOOL BASS_FXSetParameters(HFX handle, const void* params);
BOOL BASS_FXGetParameters(HFX handle, void* params);
BOOL BASS_FXReset(HFX handle);

// ---- MIDI ----------------------------------------------------------------------
// Fails with BASS_ERROR_NOFONT when no default font is set, or none of them
// plays any note of the file (a file without notes needs only a font).
HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags, DWORD freq);
HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags);
BOOL BASS_MIDI_FontFree(HSOUNDFONT handle);
// handle 0 sets the default fonts of every MIDI stream.
BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count);

// ---- Encoders ------------------------------------------------------------------
// An encoder taps its channel as a DSP at BASS_ENCODE_PRIORITY: after the
// program's DSPs and effects (priority 0 and up, and anything down to just
// above this), before a volume DSP at -2000000000 and before the volume
// attribute, so a muted or turned-down channel still records at full
// level. It takes every sample the channel produces, in order, at the
// stream's own rate and channel count. Encoding and writing run on a
// writer thread of the encoder, so a slow disk never stalls playback.
//
// A start never overwrites: the file is created only when it does not
// exist (else BASS_ERROR_CREATE). A start that fails leaves no file.
// With BASS_UNICODE the file name and the options text are wide (UTF-16),
// else both are ANSI.
//
// The WAV writer keeps the header's sizes current every few seconds, so a
// recording cut off by a crash plays up to about there; past 4 GiB the file
// is finished as RF64. MP3, OGG and FLAC come from the DLLs bassenc_mp3.dll
// ("--preset cbr N", "-b N"), bassenc_ogg.dll ("--bitrate N", "-b N",
// "-q Q") and bassenc_flac.dll (no options, or "-0".."-8"), loaded on first
// use from the "lib" folder beside the program; without the DLL a start
// fails with BASS_ERROR_NOTAVAIL, with options it cannot take with
// BASS_ERROR_ILLPARAM.
#define BASS_ENCODE_FP_16BIT 4              // write float data as 16-bit (rounded, clipped)
#define BASS_ENCODE_AUTOFREE 0x40000        // the encoder ends (file finished) when its channel is freed
#define BASS_ENCODE_PRIORITY (-1000000000)  // the chain position of every encoder's tap

HENCODE BASS_Encode_StartPCMFile(DWORD handle, DWORD flags, const void* file);
HENCODE BASS_Encode_MP3_StartFile(DWORD handle, const void* options, DWORD flags, const void* file);
HENCODE BASS_Encode_OGG_StartFile(DWORD handle, const void* options, DWORD flags, const void* file);
HENCODE BASS_Encode_FLAC_StartFile(DWORD handle, const void* options, DWORD flags, const void* file);
// Ends an encoder, or every encoder of a channel: what was tapped is
// written and the file finished before it returns.
BOOL BASS_Encode_Stop(DWORD handle);
