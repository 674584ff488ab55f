// Channel transport, format, positions, data, attributes, tags and syncs.
#include "platform/audio/channel.h"
#include "platform/audio/samples.h"

#include <algorithm>
#include <cmath>

namespace {

// The low 28 bits of a GetData length are the byte count; the top four bits carry flags, and
// BASS_DATA_FLOAT is the only flag accepted.
constexpr DWORD kDataLengthMask = 0x0FFFFFFF;

// Copies the source pointer under the channel lock, so the caller can keep using the source after
// the lock is released, even if the channel drops its own reference in the meantime.
std::shared_ptr<AudioSource> SourceOf(AudioChannel& ch) {
    std::lock_guard<std::mutex> lock(ch.lock);
    return ch.source;
}

// Moves a channel to a frame: the source seeks, whatever was read or
// buffered before is dropped, and a flushing seek also clears the effects.
bool SeekChannel(AudioChannel& ch, uint64_t frame, bool flush) {
    AudioCallbackGuard guard(ch);
    std::shared_ptr<AudioSource> source = SourceOf(ch);
    if (!source) return AudioFail(BASS_ERROR_HANDLE, false);
    // The source seeks by byte offset. For example, with 4-byte frames, frame 1000 becomes byte
    // 4000. If the seek fails, false is returned and none of the channel fields below change.
    if (!source->Seek(frame * ch.format.FrameBytes())) return false;
    if (flush) AudioResetEffects(ch);
    {
        // The new frame and the cleared end flags are set under one lock, so a reader never sees
        // the new position together with the old ended state.
        std::lock_guard<std::mutex> lock(ch.lock);
        ++ch.seekGeneration;
        ch.decodeFrame = frame;
        ch.sourceEnded = false;
        ch.ended = false;
        // Only playing channels hold buffered audio to drop. Decode channels skip this step and
        // the wake below.
        if (!ch.decode) AudioDiscardBuffered(ch, frame);
    }
    if (!ch.decode) AudioUpdateWake();
    return true;
}

}  // namespace

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    // A decode channel is never played; its data is pulled through BASS_ChannelGetData.
    if (ch->decode) return AudioFail(BASS_ERROR_DECODE, FALSE);
    bool rewind;
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        // The channel rewinds when the caller asks for a restart or when the previous run reached
        // its end.
        rewind = restart || ch->ended;
    }
    // A finished stream starts again from its beginning, when it can.
    if (rewind && !SeekChannel(*ch, 0, true) && restart) return FALSE;
    {
        // A failed rewind reaches here only when restart was false, so a finished stream that
        // cannot seek still goes to Playing. The freed flag is checked again because the channel
        // may have been freed during the seek.
        std::lock_guard<std::mutex> lock(ch->lock);
        if (ch->freed) return AudioFail(BASS_ERROR_HANDLE, FALSE);
        ch->state = AudioPlayState::Playing;
    }
    AudioUpdateWake();
    AudioOutputWake();
    AudioSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_ChannelPause(DWORD handle) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    if (ch->decode) return AudioFail(BASS_ERROR_DECODE, FALSE);
    std::lock_guard<std::mutex> lock(ch->lock);
    // Only a playing channel can pause; a paused or stopped channel gets BASS_ERROR_NOPLAY.
    if (ch->state != AudioPlayState::Playing) return AudioFail(BASS_ERROR_NOPLAY, FALSE);
    ch->state = AudioPlayState::Paused;
    AudioSetError(BASS_OK);
    return TRUE;
}

