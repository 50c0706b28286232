#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace vesperon {

// How a live caption is set on a picture, shared by the caption-only
// broadcast output and the caption band of the audience view: non-blank lines
// in bold white letters with a black outline, centred, near the bottom or in
// the middle, shrunk (to no less than half size) when the block is too big.
// Pure functions; any thread.
struct CaptionLayout {
    enum class Position { bottom, center };
    enum class Size { small, medium, large };

    // The non-blank lines, trimmed, joined by line feeds.
    QString text;
    double fontSize = 0;
    // Extra space between lines: 0.15 × the font size.
    double lineSpacing = 0;
    // Lines wrap at this width once the text had to shrink; 0: never wrapped.
    double wrapWidth = 0;
    // Measured from the bottom-left corner of the picture (y grows upwards).
    QRectF rect;

    bool operator==(const CaptionLayout&) const = default;

    // Nothing when no line is left or the picture has no area.
    static std::optional<CaptionLayout> make(const QString& text, Position position, Size size, double width,
                                             double height);
    static double sizeFactor(Size size);
    static QFont font(double fontSize);

    // The rectangle in a picture of that height whose y grows downwards.
    QRectF rectFromTop(double pictureHeight) const;
    // Draws the letters into rect (y down), filled white and outlined in black.
    void drawText(QPainter& painter, const QRectF& rect) const;
};

} // namespace vesperon
