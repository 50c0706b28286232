#pragma once

#include <QColor>

namespace vesperon::VolunteerColors {

// The volunteer screen's own dark look, the same in every theme.
inline QColor background()
{
    return QColor::fromRgbF(0.06f, 0.06f, 0.07f);
}
inline QColor panel()
{
    return QColor::fromRgbF(0.15f, 0.15f, 0.15f);
}
inline QColor line()
{
    return QColor::fromRgbF(0.28f, 0.28f, 0.28f);
}
inline QColor dimText()
{
    return QColor::fromRgbF(0.68f, 0.68f, 0.68f);
}
inline QColor red()
{
    return QColor(255, 59, 48);
}
inline QColor green()
{
    return QColor(52, 199, 89);
}
inline QColor yellow()
{
    return QColor(255, 204, 0);
}
inline QColor orange()
{
    return QColor(255, 149, 0);
}

} // namespace vesperon::VolunteerColors
