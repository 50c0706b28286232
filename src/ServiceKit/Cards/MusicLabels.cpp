#include "MusicLabels.h"

#include <cmath>

namespace vesperon::MusicLabels {

QString volumeText(double volume)
{
    return QString::number(int(std::floor(volume * 100 + 1e-9))) + QLatin1Char('%');
}

QString fadeText(double seconds)
{
    if (seconds == 0)
        return QStringLiteral("컷");
    return QString::asprintf("%.1f초", seconds);
}

QString queueTitle(int count)
{
    return QStringLiteral("대기열 ") + QString::number(count) + QStringLiteral("곡");
}

} // namespace vesperon::MusicLabels
