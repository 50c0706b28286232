#include "PictureItem.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

#include <algorithm>

namespace vesperon {

namespace {

// The node tree of a picture: an optional fill below the picture.
class PictureNode : public QSGNode {
public:
    QSGRectangleNode* fill = nullptr;
    QSGImageNode* picture = nullptr;
};

} // namespace

PictureItem::PictureItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void PictureItem::setImage(const QImage& image)
{
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    m_imageChanged = true;
    update();
}

void PictureItem::setFit(MediaCue::Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    update();
}

void PictureItem::setFillColor(const QColor& color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    update();
}

void PictureItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

PictureItem::Placement PictureItem::place(const QSizeF& pictureSize, qreal pictureScale, const QSizeF& bounds,
                                          MediaCue::Fit fit)
{
    const QRectF whole(QPointF(0, 0), pictureSize);
    if (pictureSize.isEmpty() || bounds.isEmpty())
        return {QRectF(), whole};
    const QRectF area(QPointF(0, 0), bounds);
    switch (fit) {
    case MediaCue::Fit::stretch:
        return {area, whole};
    case MediaCue::Fit::fit: {
        const QSizeF scaled = pictureSize.scaled(bounds, Qt::KeepAspectRatio);
        return {QRectF(QPointF((bounds.width() - scaled.width()) / 2, (bounds.height() - scaled.height()) / 2), scaled),
                whole};
    }
    case MediaCue::Fit::fill: {
        // The whole area is covered; what sticks out is cut from the picture, not drawn outside.
        const double scale = std::max(bounds.width() / pictureSize.width(), bounds.height() / pictureSize.height());
        const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
        return {area,
                QRectF(QPointF((pictureSize.width() - shown.width()) / 2, (pictureSize.height() - shown.height()) / 2),
                       shown)};
    }
    case MediaCue::Fit::actualSize: {
        // One picture pixel per device pixel, centred; cut where it is larger than the area.
        const double scale = pictureScale > 0 ? pictureScale : 1.0;
        const QSizeF natural(pictureSize.width() / scale, pictureSize.height() / scale);
        const QRectF target(QPointF((bounds.width() - natural.width()) / 2, (bounds.height() - natural.height()) / 2),
                            natural);
        const QRectF visible = target.intersected(area);
        if (visible.isEmpty())
            return {QRectF(), whole};
        const QRectF source((visible.left() - target.left()) * scale, (visible.top() - target.top()) * scale,
                            visible.width() * scale, visible.height() * scale);
        return {visible, source};
    }
    }
    return {area, whole};
}

QSGNode* PictureItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<PictureNode*>(oldNode);
    if (!node)
        node = new PictureNode;
    const QRectF area(QPointF(0, 0), size());

    // Like the picture below, the fill is never added late: a transparent fill draws nothing.
    if (!node->fill) {
        node->fill = window()->createRectangleNode();
        node->prependChildNode(node->fill);
    }
    node->fill->setColor(m_fillColor);
    node->fill->setRect(m_fillColor.alpha() > 0 ? area : QRectF());

    // The picture node exists from the first frame on and is never taken out:
    // the software renderer misjudges the opacity of a node added in the same
    // frame as its item's opacity changes, and would draw a hidden picture.
    if (!node->picture) {
        node->picture = window()->createImageNode();
        node->picture->setOwnsTexture(true);
        node->picture->setFiltering(QSGTexture::Linear);
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        // The texture takes its own copy of the pixels; the picture may change on the main thread later.
        QImage pixels = m_image;
        if (pixels.isNull()) {
            pixels = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            pixels.fill(Qt::transparent);
        }
        node->picture->setTexture(window()->createTextureFromImage(pixels));
        m_imageChanged = false;
    }
    if (m_image.isNull() || area.isEmpty()) {
        node->picture->setRect(QRectF());
    } else {
        const Placement placement = place(QSizeF(m_image.size()), m_image.devicePixelRatio(), size(), m_fit);
        node->picture->setRect(placement.target);
        node->picture->setSourceRect(placement.source);
    }
    if (!node->picture->parent())
        // Added only once it has a texture: the software renderer draws a node as soon as it is in the tree.
        node->appendChildNode(node->picture);
    return node;
}

} // namespace vesperon

#include "moc_PictureItem.cpp"
