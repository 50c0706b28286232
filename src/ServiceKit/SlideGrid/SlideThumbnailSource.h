#pragma once

#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QImage>
#include <QList>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class Slide;
class ThumbnailCache;

// What the slide thumbnail cache needs to make a picture: the slide's
// background picture, the pictures still to decode, decoding them, and the
// render itself. The program's source draws with SlideRenderer and takes
// backgrounds from a media thumbnail cache; tests give a controllable fake.
class SlideThumbnailSource {
public:
    struct Backdrop {
        // False while the background's picture is still being made.
        bool ready = true;
        std::optional<QImage> image;
    };

    virtual ~SlideThumbnailSource() = default;

    // Main thread.
    virtual Backdrop backdrop(const Slide& slide) = 0;
    virtual QList<SlideRenderer::PendingImage> undecodedImages(const Slide& slide, const QSizeF& documentSize,
                                                               const QSizeF& pixelSize) = 0;
    // Any thread; several sources' calls may run at once.
    virtual void warmImage(const QUrl& url, int maxPixelSize) = 0;
    virtual std::optional<QImage> render(const Slide& slide, const QSizeF& documentSize, const QSizeF& pixelSize,
                                         const SlideTheme& theme) = 0;

    // Called on the main thread when a background picture that was not ready
    // has landed; the cache sets it.
    std::function<void()> backdropsChanged;
};

// The program's source: SlideRenderer, and a media thumbnail cache of 300
// pictures of its own for slide backgrounds.
class RendererThumbnailSource : public SlideThumbnailSource {
public:
    RendererThumbnailSource();
    ~RendererThumbnailSource() override;

    Backdrop backdrop(const Slide& slide) override;
    QList<SlideRenderer::PendingImage> undecodedImages(const Slide& slide, const QSizeF& documentSize,
                                                       const QSizeF& pixelSize) override;
    void warmImage(const QUrl& url, int maxPixelSize) override;
    std::optional<QImage> render(const Slide& slide, const QSizeF& documentSize, const QSizeF& pixelSize,
                                 const SlideTheme& theme) override;

private:
    std::unique_ptr<ThumbnailCache> m_backgrounds;
};

} // namespace vesperon
