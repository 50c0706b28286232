#pragma once

#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Model/SongTypes.h>

#include <QString>
#include <QUrl>

namespace vesperon {

// An image on a slide, named by its URL; the image data is read where it is
// drawn. Shared object: found by identity.
class Picture {
public:
    Picture(QString uuid, RVRect3D frame, QUrl url, MediaCue::Fit fit, double opacity)
        : uuid(std::move(uuid)), frame(frame), url(std::move(url)), fit(fit), opacity(opacity)
    {
    }

    // Whether the file system has an item (a folder included) at the URL's path.
    bool exists() const;

    QString uuid;
    RVRect3D frame;
    QUrl url;
    MediaCue::Fit fit = MediaCue::Fit::fill;
    double opacity = 1;

    // Every field, uuid included.
    bool operator==(const Picture&) const = default;
};

} // namespace vesperon
