/*
 * Draws the slide editor's canvas from its current state without changing it. The layers go from
 * back to front: window colour, checkerboard, background picture, grid, text boxes, guides,
 * selection, marquee and rulers, so that the editing aids lie over the slide's content. Everything
 * is drawn in view points; the grid and rulers convert slide coordinates themselves with scale,
 * offset and pan, while the selection asks the canvas to do it. During a drag the resting boxes
 * can come from the layer cache, so only the moving ones are laid out again.
 */
#include "SlideEditorPainter.h"

#include "SlideEditorCanvas.h"

#include "TextLayerCache.h"

#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace vesperon::SlideEditorPainter {

namespace {

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// One tile of four 10-point squares, made once for the process.
const QImage& checkerTile()
{
    static const QImage tile = [] {
        QImage image(20, 20, QImage::Format_RGB32);
        // Filled dark first, so that only the two light squares on the diagonal remain to be
        // painted.
        image.fill(grey(checkerDark));
        QPainter painter(&image);
        painter.fillRect(0, 0, 10, 10, grey(checkerLight));
        painter.fillRect(10, 10, 10, 10, grey(checkerLight));
        return image;
    }();
    return tile;
}

QColor accentColor()
{
    // Read from the palette at each call, so a change of the desktop's colours shows at the next
    // repaint.
    return QGuiApplication::palette().color(QPalette::Highlight);
}

void drawCheckerboard(QPainter& painter, const QRectF& slideRect)
{
    QBrush brush(checkerTile());
    // Pins the pattern to the slide's corner. Without it the tiles would start at the painter's
    // origin and the slide would slide across them when panned.
    brush.setTransform(QTransform::fromTranslate(slideRect.x(), slideRect.y()));
    painter.fillRect(slideRect, brush);
}

void drawGrid(QPainter& painter, const SlideEditorCanvas& canvas, const QRectF& slideRect)
{
    const QSizeF document = canvas.documentSize();
    // Sixteen columns, and the same step downwards so that the cells are square: 1920 × 1080 gives
    // a step of 120 and nine rows.
    const double step = document.width() / 16;
    // Written this way round to stop NaN as well as zero; with a step of zero the loops below
    // would not end.
    if (!(step > 0))
        return;
    const SlideTransform transform = canvas.slideTransform();
    const QPointF pan = canvas.scrollOffset();
    // Slide to view coordinates: at scale 0.5, offset 40 and pan 10, x = 960 lands at 530.
    const auto viewX = [&](double x) { return x * transform.scale + transform.offsetX + pan.x(); };
    const auto viewY = [&](double y) { return y * transform.scale + transform.offsetY + pan.y(); };
    painter.save();
    painter.setClipRect(slideRect);
    QPainterPath lines;
    for (double x = 0; x <= document.width(); x += step) {
        lines.moveTo(viewX(x), slideRect.top());
        lines.lineTo(viewX(x), slideRect.bottom());
    }
    for (double y = 0; y <= document.height(); y += step) {
        lines.moveTo(slideRect.left(), viewY(y));
        lines.lineTo(slideRect.right(), viewY(y));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.45f), 1));
    painter.drawPath(lines);
    // The centre lines are a path of their own for the stronger pen. They need not fall on the
    // grid: at a height of 1080 the middle is 540, between the lines at 480 and 600.
    QPainterPath cross;
    cross.moveTo(viewX(document.width() / 2), slideRect.top());
    cross.lineTo(viewX(document.width() / 2), slideRect.bottom());
    cross.moveTo(slideRect.left(), viewY(document.height() / 2));
    cross.lineTo(slideRect.right(), viewY(document.height() / 2));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 1.5));
    painter.drawPath(cross);
    painter.restore();
}

void drawTextElements(QPainter& painter, const SlideEditorCanvas& canvas, const QRectF& slideRect,
                      TextLayerCache* cache)
{
    const SlidePtr& slide = canvas.slide();
    if (!slide)
        return;
    SlideTheme theme = canvas.theme();
    // Changed on a copy of the theme. The background is already painted by now, and a second one
    // would cover it and the grid.
    theme.showsBackground = false;
    const double scale = canvas.slideTransform().scale;
    if (!cache || !canvas.isDragging()) {
        drawTextBoxes(painter, *slide, theme, canvas.documentSize(), slideRect, scale, nullptr, nullptr);
        return;
    }
    // The boxes that stay put come from one picture for the whole drag; the
    // moving ones are laid out anew for every move, on top.
    const QSet<QString>& moving = canvas.selectedIDs();
    // The layer is made in device pixels to stay sharp on scaled screens, rounded up so that no
    // edge is cut off: 400.3 points at a ratio of 1.5 need 601 pixels.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSizeF view = canvas.viewSize();
    const QSize pixels(int(std::ceil(view.width() * ratio)), int(std::ceil(view.height() * ratio)));
    // Names everything the resting picture depends on, including the slide's place in the view, so
    // that panning or zooming asks for a different layer.
    const TextLayerCache::Key key{slide.get(), moving, scale, slideRect, theme, canvas.documentSize(), pixels, ratio};
    painter.drawImage(QRectF(QPointF(0, 0), view), cache->layer(key, *slide));
    // Drawn last, so a moving box shows above boxes that otherwise cover it until the drag ends.
    drawTextBoxes(painter, *slide, theme, canvas.documentSize(), slideRect, scale, &moving, nullptr);
}

