#include "MediaProbe.h"

#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/MediaProbing.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <array>
#include <cmath>
#include <memory>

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

MediaFacts probeImage(const QString& path, const QString& extension)
{
    MediaFacts facts;
    QImageReader reader(path);
    if (!reader.canRead())
        return facts;
    const QSize size = reader.size();
    if (size.isValid())
        facts.pixelSize = size;
    facts.format = imageFormatText(reader.format(), extension);
    return facts;
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// The local file a URL names, when it is one that can be opened; empty otherwise.
QString localFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

bool isPicture(const QString& path)
{
    return MediaCue::imageExtensions().contains(QFileInfo(path).suffix().toLower());
}

FormatContext openContainer(const QString& path)
{
    AVDictionary* options = nullptr;
    // A file could be a playlist that points elsewhere: only local files may be opened.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    return FormatContext(opened < 0 ? nullptr : raw);
}

std::optional<double> containerDuration(const AVFormatContext& context)
{
    if (context.duration == AV_NOPTS_VALUE || context.duration <= 0)
        return std::nullopt;
    const double seconds = double(context.duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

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

const int32_t* displayMatrix(const AVStream& stream)
{
    size_t sideDataSize = 0;
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &sideDataSize));
    return matrix && sideDataSize >= 9 * sizeof(int32_t) ? matrix : nullptr;
}

// The coded size put upright by the display matrix, as absolute values.
QSize displayedSize(const int32_t* matrix, QSize coded)
{
    if (!matrix)
        return coded;
    const double width = coded.width();
    const double height = coded.height();
    // A 16.16 fixed-point matrix mapping (x, y) to (a·x + c·y, b·x + d·y).
    const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
    const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
    return QSize(int(std::lround(std::abs(a * width + c * height))),
                 int(std::lround(std::abs(b * width + d * height))));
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

MediaFacts probeContainer(const QString& path)
{
    MediaFacts facts;
    const FormatContext context = openContainer(path);
    if (!context)
        return facts;
    // Completes what the headers leave open by reading the first packets; a
    // failure keeps what the headers gave.
    avformat_find_stream_info(context.get(), nullptr);
    facts.durationSeconds = containerDuration(*context);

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
        return facts;
    const int32_t* matrix = displayMatrix(*video);
    const QSize codedSize(video->codecpar->width, video->codecpar->height);
    if (!codedSize.isEmpty())
        facts.pixelSize = displayedSize(matrix, codedSize);
    facts.rotationDegrees = clockwiseDegrees(matrix);
    facts.format = fourCharacterCode(*video->codecpar);
    for (const AVRational rate : {video->avg_frame_rate, video->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            facts.frameRate = av_q2d(rate);
            break;
        }
    }
    return facts;
}

class Prober final : public MediaProber {
public:
    MediaFacts probe(const QUrl& url) const override { return MediaProbe::probe(url); }
};

} // namespace

MediaFacts probe(const QUrl& url)
{
    const QString path = localFile(url);
    if (path.isEmpty())
        return {};
    if (isPicture(path))
        return probeImage(path, QFileInfo(path).suffix());
    return probeContainer(path);
}

std::optional<double> duration(const QUrl& url)
{
    const QString path = localFile(url);
    if (path.isEmpty() || isPicture(path))
        return std::nullopt;
    const FormatContext context = openContainer(path);
    if (!context)
        return std::nullopt;
    // Most containers state their length in the header; the others need the
    // first packets read, as a full probe does.
    if (const std::optional<double> stated = containerDuration(*context))
        return stated;
    avformat_find_stream_info(context.get(), nullptr);
    return containerDuration(*context);
}

std::shared_ptr<const MediaProber> prober()
{
    static const auto shared = std::make_shared<const Prober>();
    return shared;
}

void install()
{
    MediaProbing::install(prober());
}

} // namespace vesperon::MediaProbe
