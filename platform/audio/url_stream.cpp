// Internet streams: BASS_StreamCreateURL and BASS_AAC_StreamCreateURL open
// an http:// or https:// URL as a decoding stream, a Shoutcast or Icecast
// station with its ICY metadata, a file on a web server, or an HLS
// playlist with its segments; and an ftp:// URL, a file on an FTP server
// (without tag blocks).
//
// The caller's thread connects, reads the response head and the first
// audio frame, so a URL that cannot play fails at once with its reason. A
// thread of the stream then downloads and decodes into a buffer of
// BASS_CONFIG_NET_BUFFER milliseconds; reading waits (gives nothing, the
// stream stalls) until BASS_CONFIG_NET_PREBUF percent of it is filled, at
// the start and whenever the network falls behind, and the stream ends only
// when the server has closed and everything decoded has been read.
//
// Tag blocks: the response head as BASS_TAG_HTTP (or BASS_TAG_ICY for an
// "ICY 200 OK" answer), one string per header line after the status line;
// the last ICY metadata string as BASS_TAG_META, with BASS_SYNC_META fired
// each time it changes.
#include "platform/audio/audio_test.h"
#include "platform/audio/channel.h"
#include "platform/audio/decode_loop.h"
#include "platform/audio/frame_converter.h"
#include "platform/audio/plugins/format_registry.h"
#include "platform/net/ftp_connection.h"
#include "platform/net/http_connection.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kAvioBufferSize = 16 * 1024;
constexpr int64_t kProbeBytes = 64 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 500000;
constexpr size_t kMaxMetaStrings = 4096;  // older strings go; a caller uses a block at once
constexpr DWORD kMaxChannels = 8;
constexpr DWORD kOpenDeadlineMs = 30000;  // as a web request's whole time

DWORD s_OpenDeadlineMs = kOpenDeadlineMs;  // a test's shorter one

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool IsHlsContentType(const std::string& type) {
    const char* const types[] = {"application/vnd.apple.mpegurl", "application/x-mpegurl", "audio/mpegurl",
                                 "audio/x-mpegurl"};
    for (const char* t : types)
        if (StartsWithNoCase(type, t)) return true;
    return false;
}

// The library's error code for a failed connection.
int BassError(NetError error) {
    switch (error) {
        case NetError::None: return BASS_OK;
        case NetError::BadRequest: return BASS_ERROR_FILEFORM;
        case NetError::NoNetwork: return BASS_ERROR_NONET;
        case NetError::Timeout: return BASS_ERROR_TIMEOUT;
        case NetError::Tls: return BASS_ERROR_SSL;
        case NetError::Failed: break;
    }
    return BASS_ERROR_FILEOPEN;
}

// Opens a connection, its failure given as the library's code.
std::unique_ptr<HttpConnection> OpenConnection(const std::string& url, const HttpOptions& options, int* error) {
    NetError netError = NetError::None;
    std::unique_ptr<HttpConnection> http = HttpConnection::Open(url, options, &netError);
    *error = BassError(netError);
    return http;
}

// A header block: each line zero-terminated, an empty string at the end.
std::vector<char> HeaderBlock(const std::vector<std::string>& lines) {
    std::vector<char> block;
    for (const std::string& line : lines) {
        block.insert(block.end(), line.begin(), line.end());
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

// An HTTP connection as an FFmpeg input. The class pointer comes first:
// FFmpeg looks for options through an input's opaque pointer.
struct WrappedConnection {
    const AVClass* avClass;
    std::unique_ptr<HttpConnection> http;
};
const AVClass kWrappedClass = [] {
    AVClass c{};
    c.class_name = "http input";
    c.item_name = av_default_item_name;
    c.version = LIBAVUTIL_VERSION_INT;
    return c;
}();

int ReadWrapped(void* opaque, uint8_t* buf, int size) {
    int r = static_cast<WrappedConnection*>(opaque)->http->Read(buf, size);
    if (r == 0) return AVERROR_EOF;
    return r < 0 ? AVERROR(EIO) : r;
}

AVIOContext* WrapConnection(std::unique_ptr<HttpConnection> http) {
    auto* wrapped = new WrappedConnection{&kWrappedClass, std::move(http)};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferSize));
    AVIOContext* pb =
        buffer ? avio_alloc_context(buffer, kAvioBufferSize, 0, wrapped, ReadWrapped, nullptr, nullptr) : nullptr;
    if (!pb) {
        av_free(buffer);
        delete wrapped;
        return nullptr;
    }
    pb->seekable = 0;
    return pb;
}

