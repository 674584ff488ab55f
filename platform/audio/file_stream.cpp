// File streams: BASS_StreamCreateFile decodes through FFmpeg into 16-bit
// (or, with BASS_SAMPLE_FLOAT, 32-bit float) interleaved samples at the
// file's own rate and channel count.
//
// Positions count decoded frames from the first audible one. A seek goes to
// a packet at or before the target and drops the decoded frames before it,
// so it lands on the exact frame wherever the container's timestamps are
// exact (WAV, AIFF, FLAC, Ogg); the length comes from the container and is
// corrected to the frames really decoded once the end has been reached.
//
// DSD (DSF, DSDIFF, DSD in WavPack) is decoded by FFmpeg to float PCM at an
// eighth of the DSD rate and then brought down to BASS_CONFIG_DSD_FREQ by
// the DSD decimator, whose low-pass keeps the modulator's ultrasonic noise
// out of the audible band.
#include "platform/audio/channel.h"
#include "platform/audio/dsd_decimator.h"
#include "platform/audio/decode_loop.h"
#include "platform/audio/ffmpeg_io.h"
#include "platform/audio/frame_converter.h"
#include "platform/audio/internal.h"
#include "platform/audio/plugins/format_registry.h"
#include "platform/audio/tag_blocks.h"
#include "platform/audio/wavpack_length.h"
#include "platform/system/system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr uint64_t kOriginFrames = 8192;  // past any cut at the start of a file

// DSD as FFmpeg decodes it: the DSD codecs of DSF and DSDIFF, and WavPack
// blocks that carry DSD (the only WavPack streams without a sample size).
bool IsDsdStream(const AVCodecParameters* par) {
    switch (par->codec_id) {
        case AV_CODEC_ID_DSD_LSBF:
        case AV_CODEC_ID_DSD_MSBF:
        case AV_CODEC_ID_DSD_LSBF_PLANAR:
        case AV_CODEC_ID_DSD_MSBF_PLANAR: return true;
        case AV_CODEC_ID_WAVPACK: return par->bits_per_coded_sample == 0;
        default: return false;
    }
}

class FileSource : public AudioSource {
  public:
    ~FileSource() override;
    // Opens and checks the input; null with *error set.
    static std::unique_ptr<FileSource> Open(std::unique_ptr<AudioByteInput> input, bool asFloat, int* error);
    void LoadTags(const wchar_t* path, uint64_t offset, uint64_t length, const void* memory);

    const AudioFormat& Format() const { return format_; }
    const AudioStreamInfo& Info() const { return info_; }

    DWORD Read(void* buffer, DWORD bytes, bool* ended) override;
    bool Seek(QWORD bytePos) override;
    QWORD Length() override { return length_; }
    float Bitrate() override { return bitrate_; }
    const char* Tags(DWORD kind, DWORD* length) override;

  private:
    FileSource() = default;
    bool DecodeMore();
    bool TakeFrame();
    void AddFrames(size_t old, int64_t made);
    bool ConvertDsd();
    void FlushDsd();
    void AppendFloats(const std::vector<float>& samples);
    int64_t WavPackEnd() const;
    bool SeekAttempt(uint64_t target, uint64_t from);
    int64_t FrameToTs(uint64_t frame) const;

    std::unique_ptr<AudioByteInput> input_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    AVRational tb_{1, 1};
    AudioFrameConverter converter_;
    // DSD only: the decoder's float PCM, its decimator and the decimated frames.
    std::unique_ptr<DsdDecimator> dsd_;
    AudioFormat dsdInput_;
    std::vector<uint8_t> dsdDecoded_;
    std::vector<float> dsdOutput_;

    AudioFormat format_;
    AudioStreamInfo info_;
    std::atomic<QWORD> length_{static_cast<QWORD>(-1)};
    std::atomic<float> bitrate_{0.0f};

    std::vector<uint8_t> pending_;  // converted bytes not yet read
    size_t pendingPos_ = 0;
    int64_t nextFrame_ = 0;               // stream frame of the next converted frame (below 0:
                                          // samples the decoder keeps that precede the first one)
    int64_t skipTo_ = 0;                  // frames before this are dropped
    bool positionKnown_ = true;           // false after a seek until the first frame fixes it
    bool positionLost_ = false;           // a frame after a seek came without a timestamp
    int64_t lastFrameStart_ = 0;          // stream frame of the last decoded frame's start
    bool countFromStart_ = true;          // no seek since the start: the end gives the true length
    int64_t originPts_ = AV_NOPTS_VALUE;  // timestamp of stream frame 0
    bool originFinal_ = false;            // ...taken from a frame past the start
    AudioDecodeLoop decode_;
    // Ogg gives the packets of its last page wrong timestamps when decoding
    // starts there; a seek is trusted only once a later page has been seen.
    bool isOgg_ = false;
    bool trackPages_ = false;
    int64_t landingPage_ = -1;
    bool sawLaterPage_ = false;
    bool eof_ = false;

