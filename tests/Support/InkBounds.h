#pragma once

// Where a picture has ink: the smallest rectangle that holds every pixel of
// interest, for tests that check where something was drawn.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vesperon::test {

// The bounding box of the pixels that pass, in pixels; empty when none does.
// The picture is read as 32-bit pixels in the format given, so that a test
// chooses whether transparency counts (ARGB32) or not (RGB32).
inline QRect pixelBounds(const QImage& image, const std::function<bool(QRgb)>& passes,
                         QImage::Format format = QImage::Format_ARGB32)
{
    const QImage pixels = image.convertToFormat(format);
    int left = pixels.width(), top = pixels.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (passes(row[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The bounding box of the pixels that differ from `background` by more than
// `tolerance` in any channel, transparency included; empty when none do.
inline QRect inkBounds(const QImage& image, QColor background, int tolerance = 40)
{
    const QRgb bg = background.rgba();
    return pixelBounds(image, [bg, tolerance](QRgb p) {
        return std::abs(qRed(p) - qRed(bg)) > tolerance || std::abs(qGreen(p) - qGreen(bg)) > tolerance ||
               std::abs(qBlue(p) - qBlue(bg)) > tolerance || std::abs(qAlpha(p) - qAlpha(bg)) > tolerance;
    });
}

} // namespace vesperon::test
