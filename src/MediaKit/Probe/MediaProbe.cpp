/*
 * Answers questions about one media file: the URL is first narrowed to an existing local file,
 * then the file's extension picks Qt's image reader or the FFmpeg module. probe(), accepts() and
 * duration() share that route and report a file they cannot read as empty facts, false or nullopt.
 * pool() and prepareWorkerThread() serve the background work started through run(), while
 * install() hands probe() to the song layer wrapped in a Prober.
 */
#include "MediaProbe.h"

#include "ContainerProbeModule.h"

#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/MediaProbing.h>
#include <Platform/Processes/ProcessPools.h>
#include <Platform/Processes/ThreadPriority.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <memory>

namespace vesperon::MediaProbe {

namespace {

// The format found by the reader wins over the file's name: "png" with extension "jpg" gives "PNG
// image". Only a format not listed here falls back to the extension, so "webp" gives "WEBP image".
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
    // A picture can be readable although its header yields no size; the size then stays unset
    // while the format is still filled in.
    if (size.isValid())
        facts.pixelSize = size;
    facts.format = imageFormatText(reader.format(), extension);
    return facts;
}

// The local file a URL names, when it is one that can be opened; empty otherwise.
QString localFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    // isFile() follows symbolic links but is false for folders, FIFOs and missing paths, so
    // callers need only test for an empty string.
    return QFileInfo(path).isFile() ? path : QString();
}

bool isPicture(const QString& path)
{
    return MediaCue::imageExtensions().contains(QFileInfo(path).suffix().toLower());
}

// The FFmpeg module, or null when it cannot be loaded (the loader has logged why).
std::shared_ptr<const ContainerProbeModule> containerModule()
{
    try {
        return ContainerProbeModule::shared();
    } catch (const ContainerProbeModule::Error&) {
        return nullptr;
    }
}

// The code's four characters between single quotes, first character first as
// it stands in the file.
QString fourCharacterCode(unsigned tag)
{
    // A tag of 0 means no code and gives an empty string. Otherwise the lowest byte comes first:
    // 0x31637661 yields 0x61, 0x76, 0x63, 0x31, which reads 'avc1'.
    if (tag == 0)
        return {};
    QString text(QLatin1Char('\''));
    for (int i = 0; i < 4; ++i)
        text += QChar(char16_t((tag >> (8 * i)) & 0xff));
    return text + QLatin1Char('\'');
}

MediaFacts probeContainer(const QString& path)
{
    MediaFacts facts;
    const std::shared_ptr<const ContainerProbeModule> module = containerModule();
    VesperonContainerFacts read{};
    if (!module || !module->probeContainer(path, read, timeLimit))
        return facts;
    // Values with a flag are copied only when it is set, otherwise the field keeps its default.
    // Rotation has no flag and is taken as read.
    if (read.hasDuration)
        facts.durationSeconds = read.durationSeconds;
    if (read.hasPixelSize)
        facts.pixelSize = QSize(read.width, read.height);
    facts.rotationDegrees = read.rotationDegrees;
    facts.format = fourCharacterCode(read.fourCharacterCode);
    if (read.hasFrameRate)
        facts.frameRate = read.frameRate;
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

bool accepts(const QUrl& url)
{
    const QString path = localFile(url);
    if (path.isEmpty())
        return false;
    if (isPicture(path))
        return QImageReader(path).canRead();
    const std::shared_ptr<const ContainerProbeModule> module = containerModule();
    VesperonContainerFacts read{};
    return module && module->probeContainer(path, read, timeLimit);
}

std::optional<double> duration(const QUrl& url)
{
    const QString path = localFile(url);
    if (path.isEmpty() || isPicture(path))
        return std::nullopt;
    const std::shared_ptr<const ContainerProbeModule> module = containerModule();
    return module ? module->duration(path, timeLimit) : std::nullopt;
}

void prepareWorkerThread()
{
    thread_local bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // The returned pointer is dropped because shared() keeps the module; the call is made only for
    // its loading. A failed load comes back as null, so the thread is still lowered and its work
    // still runs.
    containerModule();
    ThreadPriority::lowerCurrentPoolThread();
}

// endingWait comes to 5000 + 1000 = 6000 ms, one second more than a single probe may spend
// reading.
QThreadPool* pool()
{
    // Never destroyed: a thread stuck in a read must not block the process's end.
    // A probe left waiting on the kernel is given up on after its own limit.
    static QThreadPool& shared = ProcessPools::make(
        {.name = "MediaProbe",
         .maxThreads = 4,
         .threadsUpFront = true,
         .endingWait = std::chrono::duration_cast<std::chrono::milliseconds>(timeLimit + std::chrono::seconds(1))});
    return &shared;
}

std::shared_ptr<const MediaProber> prober()
{
    // Prober has no members, so one instance can serve callers on several threads at once.
    static const auto shared = std::make_shared<const Prober>();
    return shared;
}

void install()
{
    MediaProbing::install(prober());
}

} // namespace vesperon::MediaProbe