    std::mutex tagsLock_;
    std::unique_ptr<AudioTagBlocks> tags_;
};

FileSource::~FileSource() {
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
    if (fmt_) avformat_close_input(&fmt_);
}

std::unique_ptr<FileSource> FileSource::Open(std::unique_ptr<AudioByteInput> input, bool asFloat, int* error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    std::unique_ptr<FileSource> s(new FileSource());
    s->input_ = std::move(input);
    *error = BASS_ERROR_FILEFORM;
    if (s->input_->Size() == 0) return nullptr;
    AVIOContext* avio = s->input_->Avio();
    s->fmt_ = avformat_alloc_context();
    s->pkt_ = av_packet_alloc();
    s->frame_ = av_frame_alloc();
    if (!avio || !s->fmt_ || !s->pkt_ || !s->frame_) {
        *error = BASS_ERROR_MEM;
        return nullptr;
    }
    s->fmt_->pb = avio;
    s->fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Probed by content alone: a file's name must not make it a format.
    if (avformat_open_input(&s->fmt_, "", nullptr, nullptr) < 0) {
        s->fmt_ = nullptr;  // freed by the failed open
        return nullptr;
    }
    if (avformat_find_stream_info(s->fmt_, nullptr) < 0) return nullptr;
    s->stream_ = av_find_best_stream(s->fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->stream_ < 0) return nullptr;
    AVStream* st = s->fmt_->streams[s->stream_];
    for (unsigned i = 0; i < s->fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != s->stream_) s->fmt_->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* par = st->codecpar;
    const char* container = s->fmt_->iformat->name;
    const char* codecName = avcodec_get_name(par->codec_id);
    if (!AudioFormatAllowed(container, codecName)) return nullptr;

    *error = BASS_ERROR_CODEC;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    s->dec_ = avcodec_alloc_context3(codec);
    if (!s->dec_ || avcodec_parameters_to_context(s->dec_, par) < 0) return nullptr;
    s->dec_->pkt_timebase = st->time_base;
    if (avcodec_open2(s->dec_, codec, nullptr) < 0) return nullptr;
    if (s->dec_->sample_rate <= 0 || s->dec_->ch_layout.nb_channels <= 0) return nullptr;
    s->tb_ = st->time_base;
    s->isOgg_ = std::strcmp(container, "ogg") == 0;
    s->format_.freq = static_cast<DWORD>(s->dec_->sample_rate);
    s->format_.chans = static_cast<DWORD>(std::min(s->dec_->ch_layout.nb_channels, 8));
    s->format_.isFloat = asFloat;
    if (IsDsdStream(par)) {
        DWORD rate = DsdOutputRate(s->format_.freq, g_AudioConfig.dsdFreq);
        if (rate == 0) return nullptr;
        s->dsdInput_ = s->format_;
        s->dsdInput_.isFloat = true;
        s->dsd_ = std::make_unique<DsdDecimator>();
        s->dsd_->Reset(s->format_.chans, s->format_.freq / rate);
        s->format_.freq = rate;
    }
    const AVRational outputRate{1, static_cast<int>(s->format_.freq)};

    // A file whose first frame does not decode is refused now, not at play.
    if (!s->DecodeMore()) return nullptr;
    while (!s->originFinal_ && s->nextFrame_ < static_cast<int64_t>(2 * kOriginFrames) && s->DecodeMore()) {
    }

    s->info_.ctype = BASS_CTYPE_STREAM_FILE;
    s->info_.origres =
        static_cast<DWORD>(par->bits_per_raw_sample ? par->bits_per_raw_sample : par->bits_per_coded_sample);
    s->info_.plugin = AudioFormatPlugin(container, codecName);

    int64_t frames = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        frames = av_rescale_q(st->duration, st->time_base, outputRate);
    else if (s->fmt_->duration != AV_NOPTS_VALUE && s->fmt_->duration > 0)
        frames = av_rescale_q(s->fmt_->duration, AVRational{1, AV_TIME_BASE}, outputRate);
    // Samples the decoder drops at the start are inside these lengths: MP3's
    // encoder delay (the demuxer's start time) and Ogg's pre-skip (Opus).
    if (frames > 0 && std::strcmp(container, "mp3") == 0 && st->start_time != AV_NOPTS_VALUE && st->start_time > 0)
        frames -= av_rescale_q(st->start_time, st->time_base, outputRate);
    if (frames > 0 && std::strcmp(container, "ogg") == 0 && par->initial_padding > 0) frames -= par->initial_padding;
    if (frames < 0 && std::strcmp(container, "wv") == 0) {
        int64_t end = s->WavPackEnd();
        if (end > 0) frames = av_rescale_q(end, st->time_base, outputRate);
    }
    if (frames >= 0) s->length_ = static_cast<QWORD>(frames) * s->format_.FrameBytes();
    if (s->eof_)
        s->length_ = static_cast<QWORD>(std::max<int64_t>(s->nextFrame_, 0)) *
                     s->format_.FrameBytes();  // all of it fit in the first look
    // The stream's own rate first: the file's average counts its tags too.
    int64_t bitRate = par->bit_rate > 0 ? par->bit_rate : s->fmt_->bit_rate;
    s->bitrate_ = bitRate > 0 ? static_cast<float>(bitRate / 1000.0) : 0.0f;
    *error = BASS_OK;
    return s;
}