void FreeWrapped(AVIOContext* pb) {
    if (!pb) return;
    auto* wrapped = static_cast<WrappedConnection*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    delete wrapped;
}

class UrlSource : public AudioSource {
  public:
    static std::unique_ptr<UrlSource> Open(const std::string& url, DWORD offset, DWORD flags, bool aacOnly,
                                           DOWNLOADPROC* proc, void* user, int* error);
    ~UrlSource() override;

    void SetHandle(DWORD handle) override;
    DWORD Read(void* buffer, DWORD bytes, bool* ended) override;
    float Bitrate() override { return bitrate_; }
    const char* Tags(DWORD kind, DWORD* length) override;

    const AudioFormat& Format() const { return format_; }
    const AudioStreamInfo& Info() const { return info_; }

  private:
    UrlSource() = default;
    bool OpenHttp(const std::string& url, DWORD flags, int* error);
    bool OpenFtp(const std::string& url, int* error);
    bool OpenDemuxer(const std::string& url, bool hls, int* error);
    bool OpenDecoder(bool aacOnly, bool asFloat, int* error);
    bool DecodeNext(std::vector<uint8_t>* out);
    bool Convert(const AVFrame* frame, std::vector<uint8_t>* out);
    void Push(const uint8_t* data, size_t size);
    void Worker();
    void OnMetadata(const std::string& meta);
    static int ReadPacket(void* opaque, uint8_t* buf, int size);
    static int IoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
    static int IoClose(AVFormatContext* s, AVIOContext* pb);

    // Whether the caller's wait ends: abort_ set, or the open's deadline
    // passed.
    bool Interrupted() const;
    static int InterruptCallback(void* opaque);
    bool OpenTimedOut() const;

    std::atomic<bool> abort_{false};
    // The open's deadline (GetTickCount64), shared by every connection of
    // the stream and lifted once it plays.
    std::atomic<ULONGLONG> openDeadline_{0};
    HttpOptions httpOptions_;
    DOWNLOADPROC* downloadProc_ = nullptr;
    void* downloadUser_ = nullptr;

    std::unique_ptr<HttpConnection> http_;
    std::unique_ptr<FtpConnection> ftp_;  // in place of http_ for ftp://
    AVIOContext* avio_ = nullptr;         // ours over http_ or ftp_; null for HLS
    AVIOContext* playlistIo_ = nullptr;   // HLS: the playlist's connection
    int nestedError_ = BASS_OK;           // HLS: why a playlist or segment did not open
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    AudioFrameConverter converter_;
    AudioDecodeLoop decode_;

    AudioFormat format_;
    AudioStreamInfo info_;
    std::atomic<float> bitrate_{0.0f};
    std::atomic<DWORD> handle_{0};

    // Decoded bytes between the worker and Read.
    std::thread worker_;
    std::mutex lock_;
    std::condition_variable space_;
    std::vector<uint8_t> ring_;
    size_t ringHead_ = 0, ringSize_ = 0;
    size_t prebufBytes_ = 0;
    bool buffering_ = true;
    bool workerDone_ = false;

    // Tag blocks: the head fixed at the start, metadata appended as it comes.
    std::vector<char> headBlock_;
    DWORD headKind_ = BASS_TAG_HTTP;
    std::mutex metaLock_;
    std::deque<std::string> metas_;
};

