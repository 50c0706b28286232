// The FFmpeg side of the media probe, built as a module that the program
// loads on first use. Thread-safe: every call opens its own file and context.
#include "FFmpegProbeModule.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
}

#define VESPERON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;

// The demuxers of the containers the program plays, by one of each demuxer's
// names ("mov" is the MP4/MOV/M4A reader, "matroska" also reads WebM,
// "mpeg" and "mpegts" the two kinds of .mpg). Everything else, playlists (HLS,
// concat), image sequences and the like, is refused, whatever the file's
// name says.
constexpr const char* playableFormats = "mov,matroska,avi,mpeg,mpegts,mpegvideo,mp3,aac,wav,aiff,flac,caf";
// No protocol may be opened: the only input is the file this module opened.
constexpr const char* noProtocols = "none";
constexpr int ioBufferBytes = 32 * 1024;

// The one file a probe reads, and how long it may take.
struct Source {
    int fd = -1;
    Clock::time_point deadline;

    bool expired() const { return Clock::now() >= deadline; }
};

// FFmpeg's interrupt callback: its own loops (stream analysis, resyncing)
// ask it between packets.
int interruptWhenExpired(void* opaque)
{
    return static_cast<const Source*>(opaque)->expired() ? 1 : 0;
}

int readSource(void* opaque, uint8_t* buffer, int size)
{
    const auto* source = static_cast<const Source*>(opaque);
    if (source->expired())
        return AVERROR_EXIT;
    for (;;) {
        const ssize_t read = ::read(source->fd, buffer, size_t(size));
        if (read > 0)
            return int(read);
        if (read == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t seekSource(void* opaque, int64_t offset, int whence)
{
    const auto* source = static_cast<const Source*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return fstat(source->fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t position = lseek(source->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

// Demuxers open further files through this (a playlist's segments, a movie's
// external references): none is ever opened.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// One probe: the file, FFmpeg's reader on it and the demuxer's context,
// released in reverse order.
class Container {
public:
    Container(const char* path, int timeLimitMs)
    {
        m_source.deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs > 0 ? timeLimitMs : 0);
        // Non-blocking, so that opening a FIFO returns at once; it is then
        // refused with every other file that is not a regular one (a device
        // reads for ever).
        m_source.fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (m_source.fd < 0)
            return;
        struct stat status {};
        if (fstat(m_source.fd, &status) != 0 || !S_ISREG(status.st_mode) || m_source.expired())
            return;
        auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferBytes));
        if (!buffer)
            return;
        m_io = avio_alloc_context(buffer, ioBufferBytes, 0, &m_source, readSource, nullptr, seekSource);
        if (!m_io) {
            av_free(buffer);
            return;
        }
        AVFormatContext* context = avformat_alloc_context();
        if (!context)
            return;
        context->pb = m_io;
        context->interrupt_callback = AVIOInterruptCB{interruptWhenExpired, &m_source};
        context->io_open = refuseNestedOpen;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", playableFormats, 0);
        av_dict_set(&options, "protocol_whitelist", noProtocols, 0);
        // The path is only a name here, for the probe's guess by extension;
        // FFmpeg reads through m_io. A failed open frees the context.
        const int opened = avformat_open_input(&context, path, nullptr, &options);
        av_dict_free(&options);
        if (opened >= 0 && !m_source.expired())
            m_context = context;
        else if (opened >= 0)
            avformat_close_input(&context);
    }

    ~Container()
    {
        // The reader is ours (custom I/O): closing the input leaves it open.
        avformat_close_input(&m_context);
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        if (m_source.fd >= 0)
            ::close(m_source.fd);
    }

    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Null when the file did not open as a playable container in time.
    AVFormatContext* context() const { return m_context; }
    bool expired() const { return m_source.expired(); }

    // Completes what the headers leave open by reading the first packets.
    // False when the time ran out meanwhile: what was read then is not trusted.
    bool findStreamInfo()
    {
        // A failure keeps what the headers gave.
        avformat_find_stream_info(m_context, nullptr);
        return !m_source.expired();
    }

private:
    Source m_source;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_context = nullptr;
};

bool containerDuration(const AVFormatContext& context, double& seconds)
{
    if (context.duration == AV_NOPTS_VALUE || context.duration <= 0)
        return false;
    seconds = double(context.duration) / AV_TIME_BASE;
    return std::isfinite(seconds);
}

// The codec's tag as the file has it; where the container has none (Matroska,
// WebM), the QuickTime code of the codec.
unsigned fourCharacterCode(const AVCodecParameters& codec)
{
    unsigned tag = codec.codec_tag;
    if (tag == 0)
        tag = av_codec_get_tag(
            std::array{avformat_get_mov_video_tags(), static_cast<const AVCodecTag*>(nullptr)}.data(), codec.codec_id);
    return tag;
}

const int32_t* displayMatrix(const AVStream& stream)
{
    size_t sideDataSize = 0;
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &sideDataSize));
    return matrix && sideDataSize >= 9 * sizeof(int32_t) ? matrix : nullptr;
}

// The coded size put upright by the display matrix, as absolute values.
void displayedSize(const int32_t* matrix, int& width, int& height)
{
    if (!matrix)
        return;
    const double w = width;
    const double h = height;
    // A 16.16 fixed-point matrix mapping (x, y) to (a·x + c·y, b·x + d·y).
    const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
    const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
    const double displayedWidth = std::round(std::abs(a * w + c * h));
    const double displayedHeight = std::round(std::abs(b * w + d * h));
    // A matrix that squeezes the picture to nothing or blows it up past any
    // screen is no display instruction: the coded size stands.
    constexpr double largest = 1 << 16;
    if (!(displayedWidth >= 1 && displayedHeight >= 1 && displayedWidth <= largest && displayedHeight <= largest))
        return;
    width = int(displayedWidth);
    height = int(displayedHeight);
}

// FFmpeg gives the turn counter-clockwise in (-180, 180]; players speak of it clockwise.
int clockwiseDegrees(const int32_t* matrix)
{
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise))
        return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

} // namespace

