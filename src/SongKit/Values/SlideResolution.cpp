/*
 * Turns a slide size into its id and display label, hashes it, and supplies the list of standard
 * sizes.
 */
#include "SlideResolution.h"

#include <QHashFunctions>

#include <cmath>

namespace vesperon {

QString SlideResolution::id() const
{
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

QString SlideResolution::label() const
{
    const double r = ratio();
    QString aspect;
    // The tolerance absorbs whole-pixel rounding: 1366 by 768 gives about 1.7786 against 1.7778
    // and still reads "16:9", while 1280 by 1024 gives 1.25, misses both and reads "1.25:1".
    if (std::abs(r - 16.0 / 9.0) < 0.02)
        aspect = QStringLiteral("16:9");
    else if (std::abs(r - 4.0 / 3.0) < 0.02)
        aspect = QStringLiteral("4:3");
    else
        aspect = QString::asprintf("%.2f:1", r); // asprintf ignores the locale: always a decimal point
    return QString::number(width) + QChar(0x00D7) + QString::number(height) + QStringLiteral(" \u00B7 ") + aspect;
}

const QList<SlideResolution>& SlideResolution::standard()
{
    static const QList<SlideResolution> sizes{{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}};
    return sizes;
}

size_t qHash(const SlideResolution& resolution, size_t seed) noexcept
{
    return qHashMulti(seed, resolution.width, resolution.height);
}

} // namespace vesperon
