#include "MediaProbe.h"

#include "MediaCue.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
}

namespace vesperon::MediaProbe {

namespace {

QString imageFormatText(const QByteArray& format, const QString& extension)
{
    if (format.isEmpty())
        return {};
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("JPEG image");
    if (format == "png")
        return QStringLiteral("PNG image");
    if (format == "gif")
        return QStringLiteral("GIF image");
    if (format == "tiff" || format == "tif")
        return QStringLiteral("TIFF image");
    if (format == "heic" || format == "heif")
        return QStringLiteral("HEIC image");
    return extension.toUpper() + QStringLiteral(" image");
}

Result probeImage(const QString& path, const QString& extension)
{
    Result result;
    QImageReader reader(path);
    if (!reader.canRead())
        return result;
    const QSize size = reader.size();
    if (size.isValid())
        result.pixelSize = size;
    result.format = imageFormatText(reader.format(), extension);
    return result;
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// The codec's four-character code, first character first as it stands in the
// file; where the container has none (Matroska, WebM), the QuickTime code of the codec.
QString fourCharacterCode(const AVCodecParameters& codec)
{
    unsigned tag = codec.codec_tag;
    if (tag == 0)
        tag = av_codec_get_tag(
            std::array{avformat_get_mov_video_tags(), static_cast<const AVCodecTag*>(nullptr)}.data(), codec.codec_id);
    if (tag == 0)
        return {};
    QString text(QLatin1Char('\''));
    for (int i = 0; i < 4; ++i)
        text += QChar(char16_t((tag >> (8 * i)) & 0xff));
    return text + QLatin1Char('\'');
}

// The coded size put upright by the stream's display matrix, as absolute values.
QSize displayedSize(const AVStream& stream, QSize coded)
{
    const double width = coded.width();
    const double height = coded.height();
    size_t sideDataSize = 0;
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &sideDataSize));
    if (!matrix || sideDataSize < 9 * sizeof(int32_t))
        return QSize(int(width), int(height));
    // A 16.16 fixed-point matrix mapping (x, y) to (a·x + c·y, b·x + d·y).
    const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
    const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
    return QSize(int(std::lround(std::abs(a * width + c * height))),
                 int(std::lround(std::abs(b * width + d * height))));
}

Result probeVideo(const QString& path)
{
    static std::once_flag quiet;
    // The probe reads files the user chose; FFmpeg's complaints about them are no diagnostics.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    Result result;
    AVDictionary* options = nullptr;
    // A file could be a playlist that points elsewhere: only local files may be opened.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return result;
    std::unique_ptr<AVFormatContext, FormatContextCloser> context(raw);
    // Completes what the headers leave open by reading the first packets; a
    // failure keeps what the headers gave.
    avformat_find_stream_info(context.get(), nullptr);

    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        result.durationSeconds = double(context->duration) / AV_TIME_BASE;

    const AVStream* video = nullptr;
    QSize codedSize;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            video = stream;
            codedSize = QSize(stream->codecpar->width, stream->codecpar->height);
            break;
        }
    }
    if (!video)
        return result;
    if (!codedSize.isEmpty())
        result.pixelSize = displayedSize(*video, codedSize);
    result.format = fourCharacterCode(*video->codecpar);
    for (const AVRational rate : {video->avg_frame_rate, video->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            result.frameRate = av_q2d(rate);
            break;
        }
    }
    return result;
}

} // namespace

Result probe(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile())
        return {};
    const QString extension = QFileInfo(path).suffix();
    if (MediaCue::imageExtensions().contains(extension.toLower()))
        return probeImage(path, extension);
    return probeVideo(path);
}

} // namespace vesperon::MediaProbe
