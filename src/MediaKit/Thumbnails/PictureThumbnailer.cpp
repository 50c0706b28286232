/*
 * Makes a thumbnail that fits a square of maxSide, checking the header's size against a pixel
 * limit before decoding. A refused or unreadable picture, or a maxSide of 0 or less, gives a null
 * image; smaller pictures are not enlarged.
 */
#include "PictureThumbnailer.h"

#include <QImageReader>

namespace vesperon::PictureThumbnailer {

QImage make(const QString& path, int maxSide)
{
    if (maxSide <= 0)
        return {};
    PictureLimits::applyToQt();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * size.height();
        const bool scalesWhileDecoding = reader.supportsOption(QImageIOHandler::ScaledSize);
        if (pixels > (scalesWhileDecoding ? kMaxScaledDecodePixels : kMaxFullDecodePixels)) {
            PictureLimits::reportRefusal(path, size);
            return {};
        }
        // 4000 x 3000 with maxSide 400 decodes to 400 x 300. The bound is square, so a later
        // quarter turn still fits.
        if (size.width() > maxSide || size.height() > maxSide)
            reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    }
    // Without a size from the header, Qt's reader limit (set to the program's) still bounds the decode.
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace vesperon::PictureThumbnailer
