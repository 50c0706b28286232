/*
 * Draws a slide into an image: background colour, background picture scaled to cover, then
 * pictures and shapes, and the texts above them. render sets up image and transform and hands over
 * to drawPictures and drawElement, which also work on a caller's painter in document units.
 * Drawing and textLayout go through the same layOut, so both style and fit a text alike, though
 * they lay it out to different depths. undecodedImages and warmImage let a caller deal with
 * pictures before drawing. The state shared between calls is two counters and the shared image
 * cache.
 */
#include "SlideRenderer.h"
#include "AttributedTextLayout.h"
#include <RenderKit/Pictures/PictureBuffers.h>
#include <RenderKit/RenderKitLog.h>
#include "SlideTransform.h"
#include "TextReach.h"

#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QThread>

#include <atomic>

#include <cmath>
#include <limits>

namespace vesperon::SlideRenderer {

namespace {

// Plain tallies that order no other memory, so relaxed access is enough.
std::atomic<quint64> drawnSlides{0};
std::atomic<quint64> drawnOnMainThread{0};

void countDrawing()
{
    drawnSlides.fetch_add(1, std::memory_order_relaxed);
    // There may be no application object; then only the total is counted.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        drawnOnMainThread.fetch_add(1, std::memory_order_relaxed);
}

VerticalAlignment verticalAlignmentOf(const TextElement& element, const SlideTheme& theme)
{
    // An alignment set in the theme's template overrides the element's own.
    if (theme.textTemplate && theme.textTemplate->verticalAlignment)
        return *theme.textTemplate->verticalAlignment;
    return element.verticalAlignment;
}

// Where the text's top sits below the frame's top; negative when a middle or
// bottom aligned text is taller than its frame.
double topOffset(VerticalAlignment alignment, double frameHeight, double textHeight)
{
    switch (alignment) {
    case VerticalAlignment::top:
        return 0;
    case VerticalAlignment::middle:
        // A text 140 high in a frame of 100 gives -20, so it sticks out equally above and below.
        return (frameHeight - textHeight) * 0.5;
    case VerticalAlignment::bottom:
        return frameHeight - textHeight;
    }
    return 0;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The styled, fitted text of an element in its resolved frame, laid out as
// far down as `heightLimit` below the frame's top; none when the frame is 1
// unit or less on a side.
struct LaidOutElement {
    QRectF frame;
    // The styled text, and the factor fitting scaled it by (none: not scaled).
    AttributedString styled;
    // textLayout needs this factor to scale the complete text, because the layout may hold only
    // its beginning.
    std::optional<double> scale;
    std::unique_ptr<AttributedTextLayout> layout;
};

std::optional<LaidOutElement> layOut(const AttributedString& text, const TextElement& element, const SlideTheme& theme,
                                     const QSizeF& documentSize, double heightLimit)
{
    const QRectF frame = resolvedFrame(element, theme, documentSize);
    // Written as a negation so that a frame with a NaN side is refused too.
    if (!(frame.width() > 1 && frame.height() > 1))
        return std::nullopt;
    LaidOutElement result{frame, styledText(text, element, theme, documentSize), std::nullopt, nullptr};
    // Either the theme or the element can ask for fitting; otherwise the text keeps its size and
    // may overflow the frame.
    if (theme.autoFit || element.adjustsHeightToFit) {
        TextFit fit = fitLayout(result.styled, frame, theme.minimumAutoFitScale, heightLimit);
        result.scale = fit.scale;
        result.layout = std::move(fit.layout);
    } else {
        result.layout = std::make_unique<AttributedTextLayout>(result.styled, frame.width(), heightLimit);
    }
    return result;
}

// How far below the frame's top a text is laid out: TextReach's reach of
// what the painter's device shows and the frame together. No limit when the
// painter's view cannot be worked out.
double drawingLimit(const QPainter& painter, const QRectF& frame)
{
    const QPaintDevice* device = painter.device();
    bool invertible = false;
    const QTransform toDocument = painter.combinedTransform().inverted(&invertible);
    if (!device || !invertible)
        return std::numeric_limits<double>::infinity();
    // The device's area is mapped back into document units, the units of the frame and the layout.
    const QRectF shown = toDocument.mapRect(QRectF(0, 0, device->width(), device->height()));
    // Spans from the higher of the two tops to the lower of the two bottoms: a view from 0 to 1080
    // and a frame from 900 to 1200 give 1200.
    return TextReach::reach(std::max(shown.bottom(), frame.bottom()) - std::min(shown.top(), frame.top()));
}

QRectF pictureFrame(const RVRect3D& frame, const QSizeF& documentSize)
{
    // A frame without a size stands for the whole document.
    if (frame.width <= 0 || frame.height <= 0)
        return QRectF(QPointF(0, 0), documentSize);
    return frame.rect();
}

void drawPicture(const Picture& picture, QPainter& painter, const QSizeF& documentSize)
{
    if (!picture.url.isLocalFile())
        return;
    const QRectF frame = pictureFrame(picture.frame, documentSize);
    if (frame.isEmpty())
        return;
    const QRectF pixels = painter.worldTransform().mapRect(frame);
    // The longer side in the painter's pixels, rounded up, is the size asked of the cache: a frame
    // of 800 by 450 at scale 1.5 asks for 1200.
    const double side = std::ceil(std::max(std::abs(pixels.width()), std::abs(pixels.height())));
    // A frame too large to name in pixels is left out.
    if (!std::isfinite(side) || side > double(std::numeric_limits<int>::max())) {
        qCDebug(lcRenderKit) << "picture left out, its frame is too large to draw:" << picture.url << frame;
        return;
    }
    const std::optional<QImage> image = ImageCache::shared().image(picture.url, int(side));
    if (!image)
        return;
    painter.drawImage(frame, *image);
}

void drawShape(const Shape& shape, QPainter& painter)
{
    const QRectF frame = shape.frame.rect();
    if (frame.isEmpty() || shape.fillColor.alpha <= 0 || shape.opacity <= 0)
        return;
    painter.save();
    // Multiplied into the painter's opacity, so a caller that already fades the painter fades the
    // shape with it. The fill colour's alpha applies on top.
    if (shape.opacity < 1)
        painter.setOpacity(painter.opacity() * shape.opacity);
    painter.fillRect(frame, shape.fillColor.qColor());
    painter.restore();
}

} // namespace

std::optional<QImage> render(const Slide& slide, const QSizeF& documentSize, const QSizeF& outputSize,
                             const SlideTheme& theme, const std::optional<QImage>& background, PictureBuffers* buffers)
{
    const double width = outputSize.width();
    const double height = outputSize.height();
    const double pixelWidth = std::round(width);
    const double pixelHeight = std::round(height);
    QImage image;
    // Checked before the conversion to int below, which is undefined for values out of range. NaN
    // fails the first comparisons.
    if (width >= 1 && height >= 1 && std::isfinite(width) && std::isfinite(height) &&
        pixelWidth <= std::numeric_limits<int>::max() && pixelHeight <= std::numeric_limits<int>::max()) {
        const QSize pixels{int(pixelWidth), int(pixelHeight)};
        image = buffers ? buffers->take(pixels) : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    // Covers both a refused size and an image that could not be provided.
    if (image.isNull()) {
        qCDebug(lcRenderKit) << "slide" << slide.uuid << "not drawn at output size" << outputSize;
        return std::nullopt;
    }
    // Counted only once there is an image to draw on, so refused sizes do not show in the counts.
    countDrawing();
    image.setColorSpace(QColorSpace::SRgb);

    const RVColor fill = theme.showsBackground ? slide.backgroundColor : theme.fallbackBackgroundColor;
    // An output of 1280.6 is rounded to 1281 pixels, and the last column is then only partly
    // covered. In that case the image starts transparent and the colour is painted as an
    // antialiased rectangle.
    const bool exact = pixelWidth == width && pixelHeight == height;
    // One of the two fills has to run, because a new QImage starts with undefined pixels.
    if (fill.alpha > 0 && exact)
        image.fill(fill.qColor());
    else
        image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (fill.alpha > 0 && !exact)
        painter.fillRect(QRectF(0, 0, width, height), fill.qColor());

    if (background && theme.showsBackground && background->width() >= 1 && background->height() >= 1) {
        const double imageWidth = background->width();
        const double imageHeight = background->height();
        // The larger ratio fills both directions and lets the rest hang over evenly. A 1000 by
        // 1000 picture on 1920 by 1080 is scaled by 1.92 to 1920 by 1920 and starts at y = -420.
        const double cover = std::max(width / imageWidth, height / imageHeight);
        const QRectF target((width - imageWidth * cover) / 2, (height - imageHeight * cover) / 2, imageWidth * cover,
                            imageHeight * cover);
        painter.drawImage(target, *background);
    }

    painter.save();
    const SlideTransform fit = SlideTransform::make(documentSize, outputSize, theme.safeAreaInset);
    painter.setTransform(fit.transform());
    // Pictures and shapes come before the texts wherever they stand among the slide's elements, so
    // text is not covered by them.
    drawPictures(slide, painter, documentSize);
    for (const TextElementPtr& element : slide.textElements()) {
        if (element)
            drawElement(*element, theme, documentSize, painter);
    }
    painter.restore();
    // The painter would otherwise outlive the return statement's use of the image and still be
    // active on it.
    painter.end();
    return image;
}

RenderCounts renderCounts()
{
    // The two values are loaded one after the other, so a slide drawn in between can show in only
    // one of them.
    return {drawnSlides.load(std::memory_order_relaxed), drawnOnMainThread.load(std::memory_order_relaxed)};
}

void drawElement(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize, QPainter& painter)
{
    const AttributedString text = element.attributedText();
    if (text.isEmpty() || isBlank(text.string()))
        return;
    // Worked out here as well as in layOut, because the height limit depends on the frame and has
    // to be known before laying out.
    const QRectF frame = resolvedFrame(element, theme, documentSize);
    const std::optional<LaidOutElement> laidOut =
        layOut(text, element, theme, documentSize, drawingLimit(painter, frame));
    if (!laidOut)
        return;
    // A text too long to show whole shows its beginning: where its middle or
    // end would sit is not known without laying all of it out.
    const double textHeight = laidOut->layout->height();
    const double top =
        laidOut->layout->isComplete()
            ? laidOut->frame.y() + topOffset(verticalAlignmentOf(element, theme), laidOut->frame.height(), textHeight)
            : laidOut->frame.y();
    painter.save();
    // An opacity below 0 counts as 0.
    if (element.opacity < 1)
        painter.setOpacity(painter.opacity() * std::max(element.opacity, 0.0));
    laidOut->layout->draw(painter, QPointF(laidOut->frame.x(), top));
    painter.restore();
}

void drawPictures(const Slide& slide, QPainter& painter, const QSizeF& documentSize)
{
    // Elements are drawn in list order, so later ones cover earlier ones; those that are neither
    // picture nor shape are passed over.
    for (const SlideElement& element : slide.elements) {
        if (const PicturePtr picture = element.image())
            drawPicture(*picture, painter, documentSize);
        else if (const ShapePtr shape = element.shape())
            drawShape(*shape, painter);
    }
}

std::optional<TextLayout> textLayout(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize)
{
    const AttributedString text = element.attributedText();
    // Only an empty text is refused; one of spaces alone still gets a layout here, while
    // drawElement skips it.
    if (text.isEmpty())
        return std::nullopt;
    // Laid out as far as the frame reaches: a text that overflows it has no slack.
    const QRectF frame = resolvedFrame(element, theme, documentSize);
    const std::optional<LaidOutElement> laidOut = layOut(text, element, theme, documentSize, frame.height());
    if (!laidOut)
        return std::nullopt;
    const double slack = std::max(laidOut->frame.height() - laidOut->layout->height(), 0.0);
    // Passing the slack as the frame and 0 as the text yields the space above the text: a slack of
    // 60 gives 30 when centred. As slack is never negative, an overflowing text gets 0 here, where
    // drawElement could shift it upwards.
    const double inset = topOffset(verticalAlignmentOf(element, theme), slack, 0);
    // The whole text, as the fit scaled it: a long text's layout holds only its beginning.
    return TextLayout{laidOut->frame, laidOut->scale ? scaledText(laidOut->styled, *laidOut->scale) : laidOut->styled,
                      inset};
}

QList<PendingImage> undecodedImages(const Slide& slide, const QSizeF& documentSize, const QSizeF& outputSize)
{
    QList<PendingImage> pending;
    // Also refuses NaN, and keeps the divisions below from dividing by zero.
    if (!(documentSize.width() > 0 && documentSize.height() > 0))
        return pending;
    // The smaller ratio, at which the whole document fits the output. A 1920 by 1080 document on
    // 960 by 540 gives 0.5, and a frame 601 wide and 300 high then asks for 301 pixels.
    const double scale =
        std::min(outputSize.width() / documentSize.width(), outputSize.height() / documentSize.height());
    for (const PicturePtr& picture : slide.pictures()) {
        if (!picture || !picture->url.isLocalFile())
            continue;
        const QRectF frame = pictureFrame(picture->frame, documentSize);
        const double side = std::ceil(scale * std::max(frame.width(), frame.height()));
        // Sizes that do not fit an int are passed over, as drawPicture leaves them out too.
        if (!std::isfinite(side) || side < 0 || side > double(std::numeric_limits<int>::max()))
            continue;
        if (!ImageCache::shared().isKnown(picture->url, int(side)))
            pending.append(PendingImage{picture->url, int(side)});
    }
    return pending;
}

void warmImage(const QUrl& url, int maxPixelSize)
{
    // The returned picture is dropped; the call is made for its effect on the shared cache.
    ImageCache::shared().image(url, maxPixelSize);
}

} // namespace vesperon::SlideRenderer