UrlSource::~UrlSource() {
    {
        // Set under the buffer's lock: set between the worker's look at it
        // and its wait, the wake-up would be lost and the join never return.
        std::lock_guard<std::mutex> lock(lock_);
        abort_ = true;
    }
    space_.notify_all();
    if (worker_.joinable()) worker_.join();
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
    if (fmt_) avformat_close_input(&fmt_);
    FreeWrapped(playlistIo_);
    if (avio_) {
        av_freep(&avio_->buffer);
        avio_context_free(&avio_);
    }
}

bool UrlSource::OpenTimedOut() const {
    const ULONGLONG deadline = openDeadline_;
    return deadline && GetTickCount64() >= deadline;
}

bool UrlSource::Interrupted() const { return abort_ || OpenTimedOut(); }

int UrlSource::InterruptCallback(void* opaque) { return static_cast<UrlSource*>(opaque)->Interrupted() ? 1 : 0; }

int UrlSource::ReadPacket(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<UrlSource*>(opaque);
    int r = self->http_ ? self->http_->Read(buf, size) : self->ftp_->Read(buf, size);
    if (r > 0 && self->downloadProc_) self->downloadProc_(buf, static_cast<DWORD>(r), self->downloadUser_);
    if (r == 0) return AVERROR_EOF;
    return r;
}

// Every file an HLS playlist names is opened here, through the same HTTP
// connection code as the stream itself: only from the web, so a playlist
// from a server can never make the program read local files.
int UrlSource::IoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    auto* self = static_cast<UrlSource*>(s->opaque);
    std::string u = url ? url : "";
    bool web = StartsWithNoCase(u, "http://") || StartsWithNoCase(u, "https://");
    if (!web || HasControlCharacters(u) || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
    HttpOptions httpOptions = self->httpOptions_;
    // A segment given as a byte range of a file starts at its offset.
    AVDictionaryEntry* offset = options ? av_dict_get(*options, "offset", nullptr, 0) : nullptr;
    if (offset && offset->value) httpOptions.offset = std::strtoull(offset->value, nullptr, 10);
    int error = BASS_OK;
    std::unique_ptr<HttpConnection> http = OpenConnection(u, httpOptions, &error);
    if (!http) {
        self->nestedError_ = error;
        return AVERROR(EIO);
    }
    *pb = WrapConnection(std::move(http));
    return *pb ? 0 : AVERROR(ENOMEM);
}

int UrlSource::IoClose(AVFormatContext*, AVIOContext* pb) {
    FreeWrapped(pb);
    return 0;
}

void UrlSource::OnMetadata(const std::string& meta) {
    {
        std::lock_guard<std::mutex> lock(metaLock_);
        if (!metas_.empty() && metas_.back() == meta) return;
        metas_.push_back(meta);
        while (metas_.size() > kMaxMetaStrings) metas_.pop_front();
    }
    if (handle_) AudioChannelFireSync(handle_, BASS_SYNC_META, 0);
}

const char* UrlSource::Tags(DWORD kind, DWORD* length) {
    if (kind == headKind_ && !headBlock_.empty()) {
        if (length) *length = static_cast<DWORD>(headBlock_.size());
        return headBlock_.data();
    }
    if (kind == BASS_TAG_META) {
        std::lock_guard<std::mutex> lock(metaLock_);
        if (metas_.empty()) return nullptr;
        if (length) *length = static_cast<DWORD>(metas_.back().size() + 1);
        return metas_.back().c_str();
    }
    return nullptr;
}

bool UrlSource::OpenHttp(const std::string& url, DWORD flags, int* error) {
    http_ = OpenConnection(url, httpOptions_, error);
    if (!http_) return false;
    http_->onMetadata = [this](const std::string& meta) { OnMetadata(meta); };
    headBlock_ = HeaderBlock(http_->HeaderLines());
    headKind_ = http_->IsIcy() ? BASS_TAG_ICY : BASS_TAG_HTTP;

    // An HLS playlist, told by its type or its first line, is read by the
    // playlist demuxer, which fetches the segments itself.
    uint8_t head[7];
    int got = 0;
    while (got < 7) {
        int r = http_->Read(head + got, 7 - got);
        if (r <= 0) break;
        got += r;
    }
    http_->Unread(head, got);
    bool hls = IsHlsContentType(http_->Header("Content-Type")) || (got == 7 && std::memcmp(head, "#EXTM3U", 7) == 0);
    if (hls) {
        if (!AudioFormatAllowed("hls", nullptr)) {
            *error = BASS_ERROR_FILEFORM;
            return false;
        }
        return OpenDemuxer(http_->FinalUrl(), true, error);
    }
    return OpenDemuxer(url, false, error);
}