// Stopping keeps what was buffered: playing again goes on where it stopped.
BOOL BASS_ChannelStop(DWORD handle) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    std::lock_guard<std::mutex> lock(ch->lock);
    // Unlike Play and Pause, this does not refuse decode channels; the state is set on any channel
    // found.
    ch->state = AudioPlayState::Stopped;
    AudioSetError(BASS_OK);
    return TRUE;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return BASS_ACTIVE_STOPPED;
    std::lock_guard<std::mutex> lock(ch->lock);
    AudioSetError(BASS_OK);
    // A decode channel counts as playing until its source has reported its end.
    if (ch->decode) return ch->sourceEnded ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING;
    switch (ch->state) {
        case AudioPlayState::Playing:
            // An empty ring after output has begun means the channel is starved for data. Once the
            // source has ended, an empty ring reports PLAYING instead.
            if (ch->startedOutput && ch->ringFrames == 0 && !ch->sourceEnded) return BASS_ACTIVE_STALLED;
            return BASS_ACTIVE_PLAYING;
        case AudioPlayState::Paused: return BASS_ACTIVE_PAUSED;
        default: return BASS_ACTIVE_STOPPED;
    }
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    if (!info) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    info->freq = ch->format.freq;
    info->chans = ch->format.chans;
    info->flags = (ch->format.isFloat ? BASS_SAMPLE_FLOAT : 0) | (ch->decode ? BASS_STREAM_DECODE : 0);
    info->ctype = ch->info.ctype;
    info->origres = ch->info.origres;
    info->plugin = ch->info.plugin;
    // The pointer refers to the channel's own string, so it stays valid only as long as that
    // string does. An empty name is reported as null.
    info->filename = ch->info.filename.empty() ? nullptr : ch->info.filename.c_str();
    AudioSetError(BASS_OK);
    return TRUE;
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return static_cast<QWORD>(-1);
    if (mode != BASS_POS_BYTE) return AudioFail(BASS_ERROR_ILLTYPE, static_cast<QWORD>(-1));
    std::shared_ptr<AudioSource> source = SourceOf(*ch);
    QWORD length = source ? source->Length() : static_cast<QWORD>(-1);
    // A length of -1 from the source means unknown; it is returned as is, with
    // BASS_ERROR_NOTAVAIL.
    if (length == static_cast<QWORD>(-1)) return AudioFail(BASS_ERROR_NOTAVAIL, length);
    AudioSetError(BASS_OK);
    return length;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return static_cast<QWORD>(-1);
    if (mode != BASS_POS_BYTE) return AudioFail(BASS_ERROR_ILLTYPE, static_cast<QWORD>(-1));
    std::shared_ptr<AudioSource> source = SourceOf(*ch);
    // The output's played-frame count is read before the channel lock is taken.
    uint64_t played = AudioOutputPlayedFrames();
    uint64_t frame;
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        // A playing channel reports the frame being heard. The 1e-6 keeps a result such as
        // 1999.9999999 from truncating to 1999.
        frame = ch->decode ? ch->decodeFrame : static_cast<uint64_t>(AudioHeardFrame(*ch, played) + 1e-6);
        // Once a playing channel has ended, the decoded frame count is used, so the final position
        // matches what was decoded.
        if (!ch->decode && ch->ended) frame = ch->decodeFrame;
    }
    if (source) frame = source->TimelineFrame(frame);
    AudioSetError(BASS_OK);
    // For example, frame 44100 with 4-byte frames gives byte 176400.
    return frame * ch->format.FrameBytes();
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    // BASS_POS_FLUSH is the only flag allowed next to BASS_POS_BYTE.
    if ((mode & ~static_cast<DWORD>(BASS_POS_FLUSH)) != BASS_POS_BYTE) return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
    std::shared_ptr<AudioSource> source = SourceOf(*ch);
    QWORD length = source ? source->Length() : static_cast<QWORD>(-1);
    // A position exactly at the end is accepted: the channel then ends at once.
    if (length != static_cast<QWORD>(-1) && pos > length) return AudioFail(BASS_ERROR_POSITION, FALSE);
    // The position is rounded down to a whole frame: byte 4003 with 4-byte frames seeks to frame
    // 1000. The flush flag decides whether the effects are reset.
    if (!SeekChannel(*ch, pos / ch->format.FrameBytes(), (mode & BASS_POS_FLUSH) != 0)) return FALSE;
    AudioSetError(BASS_OK);
    return TRUE;
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return -1.0;
    AudioSetError(BASS_OK);
    // Integer division drops any partial frame first. For example, 176402 bytes with 4-byte frames
    // at 44100 Hz gives 44100 frames, which is 1.0 second.
    return static_cast<double>(pos / ch->format.FrameBytes()) / ch->format.freq;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return static_cast<QWORD>(-1);
    // The negated test rejects both negative values and NaN.
    if (!(pos >= 0.0)) return AudioFail(BASS_ERROR_ILLPARAM, static_cast<QWORD>(-1));
    AudioSetError(BASS_OK);
    // For example, 0.5 s at 44100 Hz rounds to 22050 frames, which is 88200 bytes with 4-byte
    // frames.
    return static_cast<QWORD>(std::llround(pos * ch->format.freq)) * ch->format.FrameBytes();
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    const DWORD fail = static_cast<DWORD>(-1);
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return fail;
    if (!ch->decode) return AudioFail(BASS_ERROR_NOTAVAIL, fail);
    if (!buffer) return AudioFail(BASS_ERROR_ILLPARAM, fail);
    DWORD flags = length & ~kDataLengthMask;
    if (flags & ~static_cast<DWORD>(BASS_DATA_FLOAT)) return AudioFail(BASS_ERROR_ILLPARAM, fail);
    // Output is float when the caller asks for it or when the channel's native format is already
    // float.
    bool wantFloat = (flags & BASS_DATA_FLOAT) || ch->format.isFloat;
    const DWORD chans = ch->format.chans;
    const DWORD frameBytes = ch->format.FrameBytes();
    // Each output sample takes 4 bytes as float or 2 as 16-bit. For example, float stereo uses
    // 8-byte frames.
    const DWORD outFrameBytes = chans * (wantFloat ? 4 : 2);
    // Partial frames are dropped: a length of 1001 with 4-byte output frames asks for 250 frames.
    const size_t frames = (length & kDataLengthMask) / outFrameBytes;

    AudioCallbackGuard guard(*ch);
    std::shared_ptr<AudioSource> source;
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        if (ch->freed) return AudioFail(BASS_ERROR_HANDLE, fail);
        // After the end, every call fails with BASS_ERROR_ENDED until a seek clears sourceEnded.
        if (ch->sourceEnded) return AudioFail(BASS_ERROR_ENDED, fail);
        source = ch->source;
    }
    if (!source) return AudioFail(BASS_ERROR_HANDLE, fail);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    bool ended = false;
    while (done < frames && !ended) {
        // The source is read in blocks of at most kAudioMaxBlockFrames, into a scratch buffer kept
        // on the channel and reused by each call.
        size_t want = std::min<size_t>(frames - done, kAudioMaxBlockFrames);
        ch->scratch.resize(want * frameBytes);
        DWORD got = source->Read(ch->scratch.data(), static_cast<DWORD>(want * frameBytes), &ended);
        // The read is trimmed to whole frames and to no more than was asked for, so n never
        // exceeds want.
        got -= got % frameBytes;
        if (got > want * frameBytes) got = static_cast<DWORD>(want * frameBytes);
        size_t n = got / frameBytes;
        if (n) {
            // The effect chain runs on native-format data, before any conversion.
            AudioRunChain(*ch, ch->scratch.data(), got);
            // Conversion happens only for a 16-bit source when float is asked for. Native float
            // data, or 16-bit data when float is not asked for, is copied byte for byte.
            if (wantFloat && !ch->format.isFloat)
                AudioS16ToFloat(reinterpret_cast<const int16_t*>(ch->scratch.data()),
                                reinterpret_cast<float*>(out + done * outFrameBytes), n * chans);
            else std::copy_n(ch->scratch.data(), got, out + done * outFrameBytes);
        }
        done += n;
        if (n == 0) break;  // a user stream with nothing to give now
    }
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        // The decode position advances by the frames actually delivered.
        ch->decodeFrame += done;
        if (ended) ch->sourceEnded = ch->ended = true;
    }
    // The END sync is called after the channel lock has been released.
    if (ended) AudioCallSyncs(*ch, BASS_SYNC_END, 0);
    // An end with some data returns that data; the next call then fails at the sourceEnded check.
    if (done == 0 && ended) return AudioFail(BASS_ERROR_ENDED, fail);
    AudioSetError(BASS_OK);
    return static_cast<DWORD>(done * outFrameBytes);
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    // NaN is rejected for every attribute, including those passed on to the source.
    if (std::isnan(value)) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    switch (attrib) {
        case BASS_ATTRIB_FREQ: {
            if (value < 0.0f) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
            std::lock_guard<std::mutex> lock(ch->lock);
            // Zero means the native rate. Other values are clamped to 100..1000000, so 50 becomes
            // 100.
            ch->attribFreq = value == 0.0f ? 0.0f : std::min(std::max(value, 100.0f), 1000000.0f);
            break;
        }
        case BASS_ATTRIB_VOL: {
            std::lock_guard<std::mutex> lock(ch->lock);
            // Negative volume becomes 0; there is no upper limit.
            ch->attribVol = std::max(value, 0.0f);
            break;
        }
        case BASS_ATTRIB_BUFFER: {
            std::lock_guard<std::mutex> lock(ch->lock);
            ch->attribBuffer = std::min(std::max(value, 0.0f), 1.0f);
            break;
        }
        // Bitrate can only be read.
        case BASS_ATTRIB_BITRATE: return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
        default: {
            std::shared_ptr<AudioSource> source = SourceOf(*ch);
            // Any other attribute goes to the source; if the source has none or refuses it, the
            // result is BASS_ERROR_ILLTYPE.
            if (!source || !source->SetAttribute(attrib, value)) return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
        }
    }
    AudioSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    if (!value) return AudioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    switch (attrib) {
        case BASS_ATTRIB_FREQ: {
            std::lock_guard<std::mutex> lock(ch->lock);
            *value = ch->attribFreq > 0.0f ? ch->attribFreq : static_cast<float>(ch->format.freq);
            break;
        }
        case BASS_ATTRIB_VOL: {
            std::lock_guard<std::mutex> lock(ch->lock);
            *value = ch->attribVol;
            break;
        }
        case BASS_ATTRIB_BUFFER: {
            std::lock_guard<std::mutex> lock(ch->lock);
            *value = ch->attribBuffer;
            break;
        }
        case BASS_ATTRIB_BITRATE: {
            std::shared_ptr<AudioSource> source = SourceOf(*ch);
            *value = source ? source->Bitrate() : 0.0f;
            break;
        }
        default: {
            std::shared_ptr<AudioSource> source = SourceOf(*ch);
            if (!source || !source->GetAttribute(attrib, value)) return AudioFail(BASS_ERROR_ILLTYPE, FALSE);
        }
    }
    AudioSetError(BASS_OK);
    return TRUE;
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return nullptr;
    std::shared_ptr<AudioSource> source = SourceOf(*ch);
    DWORD length = 0;
    // The source returns a block that it owns; the length is not used here.
    const char* block = source ? source->Tags(tags, &length) : nullptr;
    if (!block) return AudioFail(BASS_ERROR_NOTAVAIL, static_cast<const char*>(nullptr));
    AudioSetError(BASS_OK);
    return block;
}