void FileSource::LoadTags(const wchar_t* path, uint64_t offset, uint64_t length, const void* memory) {
    auto tags = std::make_unique<AudioTagBlocks>();
    if (memory) *tags = ReadAudioTagBlocksFromMemory(memory, static_cast<size_t>(length), fmt_);
    else if (offset || length) *tags = ReadAudioTagBlocksInFile(path, offset, length, fmt_);
    else *tags = ReadAudioTagBlocks(path, fmt_);
    std::lock_guard<std::mutex> lock(tagsLock_);
    tags_ = std::move(tags);
}

const char* FileSource::Tags(DWORD kind, DWORD* length) {
    std::lock_guard<std::mutex> lock(tagsLock_);
    if (!tags_) return nullptr;
    const char* data = AudioTagBlockData(*tags_, kind);
    if (data && length) *length = static_cast<DWORD>(AudioTagBlockLength(*tags_, kind));
    return data;
}

// Converts the decoded frame in frame_ and adds it to pending_, dropping
// what lies before skipTo_.
bool FileSource::TakeFrame() {
    if (!positionKnown_) {
        // The first frame after a seek: its timestamp tells where it starts.
        if (frame_->pts != AV_NOPTS_VALUE && originPts_ != AV_NOPTS_VALUE) {
            int64_t pos = av_rescale_q(frame_->pts - originPts_, tb_, AVRational{1, static_cast<int>(format_.freq)});
            nextFrame_ = pos;
        } else if (nextFrame_ != 0) {
            positionLost_ = true;
        }
        positionKnown_ = true;
    }
    if (originPts_ == AV_NOPTS_VALUE) originPts_ = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : 0;
    // The first frames may have been cut (encoder delay, pre-skip) with or
    // without their timestamps moved; a frame well past them tells how
    // timestamps map to frames counted from the start.
    if (!originFinal_ && countFromStart_ && nextFrame_ >= static_cast<int64_t>(kOriginFrames) &&
        frame_->pts != AV_NOPTS_VALUE) {
        originPts_ = frame_->pts -
                     av_rescale_q(static_cast<int64_t>(nextFrame_), AVRational{1, static_cast<int>(format_.freq)}, tb_);
        originFinal_ = true;
    }
    const size_t old = pending_.size();
    if (dsd_) return ConvertDsd();
    int made = converter_.Append(frame_, format_, &pending_);
    if (made < 0) return false;
    AddFrames(old, made);
    return true;
}

// Counts made frames appended to pending_ at old, dropping what lies before
// skipTo_.
void FileSource::AddFrames(size_t old, int64_t made) {
    const DWORD frameBytes = format_.FrameBytes();
    int64_t first = nextFrame_;
    lastFrameStart_ = first;
    nextFrame_ += made;
    if (skipTo_ > first) {
        size_t drop = static_cast<size_t>(std::min<int64_t>(skipTo_ - first, made));
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(old),
                       pending_.begin() + static_cast<std::ptrdiff_t>(old + drop * frameBytes));
    }
}