bool UrlSource::OpenFtp(const std::string& url, int* error) {
    NetError netError = NetError::None;
    ftp_ = FtpConnection::Open(url, httpOptions_, &netError);
    *error = BassError(netError);
    if (!ftp_) return false;
    return OpenDemuxer(url, false, error);
}

bool UrlSource::OpenDemuxer(const std::string& url, bool hls, int* error) {
    *error = BASS_ERROR_MEM;
    fmt_ = avformat_alloc_context();
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!fmt_ || !pkt_ || !frame_) return false;
    fmt_->interrupt_callback = {&UrlSource::InterruptCallback, this};
    fmt_->probesize = kProbeBytes;
    fmt_->max_analyze_duration = kAnalyzeMicroseconds;
    AVDictionary* opts = nullptr;
    int r;
    if (hls) {
        // The playlist comes through the connection already open; the
        // segments through IoOpen.
        playlistIo_ = WrapConnection(std::move(http_));
        if (!playlistIo_) return false;
        fmt_->pb = playlistIo_;
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        fmt_->opaque = this;
        fmt_->io_open = IoOpen;
        fmt_->io_close2 = IoClose;
        av_dict_set(&opts, "http_persistent", "0", 0);
        r = avformat_open_input(&fmt_, url.c_str(), av_find_input_format("hls"), &opts);
    } else {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferSize));
        if (!buffer) return false;
        avio_ = avio_alloc_context(buffer, kAvioBufferSize, 0, this, &UrlSource::ReadPacket, nullptr, nullptr);
        if (!avio_) {
            av_free(buffer);
            return false;
        }
        fmt_->pb = avio_;
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The content decides the format, not the URL's look.
        r = avformat_open_input(&fmt_, "", nullptr, &opts);
    }
    av_dict_free(&opts);
    if (r < 0) {
        fmt_ = nullptr;  // freed by the failed open
        *error = nestedError_ != BASS_OK ? nestedError_ : BASS_ERROR_FILEFORM;
        return false;
    }
    *error = BASS_ERROR_FILEFORM;
    if (avformat_find_stream_info(fmt_, nullptr) < 0) {
        if (nestedError_ != BASS_OK) *error = nestedError_;
        return false;
    }
    stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) return false;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) fmt_->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

