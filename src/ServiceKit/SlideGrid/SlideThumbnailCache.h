#pragma once

#include "SlideThumbnailSource.h"

#include <RenderKit/Slides/SlideTheme.h>

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QThreadPool;

namespace vesperon {

class Slide;

// Small pictures of slides, drawn with the current theme at a width chosen for
// the cells that show them, for the grid, the drag ghost, the slide editor and
// the phone remote. A view asks by key (parts joined by "\n", the last the
// slide's uuid) and gets a picture at once when one is known; otherwise the
// work starts off the main thread and the view shows the key's stale picture
// until `thumbnailChanged(key)` tells it to ask again. Renders and decodes run
// on two one-thread pools shared by every cache (decoding at lower priority);
// a job carries its own slide snapshot, theme and backdrop, and its result
// comes back by a queued call that is dropped when the cache is gone or the
// request was overtaken.
//
// Bounded: at most `capacity` finished pictures (first stored, first out), at
// most as many stale ones, a slide that yields no picture is not tried again
// until it is invalidated or the theme or width changes, and per-key versions
// are kept only for keys the cache still knows. Main thread only.
class SlideThumbnailCache : public QObject {
    Q_OBJECT

public:
    static constexpr int capacity = 300;

    explicit SlideThumbnailCache(bool rendersInBackground, std::shared_ptr<SlideThumbnailSource> source = nullptr,
                                 QObject* parent = nullptr);
    ~SlideThumbnailCache() override;

    const SlideTheme& theme() const { return m_theme; }
    int themeGeneration() const { return m_themeGeneration; }
    double thumbnailWidth() const { return m_thumbnailWidth; }
    bool rendersInBackground() const { return m_rendersInBackground; }

    void setTheme(const SlideTheme& theme, int generation);
    void setCellWidth(double points);
    // Forgets every picture of the slide `key` names (a key equal to it or
    // ending in "\n" + it).
    void invalidate(const QString& key);

    std::optional<QImage> thumbnail(const Slide& slide, const QString& key, const QSizeF& documentSize);
    // thumbnail(), else (rendering in the background) the stale picture.
    std::optional<QImage> displayImage(const Slide& slide, const QString& key, const QSizeF& documentSize);
    std::optional<QImage> staleImage(const QString& key) const;
    // Bumped whenever the key's picture may have changed; 0 for a key not known.
    quint64 version(const QString& key) const { return m_versions.value(key); }

    // The thumbnail width for cells `points` wide: 320, 480 or 640 pixels.
    static double widthForCell(double points);
    // The overlay over the backdrop scaled to fill width × height (centred,
    // cropped) on black; the overlay alone when no bitmap can be made.
    static std::optional<QImage> composeOverBackdrop(const QImage& backdrop, const std::optional<QImage>& overlay,
                                                     int width, int height);

    // What the cache holds, for its owner's diagnostics.
    int imageCount() const { return int(m_images.size()); }
    int staleCount() const { return int(m_stale.size()); }
    int versionCount() const { return int(m_versions.size()); }
    bool isInFlight(const QString& key) const { return m_inFlight.contains(key); }

Q_SIGNALS:
    void thumbnailChanged(const QString& key);
    void themeChanged();
    void thumbnailWidthChanged();

private:
    struct RenderJob;
    static QThreadPool& decodePool();
    static QThreadPool& renderPool();

    void bump(const QString& key);
    void storeThumbnail(const QImage& image, const QString& key);
    void putStale(const QString& key, const QImage& image);
    void dropStale(const QString& key);
    void prune(const QString& key);
    void rerenderAll();
    void finishRender(quint64 generation, const QString& key, quint64 token, const std::optional<QImage>& image);
    void finishDecoding(const QString& key);

    std::shared_ptr<SlideThumbnailSource> m_source;
    bool m_rendersInBackground = true;
    QHash<QString, QImage> m_images;
    QList<QString> m_order;
    QSet<QString> m_inFlight;
    QSet<QString> m_decoding;
    QHash<QString, QImage> m_stale;
    QList<QString> m_staleOrder;
    QHash<QString, quint64> m_tokens;
    QSet<QString> m_failed;
    QSet<QString> m_waitingForBackdrop;
    quint64 m_renderGeneration = 0;
    QHash<QString, quint64> m_versions;
    int m_themeGeneration = 0;
    SlideTheme m_theme;
    double m_thumbnailWidth = 320;
};

} // namespace vesperon
