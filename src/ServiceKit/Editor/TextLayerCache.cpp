/*
 * Paints a slide's text boxes through the slide renderer, either straight into a view's painter or
 * into a kept picture. The cache holds one picture with the key it was made for; an equal key
 * returns it untouched, any other replaces it.
 */
#include "TextLayerCache.h"

#include <RenderKit/Slides/SlideRenderer.h>

#include <QPainter>

namespace vesperon {

void drawTextBoxes(QPainter& painter, const Slide& slide, const SlideTheme& theme, const QSizeF& documentSize,
                   const QRectF& slideRect, double scale, const QSet<QString>* only, const QSet<QString>* except)
{
    painter.save();
    // Clipped while the painter still uses view coordinates; after the translate and scale the
    // same rectangle would mean another area.
    painter.setClipRect(slideRect, Qt::IntersectClip);
    painter.translate(slideRect.topLeft());
    painter.scale(scale, scale);
    for (const TextElementPtr& element : slide.textElements()) {
        if ((only && !only->contains(element->uuid)) || (except && except->contains(element->uuid)))
            continue;
        SlideRenderer::drawElement(*element, theme, documentSize, painter);
    }
    painter.restore();
}

const QImage& TextLayerCache::layer(const Key& key, const Slide& slide)
{
    // The key compares the slide by its address, so text edited in place under the same pointer
    // needs clear() first.
    if (m_key && *m_key == key)
        return m_layer;
    m_key = key;
    m_layer = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(key.devicePixelRatio);
    m_layer.fill(Qt::transparent);
    // An empty size gives a null image, which a QPainter cannot open.
    if (!m_layer.isNull()) {
        QPainter painter(&m_layer);
        painter.setRenderHint(QPainter::Antialiasing);
        drawTextBoxes(painter, slide, key.theme, key.documentSize, key.slideRect, key.scale, nullptr, &key.excluded);
    }
    return m_layer;
}

void TextLayerCache::clear()
{
    m_key.reset();
    m_layer = QImage();
}

} // namespace vesperon