VESPERON_EXPORT int vesperon_probe_version(void)
{
    return VESPERON_FFMPEG_PROBE_VERSION;
}

VESPERON_EXPORT int vesperon_probe_container(const char* path, int timeLimitMs, VesperonContainerFacts* facts)
{
    *facts = VesperonContainerFacts{};
    Container container(path, timeLimitMs);
    AVFormatContext* context = container.context();
    if (!context || !container.findStreamInfo())
        return 0;
    facts->hasDuration = containerDuration(*context, facts->durationSeconds) ? 1 : 0;

    const AVStream* video = nullptr;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            video = stream;
            break;
        }
    }
    if (!video)
        return 1;
    const int32_t* matrix = displayMatrix(*video);
    int width = video->codecpar->width;
    int height = video->codecpar->height;
    if (width > 0 && height > 0) {
        displayedSize(matrix, width, height);
        facts->hasPixelSize = 1;
        facts->width = width;
        facts->height = height;
    }
    facts->rotationDegrees = clockwiseDegrees(matrix);
    facts->fourCharacterCode = fourCharacterCode(*video->codecpar);
    for (const AVRational rate : {video->avg_frame_rate, video->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            facts->hasFrameRate = 1;
            facts->frameRate = av_q2d(rate);
            break;
        }
    }
    return 1;
}

VESPERON_EXPORT int vesperon_probe_duration(const char* path, int timeLimitMs, double* seconds)
{
    Container container(path, timeLimitMs);
    AVFormatContext* context = container.context();
    if (!context)
        return 0;
    // Most containers state their length in the header; the others need the
    // first packets read, as a full probe does.
    if (containerDuration(*context, *seconds))
        return 1;
    if (!container.findStreamInfo())
        return 0;
    return containerDuration(*context, *seconds) ? 1 : 0;
}
