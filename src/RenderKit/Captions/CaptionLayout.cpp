/*
 * Sets a caption as a centred block for a picture of a given size and draws it. The make step
 * cleans the text, measures it at a size derived from the picture height, shrinks and wraps it
 * once if it is too big, and places it with y counted from the bottom. The caller then flips the
 * rectangle with rectFromTop and passes it to drawText, which has to use the same font, spacing
 * and wrap width that were measured.
 */
#include "CaptionLayout.h"

#include <RenderKit/Slides/OverlayText.h>

#include <SongKit/Text/TextUtil.h>

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vesperon {

double CaptionLayout::sizeFactor(Size size)
{
    switch (size) {
    case Size::small:
        return 0.045;
    case Size::medium:
        return 0.06;
    case Size::large:
        return 0.08;
    }
    // Falls back to the medium factor for a value outside the enum.
    return 0.06;
}

QFont CaptionLayout::font(double fontSize)
{
    return OverlayText::font(fontSize, QFont::Bold);
}

std::optional<CaptionLayout> CaptionLayout::make(const QString& text, Position position, Size size, double width,
                                                 double height)
{
    // NaN fails both tests, so it never reaches the rounding below.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    QString normalized = text;
    // CRLF and a lone CR both become a line feed, so one split handles every line ending.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString& line : normalized.split(QLatin1Char('\n'))) {
        const QString trimmed = TextUtil::trimmed(line);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (lines.isEmpty())
        return std::nullopt;

    CaptionLayout layout;
    layout.text = lines.join(QLatin1Char('\n'));
    const double factor = sizeFactor(size);
    // At a height of 1080, medium gives round(64.8) = 65. The lower bound of 1 keeps a tiny
    // picture from a zero font size.
    layout.fontSize = std::max(1.0, std::round(height * factor));
    layout.lineSpacing = 0.15 * layout.fontSize;
    QSizeF measured = OverlayText::measure(layout.text, font(layout.fontSize), 0, layout.lineSpacing);
    const double maxWidth = 0.9 * width;
    // A bottom caption may fill 30 % of the height and a centred one 80 %: 324 against 864 at a
    // height of 1080.
    const double maxHeight = (position == Position::bottom ? 0.3 : 0.8) * height;
    if (measured.width() > maxWidth || measured.height() > maxHeight) {
        const double ratio = std::min(maxWidth / measured.width(), maxHeight / measured.height());
        const double smallest = std::max(1.0, std::round(0.5 * height * factor));
        layout.fontSize = std::max(std::floor(layout.fontSize * ratio), smallest);
        layout.lineSpacing = 0.15 * layout.fontSize;
        layout.wrapWidth = maxWidth;
        // Measured again because the new size and the wrapping both change the block; there is no
        // second round of shrinking.
        measured = OverlayText::measure(layout.text, font(layout.fontSize), layout.wrapWidth, layout.lineSpacing);
    }
    // The 2 extra units of height leave one above and one below the letters, matching the 1 that
    // drawText adds to the top.
    const double rectWidth = std::min(maxWidth, std::ceil(measured.width() + 2));
    const double rectHeight = std::ceil(measured.height() + 2);
    // The distance from the picture's bottom edge to the block's bottom edge: 86.4 for a bottom
    // caption at a height of 1080.
    const double y = position == Position::bottom ? 0.08 * height : (height - rectHeight) / 2;
    layout.rect = QRectF((width - rectWidth) / 2, y, rectWidth, rectHeight);
    return layout;
}

QRectF CaptionLayout::rectFromTop(double pictureHeight) const
{
    // With a height of 1080, y at 86.4 and a block 80 high, the top lands at 1080 - 166.4 = 913.6.
    return QRectF(rect.x(), pictureHeight - (rect.y() + rect.height()), rect.width(), rect.height());
}

void CaptionLayout::drawText(QPainter& painter, const QRectF& target) const
{
    const QFont letters = font(fontSize);
    // Lines are laid out in the wrap width they were measured in, centred in the rectangle.
    const double layoutWidth = wrapWidth > 0 ? wrapWidth : target.width();
    // Wrapped lines may be narrower than the wrap width, so this block can be wider than the
    // target; sharing its centre keeps the letters over it.
    const QRectF block(target.center().x() - layoutWidth / 2, target.top() + 1, layoutWidth, target.height());
    const QPainterPath path = OverlayText::outlines(text, letters, block, Qt::AlignHCenter, lineSpacing);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::white);
    // An outline of 3 % of the font size, drawn over the fill as the broadcast output does.
    QPen outline(Qt::black, 0.03 * fontSize);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, outline);
    painter.restore();
}

} // namespace vesperon