void drawGuides(QPainter& painter, const SlideEditorCanvas& canvas)
{
    if (canvas.guides().isEmpty())
        return;
    painter.save();
    painter.setPen(QPen(QColor(255, 204, 0), 1));
    const QSizeF bounds = canvas.viewSize();
    // Guide positions are already in view points, and the lines cross the whole view, not just the
    // slide.
    for (const SlideEditorCanvas::Guide& guide : canvas.guides()) {
        if (guide.isVertical)
            painter.drawLine(QPointF(guide.position, 0), QPointF(guide.position, bounds.height()));
        else
            painter.drawLine(QPointF(0, guide.position), QPointF(bounds.width(), guide.position));
    }
    painter.restore();
}

void drawSelection(QPainter& painter, const SlideEditorCanvas& canvas)
{
    const QList<TextElementPtr> selected = canvas.selectedElements();
    if (selected.isEmpty())
        return;
    painter.save();
    const QPen outline(accentColor(), 1.5);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    for (const TextElementPtr& element : selected)
        painter.drawRect(canvas.viewRect(canvas.displayFrame(*element)));
    // Handles appear for a single box only. They are placed after the conversion to view points,
    // so they keep their size at every zoom.
    if (selected.size() == 1) {
        const QRectF box = canvas.viewRect(canvas.displayFrame(*selected.first()));
        const double half = EditorGeometry::handleSize / 2;
        painter.setBrush(Qt::white);
        for (const EditorGeometry::Handle handle : EditorGeometry::allHandles) {
            const QPointF centre = EditorGeometry::handlePoint(box, handle);
            painter.drawRect(
                QRectF(centre.x() - half, centre.y() - half, EditorGeometry::handleSize, EditorGeometry::handleSize));
        }
    }
    painter.restore();
}

void drawMarquee(QPainter& painter, const SlideEditorCanvas& canvas)
{
    if (!canvas.marqueeRect())
        return;
    painter.save();
    QColor fill = accentColor();
    // Only the fill is made translucent; the border asks for the accent colour again and stays
    // opaque.
    fill.setAlphaF(0.15f);
    painter.fillRect(*canvas.marqueeRect(), fill);
    painter.setPen(QPen(accentColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*canvas.marqueeRect());
    painter.restore();
}

void drawRulers(QPainter& painter, const SlideEditorCanvas& canvas, const QRectF& slideRect)
{
    const QSizeF document = canvas.documentSize();
    // Eight steps across, reused downwards: 1920 × 1080 is labelled every 240, up to 1920 across
    // and 960 down.
    const double step = document.width() / 8;
    if (!(step > 0))
        return;
    const SlideTransform transform = canvas.slideTransform();
    const QPointF pan = canvas.scrollOffset();
    painter.save();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(QGuiApplication::palette().color(QPalette::PlaceholderText));
    const QFontMetricsF metrics(font);
    // The cast drops the fraction: a width of 1366 has a step of 170.75, and its first label after
    // 0 reads 170.
    const auto label = [](double value) { return QString::number(qint64(value)); };
    for (double x = 0; x <= document.width(); x += step) {
        const double viewX = x * transform.scale + transform.offsetX + pan.x();
        // drawText expects the baseline, so the ascent is added to place the text by its top edge,
        // here 13 points above the slide.
        painter.drawText(QPointF(viewX + 2, slideRect.top() - 13 + metrics.ascent()), label(x));
    }
    for (double y = 0; y <= document.height(); y += step) {
        const double viewY = y * transform.scale + transform.offsetY + pan.y();
        painter.drawText(QPointF(slideRect.left() - 30, viewY + metrics.ascent()), label(y));
    }
    painter.restore();
}

} // namespace

void paint(const SlideEditorCanvas& canvas, QPainter& painter, TextLayerCache* cache)
{
    const QRectF bounds(QPointF(0, 0), canvas.viewSize());
    const QRectF slideRect = canvas.slideRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(bounds, QGuiApplication::palette().color(QPalette::Window));
    // This inner save limits the clip to the checkerboard and the picture; handles, guides and
    // ruler labels reach beyond the slide and would be cut off.
    painter.save();
    painter.setClipRect(slideRect);
    drawCheckerboard(painter, slideRect);
    // Stretched to the slide whatever its own proportions; where the picture is transparent, the
    // checkerboard shows through.
    if (const std::optional<QImage>& background = canvas.backgroundImage())
        painter.drawImage(slideRect, *background);
    painter.restore();
    if (canvas.showsGrid())
        drawGrid(painter, canvas, slideRect);
    drawTextElements(painter, canvas, slideRect, cache);
    drawGuides(painter, canvas);
    drawSelection(painter, canvas);
    drawMarquee(painter, canvas);
    if (canvas.showsRulers())
        drawRulers(painter, canvas, slideRect);
    painter.restore();
}

} // namespace vesperon::SlideEditorPainter
