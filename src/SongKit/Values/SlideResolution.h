#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

namespace vesperon {

// A slide size in whole pixels, with a short label giving its aspect ratio
// ("1920×1080 · 16:9"). Plain value, identified by its id ("1920x1080"); any
// thread.
struct SlideResolution {
    int width = 0;
    int height = 0;

    bool operator==(const SlideResolution&) const = default;

    // Width and height joined by a lower-case x: "1920x1080".
    QString id() const;
    QSizeF size() const { return QSizeF(width, height); }
    double ratio() const { return double(width) / double(height); }
    // "1920×1080 · 16:9": 16:9 or 4:3 when the ratio is within 0.02 of it
    // (16:9 tried first), otherwise the ratio to two decimals ("1.25:1").
    QString label() const;

    // 1920×1080, 1280×720, 1024×768 and 800×600, in that order.
    static const QList<SlideResolution>& standard();
};

size_t qHash(const SlideResolution& resolution, size_t seed = 0) noexcept;

} // namespace vesperon
