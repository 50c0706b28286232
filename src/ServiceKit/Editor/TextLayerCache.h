#pragma once

#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/Slide.h>

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>

#include <optional>

class QPainter;

namespace vesperon {

// The text boxes that stay put while others are dragged, drawn once into a
// picture of the view and reused for every pointer move of the drag: a move
// then lays out only the boxes that move. The picture is made again whenever
// the slide, the moving boxes, the fit, the theme or the picture's size
// differ from the last one. Main thread only.
class TextLayerCache {
public:
    struct Key {
        const Slide* slide = nullptr;
        QSet<QString> excluded;
        double scale = 1;
        QRectF slideRect;
        SlideTheme theme;
        QSizeF documentSize;
        QSize pixels;
        double devicePixelRatio = 1;

        bool operator==(const Key&) const = default;
    };

    // The picture of the slide's text boxes other than the excluded ones, in
    // view coordinates, `pixels` large at that device pixel ratio.
    const QImage& layer(const Key& key, const Slide& slide);
    void clear();

private:
    std::optional<Key> m_key;
    QImage m_layer;
};

// The slide's text boxes drawn as the outputs draw them, in a painter set up
// in view coordinates: clipped to the slide, at its scale; `only` and
// `except` choose boxes by id (none chooses all).
void drawTextBoxes(QPainter& painter, const Slide& slide, const SlideTheme& theme, const QSizeF& documentSize,
                   const QRectF& slideRect, double scale, const QSet<QString>* only, const QSet<QString>* except);

} // namespace vesperon