bool UrlSource::OpenDecoder(bool aacOnly, bool asFloat, int* error) {
    const AVCodecParameters* par = fmt_->streams[stream_]->codecpar;
    const char* container = fmt_->iformat->name;
    const char* codecName = avcodec_get_name(par->codec_id);
    *error = BASS_ERROR_FILEFORM;
    if (aacOnly && par->codec_id != AV_CODEC_ID_AAC) return false;
    if (!AudioFormatAllowed(container, codecName)) return false;
    *error = BASS_ERROR_CODEC;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    dec_ = avcodec_alloc_context3(codec);
    if (!dec_ || avcodec_parameters_to_context(dec_, par) < 0) return false;
    dec_->pkt_timebase = fmt_->streams[stream_]->time_base;
    if (avcodec_open2(dec_, codec, nullptr) < 0) return false;

    // The first frame fixes the format (HE-AAC tells its true rate only there).
    std::vector<uint8_t> first;
    for (;;) {
        int r = avcodec_receive_frame(dec_, frame_);
        if (r == 0) break;
        if (r != AVERROR(EAGAIN)) return false;
        r = av_read_frame(fmt_, pkt_);
        if (r < 0) return false;
        if (pkt_->stream_index == stream_) avcodec_send_packet(dec_, pkt_);
        av_packet_unref(pkt_);
        if (++decode_.badPackets > kAudioMaxBadPackets) return false;
    }
    decode_.badPackets = 0;
    if (frame_->sample_rate <= 0 || frame_->ch_layout.nb_channels <= 0) return false;
    format_.freq = static_cast<DWORD>(frame_->sample_rate);
    format_.chans = std::min<DWORD>(static_cast<DWORD>(frame_->ch_layout.nb_channels), kMaxChannels);
    format_.isFloat = asFloat;
    bool ok = Convert(frame_, &first);
    av_frame_unref(frame_);
    if (!ok) return false;

    info_.ctype = BASS_CTYPE_STREAM_URL;
    info_.origres = static_cast<DWORD>(par->bits_per_raw_sample);
    info_.plugin = AudioFormatPlugin(container, codecName);
    int64_t bitRate = par->bit_rate > 0 ? par->bit_rate : fmt_->bit_rate;
    bitrate_ = bitRate > 0 ? static_cast<float>(bitRate / 1000.0) : 0.0f;

    uint64_t ms = std::max<DWORD>(g_AudioConfig.netBufferMs, 1000);
    size_t frameBytes = format_.FrameBytes();
    ring_.resize(static_cast<size_t>(format_.freq * ms / 1000) * frameBytes);
    prebufBytes_ = ring_.size() / 100 * std::min<DWORD>(g_AudioConfig.netPrebuf, 100);
    prebufBytes_ -= prebufBytes_ % frameBytes;
    Push(first.data(), first.size());
    *error = BASS_OK;
    return true;
}

bool UrlSource::Convert(const AVFrame* frame, std::vector<uint8_t>* out) {
    return converter_.Append(frame, format_, out) >= 0;
}

// The next decoded frame, converted, appended to out; false at the end of
// the stream (the server closed, the network failed, or it was aborted).
bool UrlSource::DecodeNext(std::vector<uint8_t>* out) {
    if (!decode_.Next(fmt_, dec_, stream_, pkt_, frame_, &abort_)) return false;
    bool ok = Convert(frame_, out);
    av_frame_unref(frame_);
    return ok;
}

// Adds decoded bytes to the buffer, waiting for room.
void UrlSource::Push(const uint8_t* data, size_t size) {
    std::unique_lock<std::mutex> lock(lock_);
    size_t done = 0;
    while (done < size) {
        space_.wait(lock, [&] { return abort_ || ringSize_ < ring_.size(); });
        if (abort_) return;
        size_t n = std::min(size - done, ring_.size() - ringSize_);
        for (size_t i = 0; i < n; ++i) ring_[(ringHead_ + ringSize_ + i) % ring_.size()] = data[done + i];
        ringSize_ += n;
        done += n;
    }
}

void UrlSource::Worker() {
    std::vector<uint8_t> chunk;
    for (;;) {
        chunk.clear();
        bool more = DecodeNext(&chunk);
        if (!chunk.empty()) Push(chunk.data(), chunk.size());
        if (!more || abort_) break;
    }
    if (downloadProc_ && avio_) downloadProc_(nullptr, 0, downloadUser_);
    std::lock_guard<std::mutex> lock(lock_);
    workerDone_ = true;
}

// The stream exists: the download goes on in the background. Metadata that
// came with the connection is in the META block already; the syncs set from
// now on hear of each change after it.
void UrlSource::SetHandle(DWORD handle) {
    worker_ = std::thread([this, handle] {
        // The handle becomes known to the library right after this call;
        // a sync fired before that would be lost.
        BASS_CHANNELINFO info;
        for (int i = 0; i < 1000 && !abort_ && !BASS_ChannelGetInfo(handle, &info); ++i) Sleep(1);
        handle_ = handle;
        Worker();
    });
}