// Reads the file's tail, more of it when its last block is longer.
int64_t FileSource::WavPackEnd() const {
    const uint64_t size = input_->Size();
    for (uint64_t window : {uint64_t(256) << 10, uint64_t(8) << 20}) {
        uint64_t n = std::min(window, size);
        std::vector<uint8_t> tail(static_cast<size_t>(n));
        if (!input_->ReadAt(size - n, tail.data(), tail.size())) return -1;
        int64_t end = WavPackEndFromTail(tail.data(), tail.size());
        if (end > 0 || n == size) return end;
    }
    return -1;
}

bool FileSource::ConvertDsd() {
    dsdDecoded_.clear();
    int decoded = converter_.Append(frame_, dsdInput_, &dsdDecoded_);
    if (decoded < 0) return false;
    dsdOutput_.clear();
    dsd_->Process(reinterpret_cast<const float*>(dsdDecoded_.data()), static_cast<size_t>(decoded), dsdOutput_);
    const size_t old = pending_.size();
    AppendFloats(dsdOutput_);
    AddFrames(old, static_cast<int64_t>(dsdOutput_.size() / format_.chans));
    return true;
}

// The decimator's last frames, once the decoder has given everything.
void FileSource::FlushDsd() {
    dsdOutput_.clear();
    dsd_->Flush(dsdOutput_);
    const size_t old = pending_.size();
    AppendFloats(dsdOutput_);
    AddFrames(old, static_cast<int64_t>(dsdOutput_.size() / format_.chans));
}

void FileSource::AppendFloats(const std::vector<float>& samples) {
    if (format_.isFloat) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(samples.data());
        pending_.insert(pending_.end(), bytes, bytes + samples.size() * sizeof(float));
        return;
    }
    for (float v : samples) {
        long q = std::lrint(std::min(1.0f, std::max(-1.0f, v)) * 32767.0f);
        int16_t sample = static_cast<int16_t>(q);
        pending_.push_back(static_cast<uint8_t>(sample & 0xFF));
        pending_.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
}

// Decodes until at least one more frame has been converted; false at the end.
bool FileSource::DecodeMore() {
    if (eof_) return false;
    auto trackPage = [this](const AVPacket& packet) {
        if (!trackPages_ || packet.pos < 0) return;
        if (landingPage_ < 0) landingPage_ = packet.pos;
        else if (packet.pos != landingPage_) sawLaterPage_ = true;
    };
    if (decode_.Next(fmt_, dec_, stream_, pkt_, frame_, nullptr, trackPage)) {
        bool ok = TakeFrame();
        av_frame_unref(frame_);
        if (ok) return true;
    }
    if (dsd_) FlushDsd();
    eof_ = true;
    if (countFromStart_) length_ = static_cast<QWORD>(std::max<int64_t>(nextFrame_, 0)) * format_.FrameBytes();
    return false;
}

DWORD FileSource::Read(void* buffer, DWORD bytes, bool* ended) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    DWORD done = 0;
    while (done < bytes) {
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
            if (!DecodeMore()) break;
            continue;
        }
        size_t n = std::min<size_t>(bytes - done, pending_.size() - pendingPos_);
        std::memcpy(out + done, pending_.data() + pendingPos_, n);
        pendingPos_ += n;
        done += static_cast<DWORD>(n);
    }
    if (eof_ && pendingPos_ >= pending_.size()) *ended = true;
    return done;
}

int64_t FileSource::FrameToTs(uint64_t frame) const {
    int64_t ts = av_rescale_q(static_cast<int64_t>(frame), AVRational{1, static_cast<int>(format_.freq)}, tb_);
    return ts + (originPts_ != AV_NOPTS_VALUE ? originPts_ : 0);
}

