/*
 * Holds decoded pictures to one memory limit, by setting it in Qt's readers, testing a size
 * against it and reporting a refusal.
 */
#include "PictureLimits.h"
#include <Platform/Log/FailureNotices.h>
#include <Platform/Log/Log.h>

#include <QImageReader>

#include <mutex>

namespace vesperon::PictureLimits {

void applyToQt()
{
    static std::once_flag applied;
    // Qt takes the limit in megabytes, here 512.
    std::call_once(applied, [] { QImageReader::setAllocationLimit(int(allocationLimitBytes / (1024 * 1024))); });
}

bool fits(QSize pixels)
{
    if (!pixels.isValid() || pixels.isEmpty())
        return false;
    // Widened before multiplying, so large sides can't overflow an int. 16384 x 8192 comes to
    // exactly the limit and fits.
    return qint64(pixels.width()) * qint64(pixels.height()) * 4 <= allocationLimitBytes;
}

void reportRefusal(const QString& path, QSize pixels)
{
    qCWarning(lcPlatform).noquote() << "picture refused, over the" << allocationLimitBytes / (1024 * 1024)
                                    << "MB picture limit:" << path << pixels.width() << "x" << pixels.height();
    FailureNotices::report(FailureNotices::Kind::pictureTooLarge);
}

} // namespace vesperon::PictureLimits
