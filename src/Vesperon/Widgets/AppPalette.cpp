/*
 * Holds the dark look's colour values in one place. Most are whites or blacks of low opacity,
 * which shade whatever lies beneath them instead of replacing it.
 */
#include "AppPalette.h"

namespace vesperon::AppPalette {

const QLinearGradient& windowGradient()
{
    static const QLinearGradient gradient = [] {
        QLinearGradient made(0, 0, 0, 1);
        made.setCoordinateMode(QGradient::ObjectMode);
        made.setColorAt(0.0, QColor(35, 35, 39));
        made.setColorAt(0.5, QColor(25, 25, 28));
        made.setColorAt(1.0, QColor(21, 21, 23));
        return made;
    }();
    return gradient;
}

QColor windowColor()
{
    // Comes to about (25, 25, 27) in 8-bit terms, next to the gradient's middle stop of (25, 25,
    // 28).
    return QColor::fromRgbF(0.098f, 0.098f, 0.106f, 1.0f);
}

QColor well()
{
    return QColor::fromRgbF(0, 0, 0, 0.22f);
}

QColor cardFill()
{
    // Over a grey of 25 this gives about 35: 25 + 0.045 × 230.
    return QColor::fromRgbF(1, 1, 1, 0.045f);
}

QColor secondaryText()
{
    return QColor::fromRgbF(1, 1, 1, 0.62f);
}

QColor hairline()
{
    return QColor::fromRgbF(1, 1, 1, 0.09f);
}

void dimDisabled(QPalette& palette)
{
    const QColor dimText(118, 118, 124);
    // Only the disabled group is written; the active and inactive colours stay as the caller set
    // them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                                     QPalette::HighlightedText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, dimText);
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(36, 36, 40));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 66));
}

} // namespace vesperon::AppPalette
