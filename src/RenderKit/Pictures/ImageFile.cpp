/*
 * Turns file URLs into paths, builds cache keys from them and decodes pictures within a pixel
 * bound. Where the format tells its size in advance, decoding checks it before reading pixels, so
 * an oversized picture is refused and a large one is read at its reduced size at once. The result
 * is in one of two 32-bit formats, whatever the file held.
 */
#include "ImageFile.h"
#include <RenderKit/RenderKitLog.h>

#include <Platform/Desktop/PictureLimits.h>

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <cmath>

namespace vesperon::ImageFile {

QString localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    return url.toLocalFile();
}

double modificationTime(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return 0;
    // Milliseconds stay as the fraction, so two writes within the same second can still give
    // different keys.
    return double(modified.toMSecsSinceEpoch()) / 1000.0;
}

QString cacheKey(const QString& path, const QString& sizeClass)
{
    // A missing file has time 0, printed as "0" and completed to "0.0": "/a.png" at class "512"
    // gives "/a.png|0.0|512". Text with an exponent is left as it is.
    QString time = QString::number(modificationTime(path), 'g', QLocale::FloatingPointShortest);
    if (!time.contains(u'.') && !time.contains(u'e') && !time.contains(u"inf") && !time.contains(u"nan"))
        time += QStringLiteral(".0");
    return path + u'|' + time + u'|' + sizeClass;
}

std::optional<QImage> decode(const QString& path, std::optional<int> maxPixelSize)
{
    if (path.isEmpty())
        return std::nullopt;
    PictureLimits::applyToQt();
    QImageReader reader(path);
    // The rotation is applied after scaling, while size() tells the size before it. Bounding the
    // longer side works for both, since a quarter turn only swaps the sides.
    reader.setAutoTransform(true);
    // The content decides, not the suffix: a JPEG named .png is still read.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    const QSize full = reader.size();
    if (full.isValid()) {
        // isValid() accepts a side of 0, which would leave nothing to scale or draw.
        if (full.isEmpty()) {
            qCDebug(lcRenderKit) << "picture without pixels:" << path << full;
            return std::nullopt;
        }
        if (!PictureLimits::fits(full)) {
            PictureLimits::reportRefusal(path, full);
            return std::nullopt;
        }
        if (maxPixelSize) {
            const int bound = std::max(*maxPixelSize, 1);
            const int longer = std::max(full.width(), full.height());
            if (longer > bound) {
                // 4000 x 3000 with a bound of 1024 has factor 0.256 and becomes 1024 x 768. A
                // 10000 x 2 strip would round to a height of 0, so each side is kept at 1 or more.
                const double factor = double(bound) / double(longer);
                reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * factor))),
                                           std::max(1, int(std::lround(full.height() * factor)))));
            }
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(lcRenderKit) << "picture not decoded:" << path << reader.errorString();
        return std::nullopt;
    }
    if (maxPixelSize) {
        // Formats whose size is unknown before decoding are bounded afterwards.
        const int bound = std::max(*maxPixelSize, 1);
        if (std::max(image.width(), image.height()) > bound)
            image = image.scaled(bound, bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Opaque pictures stay RGB32, which painting copies without blending.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

} // namespace vesperon::ImageFile