DWORD UrlSource::Read(void* buffer, DWORD bytes, bool* ended) {
    const size_t frameBytes = format_.FrameBytes();
    std::lock_guard<std::mutex> lock(lock_);
    if (buffering_) {
        if (ringSize_ >= prebufBytes_ || workerDone_ || ringSize_ == ring_.size()) buffering_ = false;
        else return 0;
    }
    size_t n = std::min<size_t>(bytes, ringSize_);
    n -= n % frameBytes;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t first = std::min(n, ring_.size() - ringHead_);
    std::memcpy(out, ring_.data() + ringHead_, first);
    std::memcpy(out + first, ring_.data(), n - first);
    ringHead_ = (ringHead_ + n) % ring_.size();
    ringSize_ -= n;
    space_.notify_all();
    if (ringSize_ < frameBytes) {
        if (workerDone_) *ended = true;
        else if (n < bytes) buffering_ = true;  // the network fell behind: fill up again before going on
    }
    return static_cast<DWORD>(n);
}

std::unique_ptr<UrlSource> UrlSource::Open(const std::string& url, DWORD offset, DWORD flags, bool aacOnly,
                                           DOWNLOADPROC* proc, void* user, int* error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    std::unique_ptr<UrlSource> s(new UrlSource());
    s->downloadProc_ = proc;
    s->downloadUser_ = user;
    {
        std::lock_guard<std::mutex> lock(g_AudioConfig.agentLock);
        s->httpOptions_.agent = g_AudioConfig.netAgent;
    }
    s->httpOptions_.timeoutMs = g_AudioConfig.netTimeoutMs;
    s->httpOptions_.offset = offset;
    s->httpOptions_.abort = &s->abort_;
    // The caller waits for the open: a server that trickles its answer a
    // byte at a time must not hold it beyond a web request's time.
    s->openDeadline_ = GetTickCount64() + s_OpenDeadlineMs;
    s->httpOptions_.openDeadline = &s->openDeadline_;
    const bool ftp = StartsWithNoCase(url, "ftp://");
    const bool opened = (ftp ? s->OpenFtp(url, error) : s->OpenHttp(url, flags, error)) &&
                        s->OpenDecoder(aacOnly, (flags & BASS_SAMPLE_FLOAT) != 0, error);
    if (!opened) {
        if (s->OpenTimedOut()) *error = BASS_ERROR_TIMEOUT;
        return nullptr;
    }
    // It plays: from now on only each wait's time-out applies.
    s->openDeadline_ = 0;
    return s;
}

HSTREAM CreateUrlStream(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user, bool aacOnly) {
    if (!url) return AudioFail(BASS_ERROR_ILLPARAM, 0u);
    if (flags & BASS_SAMPLE_8BITS) return AudioFail(BASS_ERROR_FORMAT, 0u);
    std::string text = url;
    // One line only: a pasted text with line breaks is not a URL, and must
    // never reach the server as extra request headers.
    if (HasControlCharacters(text)) return AudioFail(BASS_ERROR_FILEFORM, 0u);
    HttpUrl parts;
    FtpUrl ftpParts;
    if (!ParseHttpUrl(text, &parts) && !ParseFtpUrl(text, &ftpParts)) return AudioFail(BASS_ERROR_FILEOPEN, 0u);
    // The AAC opener takes nothing but AAC: without its plug-in it has no
    // reason to connect and wait for the server.
    if (aacOnly && !AudioFormatAllowed(nullptr, "aac")) return AudioFail(BASS_ERROR_FILEFORM, 0u);
    int error = BASS_OK;
    std::unique_ptr<UrlSource> source = UrlSource::Open(text, offset, flags, aacOnly, proc, user, &error);
    if (!source) return AudioFail(error, 0u);
    AudioFormat format = source->Format();
    AudioStreamInfo info = source->Info();
    return AudioCreateStream(std::move(source), format, flags & BASS_STREAM_DECODE, info);
}

}  // namespace

void AudioTestSetOpenDeadline(DWORD ms) { s_OpenDeadlineMs = ms ? ms : kOpenDeadlineMs; }

HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
    return CreateUrlStream(url, offset, flags, proc, user, false);
}

HSTREAM BASS_AAC_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
    return CreateUrlStream(url, offset, flags, proc, user, true);
}
