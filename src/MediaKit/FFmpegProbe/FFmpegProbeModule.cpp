// The FFmpeg side of the media probe, built as a module that the program
// loads on first use. Thread-safe: every call opens its own context.
#include "FFmpegProbeModule.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
}

#define VESPERON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

FormatContext openContainer(const char* path)
{
    AVDictionary* options = nullptr;
    // A file could be a playlist that points elsewhere: only local files may be opened.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path, nullptr, &options);
    av_dict_free(&options);
    return FormatContext(opened < 0 ? nullptr : raw);
}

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
    width = int(std::lround(std::abs(a * w + c * h)));
    height = int(std::lround(std::abs(b * w + d * h)));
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

VESPERON_EXPORT int vesperon_probe_container(const char* path, VesperonContainerFacts* facts)
{
    *facts = VesperonContainerFacts{};
    const FormatContext context = openContainer(path);
    if (!context)
        return 0;
    // Completes what the headers leave open by reading the first packets; a
    // failure keeps what the headers gave.
    avformat_find_stream_info(context.get(), nullptr);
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

VESPERON_EXPORT int vesperon_probe_duration(const char* path, double* seconds)
{
    const FormatContext context = openContainer(path);
    if (!context)
        return 0;
    // Most containers state their length in the header; the others need the
    // first packets read, as a full probe does.
    if (containerDuration(*context, *seconds))
        return 1;
    avformat_find_stream_info(context.get(), nullptr);
    return containerDuration(*context, *seconds) ? 1 : 0;
}
