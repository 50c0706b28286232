/*
 * Derives a group's display title and colours from its name, slide indices and stored colour. The
 * functions keep no state; the border check reads the luminance and clear flag that the colour
 * derivation filled in.
 */
#include "GroupStyle.h"

#include <algorithm>

namespace vesperon::GroupStyle {

QString title(const QString& name, const QList<int>& indices)
{
    if (!name.isEmpty())
        return name;
    if (indices.isEmpty())
        return QStringLiteral("빈 그룹");
    // Only the extremes count, so indices 2 and 4 read as 3–5 even without 3. Widening before
    // adding 1 avoids overflow at the largest int.
    const auto [low, high] = std::minmax_element(indices.cbegin(), indices.cend());
    const qint64 first = qint64(*low) + 1;
    const qint64 last = qint64(*high) + 1;
    if (first == last)
        return QString::number(first) + QStringLiteral("번 슬라이드");
    return QString::number(first) + QChar(0x2013) + QString::number(last) + QStringLiteral("번 슬라이드");
}

Colors colors(const RVColor& color, const QPalette& palette)
{
    Colors style;
    style.luminance = 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
    if (color.alpha < 0.05) {
        style.isClear = true;
        style.fill = palette.color(QPalette::PlaceholderText);
        style.fill.setAlphaF(0.35f);
        style.text = palette.color(QPalette::WindowText);
        return style;
    }
    style.fill = color.qColor();
    // Pure green has luminance 0.7152 and gets black text, pure red 0.2126 and white.
    style.text = style.luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
    return style;
}

bool needsSwatchBorder(const Colors& colors)
{
    return colors.isClear || colors.luminance < 0.08 || colors.luminance > 0.75;
}

} // namespace vesperon::GroupStyle
