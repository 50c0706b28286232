#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

// Text as the overlays (clock, notice, caption) set it: the system's Korean
// sans-serif face, paragraphs split at line breaks, each wrapped at word
// boundaries (anywhere when one word is too long) and aligned within the
// block. Measuring and drawing share one layout, so what was measured is what
// is drawn. Pure functions; any thread (fonts are thread-safe to lay out).
namespace OverlayText {

enum class Face { proportional, tabularDigits };

// Pixel size rounded down, at least 1; the digits of Face::tabularDigits all have one width,
// so a running clock does not jitter.
QFont font(double pixelSize, QFont::Weight weight, Face face = Face::proportional);

// The block's size: the widest line and the lines' heights with lineSpacing
// between them. wrapWidth 0 or less: lines are never wrapped.
QSizeF measure(const QString& text, const QFont& font, double wrapWidth, double lineSpacing = 0);

// The glyph outlines of the block laid out in rect's width from rect's top,
// each line placed by alignment (Qt::AlignLeft, AlignHCenter or AlignRight).
QPainterPath outlines(const QString& text, const QFont& font, const QRectF& rect, Qt::Alignment alignment,
                      double lineSpacing = 0);

} // namespace OverlayText
} // namespace vesperon