DWORD AudioChannelGetTagsLength(DWORD handle, DWORD tags) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return 0;
    std::shared_ptr<AudioSource> source = SourceOf(*ch);
    DWORD length = 0;
    // The source is asked for the tags again only to learn their length; 0 is returned on failure.
    if (!source || !source->Tags(tags, &length)) return AudioFail(BASS_ERROR_NOTAVAIL, 0u);
    AudioSetError(BASS_OK);
    return length;
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return 0;
    if (!proc) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    // Only END and META syncs are accepted.
    if (type != BASS_SYNC_END && type != BASS_SYNC_META) return AudioFail(BASS_ERROR_ILLTYPE, 0u);
    AudioSync sync;
    sync.handle = AudioNewHandle();
    sync.type = type;
    sync.proc = proc;
    sync.user = user;
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        // A sync handle is allocated before this check; if the channel was freed, that handle is
        // never stored.
        if (ch->freed) return AudioFail(BASS_ERROR_HANDLE, 0u);
        ch->syncs.push_back(sync);
    }
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        // The registry maps each sync handle to the handle of the channel that owns it.
        g_AudioRegistry.owners[sync.handle] = handle;
    }
    AudioSetError(BASS_OK);
    return sync.handle;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    std::shared_ptr<AudioChannel> ch = AudioFindChannel(handle);
    if (!ch) return FALSE;
    {
        std::lock_guard<std::mutex> lock(ch->lock);
        auto it =
            std::find_if(ch->syncs.begin(), ch->syncs.end(), [&](const AudioSync& s) { return s.handle == sync; });
        // The sync has to belong to this channel; a sync of another channel fails with
        // BASS_ERROR_HANDLE.
        if (it == ch->syncs.end()) return AudioFail(BASS_ERROR_HANDLE, FALSE);
        ch->syncs.erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(g_AudioRegistry.lock);
        g_AudioRegistry.owners.erase(sync);
    }
    AudioSetError(BASS_OK);
    return TRUE;
}
