#pragma once

#include <SongKit/Values/RVColor.h>

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace vesperon {

// The two display rules every group-coloured element shares (grid cells,
// group headers, the slide editor, the volunteer screen): a group's title and
// the colours derived from its colour. Pure; any thread.
namespace GroupStyle {

struct Colors {
    QColor fill;
    QColor text;
    bool isClear = false;
    // 0.2126 R + 0.7152 G + 0.0722 B on the stored components, no gamma.
    double luminance = 0;

    bool operator==(const Colors&) const = default;
};

// The group's name when it has one; else "빈 그룹" without slides, else the
// slide numbers (indices + 1) as "3번 슬라이드" or "3–5번 슬라이드".
QString title(const QString& name, const QList<int>& indices);

// Alpha below 0.05 is clear: the palette's secondary colour at 35 % as fill,
// its primary text colour as text. Otherwise the colour itself, with black
// text above a luminance of 0.6 and white text at 0.6 or below.
Colors colors(const RVColor& color, const QPalette& palette = QPalette());

// A swatch of the colour needs a thin border to stand out from the
// background: clear, very dark (luminance below 0.08) or very light (above 0.75).
bool needsSwatchBorder(const Colors& colors);

} // namespace GroupStyle

} // namespace vesperon
