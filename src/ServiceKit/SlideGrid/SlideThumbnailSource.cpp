/*
 * Supplies slide pictures by passing decoding and drawing on to SlideRenderer, and looks up
 * background pictures in a thumbnail cache of its own. When that cache stores a picture, the
 * source calls backdropsChanged, so that slides told to wait can be asked for again.
 */
#include "SlideThumbnailSource.h"

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <SongKit/Model/Slide.h>

#include <QFileInfo>

namespace vesperon {

RendererThumbnailSource::RendererThumbnailSource() : m_backgrounds(std::make_unique<ThumbnailCache>(300))
{
    // The cache is also the receiver, so the connection ends with it, and this source owns it.
    QObject::connect(m_backgrounds.get(), &ThumbnailCache::thumbnailStored, m_backgrounds.get(), [this] {
        if (backdropsChanged)
            backdropsChanged();
    });
}

// Defined here because unique_ptr needs the complete ThumbnailCache type to delete it.
RendererThumbnailSource::~RendererThumbnailSource() = default;

SlideThumbnailSource::Backdrop RendererThumbnailSource::backdrop(const Slide& slide)
{
    const std::optional<MediaCue>& cue = slide.backgroundCue();
    // The default answer is ready without an image, so a slide whose background file is gone is
    // still drawn.
    if (!cue || cue->url.path().isEmpty() || !QFileInfo::exists(cue->url.toLocalFile()))
        return {};
    const std::optional<MediaItem> item = MediaItem::make(cue->url);
    if (!item)
        return {};
    const QImage picture = m_backgrounds->thumbnail(*item);
    // A null picture counts as not made yet, which keeps the slide waiting.
    if (picture.isNull())
        return Backdrop{false, std::nullopt};
    return Backdrop{true, picture};
}

QList<SlideRenderer::PendingImage>
RendererThumbnailSource::undecodedImages(const Slide& slide, const QSizeF& documentSize, const QSizeF& pixelSize)
{
    return SlideRenderer::undecodedImages(slide, documentSize, pixelSize);
}

void RendererThumbnailSource::warmImage(const QUrl& url, int maxPixelSize)
{
    SlideRenderer::warmImage(url, maxPixelSize);
}

std::optional<QImage> RendererThumbnailSource::render(const Slide& slide, const QSizeF& documentSize,
                                                      const QSizeF& pixelSize, const SlideTheme& theme)
{
    return SlideRenderer::render(slide, documentSize, pixelSize, theme);
}

} // namespace vesperon
