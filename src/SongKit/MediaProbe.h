#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

// What a ProPresenter 6 slide records about a media file placed on it: pixel
// size, format text, duration and frame rate, read from the file's headers
// without playing it. Pictures are read with Qt's image reader, everything
// else with FFmpeg's libavformat, which is only allowed to open local files.
// Reads the file anew on every call; any thread.
namespace MediaProbe {

struct Result {
    // Displayed pixel size (a portrait video reports its upright size); none when unreadable.
    std::optional<QSize> pixelSize;
    // "PNG image", "JPEG image" ... for pictures; the codec's four characters
    // between single quotes ('avc1') for videos; empty when unknown.
    QString format;
    // Seconds, when finite and greater than 0.
    std::optional<double> durationSeconds;
    // Frames per second; 30 when the file does not say.
    double frameRate = 30;

    bool operator==(const Result&) const = default;
};

// Chooses the reader by the lower-cased extension: picture extensions of
// MediaCue go to the image reader, all others to libavformat.
Result probe(const QUrl& url);

} // namespace MediaProbe
} // namespace vesperon
