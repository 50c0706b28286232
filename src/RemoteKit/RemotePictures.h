#pragma once

#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace vesperon {

class SlideThumbnailCache;
class ThumbnailCache;
struct MediaItem;

// The JPEG pictures the phones load: slide thumbnails, the program and preview
// pictures and the stage panels. Drawing runs on one single-thread pool and
// JPEG encoding on another, so the remote never takes more than a core from
// the outputs; finished pictures are kept under their revision token, at most
// 240, first stored first out. Callers learn results through callbacks on
// the main thread: nothing here makes the main thread wait.
class RemotePictures : public QObject {
    Q_OBJECT

public:
    static constexpr int jpegCapacity = 240;
    static constexpr int jpegQuality = 72;
    static constexpr int screenWidth = 960;
    static constexpr int mediaCapacity = 60;
    static constexpr int videoWaitMs = 10'000;

    using ImageDone = std::function<void(const std::optional<QImage>& image)>;
    // A draw step: starts drawing and calls its argument once, on the main thread.
    using Draw = std::function<void(ImageDone done)>;
    using JPEGDone = std::function<void(const std::optional<QByteArray>& jpeg)>;

    explicit RemotePictures(QObject* parent = nullptr);
    ~RemotePictures() override;

    std::optional<QByteArray> cachedJPEG(const QString& key) const
    {
        return m_jpegs.contains(key) ? std::optional(m_jpegs.value(key)) : std::nullopt;
    }
    // Draws, encodes and stores under the key; `pending` counts it meanwhile.
    void jpeg(const QString& key, const Draw& draw, JPEGDone done);
    int pending() const { return m_pending; }
    int storedCount() const { return int(m_jpegOrder.size()); }

    // The on-air (or preview) picture, 960 pixels wide. A video layer is the
    // video's thumbnail, waited for at most videoWaitMs; a video that gives
    // no frame adds no layer.
    void screenPicture(const OutputState& state, const SlideTheme& theme, ImageDone done);
    // The picture's size for a document size: 960 wide and the height to
    // scale; none when the document is not a drawable shape (not finite, or
    // taller than four times its width), so a hostile song cannot ask for a
    // huge bitmap.
    static std::optional<QSize> screenSize(const QSizeF& documentSize);
    static bool isDrawableDocument(const QSizeF& documentSize);

    SlideThumbnailCache& list() const { return *m_list; }
    // The cached thumbnail under "scope\nuuid" (or the uuid alone); none while it is drawn.
    std::optional<QImage> slideThumbnail(const Slide& slide, const std::optional<QString>& scope,
                                         const QSizeF& documentSize);
    // Asks `producer` now, again whenever a thumbnail arrives and every 250 ms,
    // until it yields a picture or `limitMs` has passed.
    void waitFor(int limitMs, std::function<std::optional<QImage>()> producer, ImageDone done);

    ThumbnailCache& media() const { return *m_media; }
    // The thumbnail of the cue's file when the media cache holds it; else
    // none, and the cache starts making it unless an earlier try for the
    // same state of the file found no picture.
    std::optional<QImage> mediaThumbnail(const MediaCue& cue);

private:
    // One look at a media thumbnail: the picture, or whether waiting for it is pointless.
    struct MediaLook {
        std::optional<QImage> image;
        bool failed = false;
    };
    MediaLook lookAtMedia(const MediaItem& item);
    void waitUntil(int limitMs, std::function<MediaLook()> look, ImageDone done);
    void store(const QString& key, const QByteArray& data);

    std::unique_ptr<SlideThumbnailCache> m_list;
    std::unique_ptr<ThumbnailCache> m_media;
    // Media cache keys asked for and not yet seen, with the box version at the ask.
    QHash<QString, quint64> m_mediaAsks;
    QHash<QString, QByteArray> m_jpegs;
    QList<QString> m_jpegOrder;
    int m_pending = 0;
};

} // namespace vesperon
