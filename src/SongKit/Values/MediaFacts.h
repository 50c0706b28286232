#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace vesperon {

// What a media file says about itself in its headers, read without playing
// it. Every field has the value a slide records when the file does not say.
struct MediaFacts {
    // Displayed pixel size: a video turned by its display matrix reports its
    // upright size. None when unreadable.
    std::optional<QSize> pixelSize;
    // "PNG image", "JPEG image" ... for pictures; the video codec's four
    // characters between single quotes ('avc1') for videos; empty when unknown.
    QString format;
    // Seconds, when finite and greater than 0.
    std::optional<double> durationSeconds;
    // Frames per second of the first video track; 30 when the file does not say.
    double frameRate = 30;
    // How far the picture is turned clockwise for display: 0, 90, 180 or 270.
    int rotationDegrees = 0;

    bool operator==(const MediaFacts&) const = default;
};

} // namespace vesperon
