#include "StatusFigures.h"

#include <algorithm>

namespace vesperon::StatusFigures {

OutputHealth framesLevel(const std::optional<PlaybackReading>& reading)
{
    // A paused video delivers no frames; that is no sign of a slow machine.
    if (!reading || reading->nominalFrameRate <= 1 || reading->framesPerSecond <= 0)
        return OutputHealth::fine;
    const double ratio = reading->framesPerSecond / reading->nominalFrameRate;
    if (ratio < 0.7)
        return OutputHealth::trouble;
    if (ratio < 0.9)
        return OutputHealth::watch;
    return OutputHealth::fine;
}

QString framesText(const std::optional<PlaybackReading>& reading)
{
    return reading ? QString::asprintf("%.0f", reading->framesPerSecond) : QStringLiteral("—");
}

QString cpuText(double cpuFraction)
{
    return QString::asprintf("%.0f", cpuFraction * 100);
}

std::optional<QString> frameRateNote(const std::optional<PlaybackReading>& reading, bool hasLiveOutput)
{
    if (reading && reading->nominalFrameRate > 1)
        return QString::asprintf("원본 %.0f · 화면 %.0fHz", reading->nominalFrameRate, reading->displayPerSecond);
    if (!hasLiveOutput)
        return QStringLiteral("송출을 시작하면 프레임을 잽니다");
    return std::nullopt;
}

QString memoryText(std::uint64_t memoryBytes)
{
    return QString::asprintf("%.1f GB", double(memoryBytes) / double(1ull << 30));
}

double memoryBarWidth(const SystemLoad& load, double available)
{
    const double fraction =
        load.physicalBytes == 0 ? 0.0 : std::clamp(double(load.memoryBytes) / double(load.physicalBytes), 0.0, 1.0);
    return std::max(5.0, available * fraction);
}

} // namespace vesperon::StatusFigures