// Seeks the demuxer to from (a frame at or before target) and decodes up
// to target. False when the first frame found lies after the target.
bool FileSource::SeekAttempt(uint64_t target, uint64_t from) {
    int r;
    if (from == 0)
        r = av_seek_frame(fmt_, stream_,
                          fmt_->streams[stream_]->start_time != AV_NOPTS_VALUE ? fmt_->streams[stream_]->start_time : 0,
                          AVSEEK_FLAG_BACKWARD);
    else r = av_seek_frame(fmt_, stream_, FrameToTs(from), AVSEEK_FLAG_BACKWARD);
    if (r < 0 && from == 0) r = av_seek_frame(fmt_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    if (r < 0) return false;
    avcodec_flush_buffers(dec_);
    if (dsd_) dsd_->Reset(format_.chans, dsd_->Factor());
    pending_.clear();
    pendingPos_ = 0;
    decode_.Restart();
    eof_ = false;
    skipTo_ = static_cast<int64_t>(target);
    nextFrame_ = static_cast<int64_t>(from);  // when no timestamp says otherwise
    positionKnown_ = false;
    positionLost_ = false;
    countFromStart_ = from == 0;
    trackPages_ = isOgg_ && from != 0;
    landingPage_ = -1;
    sawLaterPage_ = false;
    bool landed = true;
    if (DecodeMore()) {
        // The first frame must not start after the target, or frames are missing.
        landed = !positionLost_ && lastFrameStart_ <= static_cast<int64_t>(target);
        if (landed && trackPages_) {
            while (!sawLaterPage_ && DecodeMore()) {
            }
            landed = sawLaterPage_;
        }
    } else if (trackPages_) {
        landed = false;
    }
    trackPages_ = false;
    return landed;
}

bool FileSource::Seek(QWORD bytePos) {
    uint64_t target = bytePos / format_.FrameBytes();
    // Step back further each time a seek lands after the target; the last
    // try decodes from the very start.
    const double prerolls[] = {0.1, 1.0, 10.0};
    for (double preroll : prerolls) {
        uint64_t back = static_cast<uint64_t>(preroll * format_.freq);
        if (target <= back || !originFinal_) break;
        if (SeekAttempt(target, target - back)) return true;
    }
    if (SeekAttempt(target, 0)) return true;
    return AudioFail(BASS_ERROR_POSITION, false);
}

// A native FLAC file (after an ID3v2 tag, if any) whose stream info block
// states fewer bytes than its 34 bytes of fields: libFLAC reads the fields
// whole and the next block after them, and such files play elsewhere;
// FFmpeg refuses any other length, so it is shown 34.
void MendShortFlacStreamInfo(AudioByteInput& input) {
    uint64_t at = 0;
    uint8_t id3[10];
    if (input.ReadAt(0, id3, sizeof id3) && std::memcmp(id3, "ID3", 3) == 0) {
        at = 10 + ((uint64_t(id3[6] & 0x7F) << 21) | (uint64_t(id3[7] & 0x7F) << 14) | (uint64_t(id3[8] & 0x7F) << 7) |
                   uint64_t(id3[9] & 0x7F));
        if (id3[5] & 0x10) at += 10;  // a footer
    }
    uint8_t head[8];
    if (!input.ReadAt(at, head, sizeof head) || std::memcmp(head, "fLaC", 4) != 0 || (head[4] & 0x7F) != 0) return;
    const uint32_t stated = (uint32_t(head[5]) << 16) | (uint32_t(head[6]) << 8) | head[7];
    const uint32_t fieldBytes = 34;
    if (stated >= fieldBytes) return;
    const uint8_t whole[3] = {0, 0, fieldBytes};
    input.Overlay(at + 5, whole, sizeof whole);
}

}  // namespace

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    if (!file) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    if (flags & BASS_SAMPLE_8BITS) return AudioFail(BASS_ERROR_FORMAT, 0u);
    int error = BASS_OK;
    std::unique_ptr<AudioByteInput> input;
    std::wstring path;
    if (mem) {
        if (length == 0) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
        input = AudioByteInput::OpenMemory(static_cast<const uint8_t*>(file) + offset, length);
    } else {
        path = AudioWideArgument(file, flags);
        input = AudioByteInput::OpenFile(path.c_str(), offset, length, &error);
        if (!input) return AudioFail(error, 0u);
    }
    MendShortFlacStreamInfo(*input);
    std::unique_ptr<FileSource> source = FileSource::Open(std::move(input), (flags & BASS_SAMPLE_FLOAT) != 0, &error);
    if (!source) return AudioFail(error, 0u);
    if (mem) source->LoadTags(nullptr, 0, length, static_cast<const uint8_t*>(file) + offset);
    else source->LoadTags(path.c_str(), offset, length, nullptr);
    AudioFormat format = source->Format();
    AudioStreamInfo info = source->Info();
    if (!mem) info.filename = WideToUtf8(path);
    return AudioCreateStream(std::move(source), format, flags & BASS_STREAM_DECODE, info);
}
