#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>

namespace vesperon {

// A scene item that shows one picture drawn by our own code (a slide, an
// overlay, a still background, a video frame converted on the CPU) as a
// texture, placed in its bounds by a media fit, over an optional fill colour.
// Setting a new picture uploads it on the next frame; the render thread never
// waits for the picture to be drawn. Main thread.
class PictureItem : public QQuickItem {
    Q_OBJECT

public:
    explicit PictureItem(QQuickItem* parent = nullptr);

    const QImage& image() const { return m_image; }
    // A null image shows only the fill.
    void setImage(const QImage& image);

    MediaCue::Fit fit() const { return m_fit; }
    void setFit(MediaCue::Fit fit);

    // Transparent (the default) draws no fill.
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& color);

    // Where a picture of that size goes in bounds of that size, and which part
    // of it shows there (in the picture's pixels). Pure: tests table it.
    struct Placement {
        QRectF target;
        QRectF source;
    };
    static Placement place(const QSizeF& pictureSize, qreal pictureScale, const QSizeF& bounds, MediaCue::Fit fit);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage m_image;
    MediaCue::Fit m_fit = MediaCue::Fit::stretch;
    QColor m_fillColor = Qt::transparent;
    bool m_imageChanged = false;
};

} // namespace vesperon
