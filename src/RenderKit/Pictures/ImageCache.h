#pragma once

#include <Platform/Core/BoundedCache.h>

#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon::SlideRenderer {

// Decoded, downsampled pictures of slide picture elements, shared by every
// view that draws slides. Keyed by path, modification time and size class, so
// a changed file is decoded afresh and nearby sizes share one image. Holds at
// most `capacity` images, evicting the first stored first however often it was
// used since; remembers up to `capacity` undecodable files so that a broken
// picture costs one attempt. Only file URLs are read.
//
// Every method may be called from any thread and blocks only while one of the
// cache's locks is held; decoding happens outside them.
class ImageCache {
public:
    static constexpr qsizetype defaultCapacity = 200;

    explicit ImageCache(qsizetype capacity = defaultCapacity);

    // The process-wide cache the slide renderer draws through.
    static ImageCache& shared();

    // The smallest of 256, 512, 1024 and 2048 that is at least the size; "full"
    // above 2048.
    static QString sizeClass(int maxPixelSize);

    // The picture whose longer side is at most the size class (the full image
    // for "full"); none when the file is missing, not a picture, too large to
    // decode, or not a file URL.
    std::optional<QImage> image(const QUrl& url, int maxPixelSize);

    // Remembers a key as undecodable. When `capacity` keys are already
    // remembered, one of them is forgotten first.
    void markFailed(const QString& key);

    // Whether the key of that picture and size is decoded or remembered as failed.
    bool isKnown(const QUrl& url, int maxPixelSize) const;

    qsizetype capacity() const { return m_images.limits().maxCount; }
    qsizetype imageCount() const { return m_images.count(); }
    qsizetype failureCount() const { return m_failures.count(); }

private:
    BoundedCache<QString, QImage> m_images;
    // Failures have no order of their own; the first remembered is forgotten first.
    BoundedCache<QString, bool> m_failures;
};

} // namespace vesperon::SlideRenderer
