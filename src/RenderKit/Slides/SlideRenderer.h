#pragma once

#include <RenderKit/Pictures/ImageCache.h>
#include <RenderKit/Slides/SlideTextStyling.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QUrl>

#include <optional>

class QPainter;

namespace vesperon {

class PictureBuffers;

// The only producer of slide pictures: draws one slide of a song with a theme
// into a new bitmap of any pixel size, the document (1920 by 1080 unless the
// caller says otherwise) fitted and centred in it, so a slide looks the same at
// every size. Stateless; every operation may run on any thread, several at
// once. Pictures come from the shared ImageCache.
namespace SlideRenderer {

// One text element laid out for views that draw or edit text themselves.
struct TextLayout {
    // The resolved frame, document coordinates.
    QRectF frame;
    // The styled and, where asked for, fitted text.
    AttributedString text;
    // From the frame's top to the text's top, from the vertical alignment; never negative.
    double verticalInset = 0;

    bool operator==(const TextLayout&) const = default;
};

// A picture a slide would still have to decode for an output size.
struct PendingImage {
    QUrl url;
    int maxPixelSize = 0;

    bool operator==(const PendingImage&) const = default;
};

// The slide drawn at `outputSize` pixels (each side rounded, halves away from
// zero): background colour (the slide's, or the theme's fallback), the
// background image when given and shown (covering the output, centred), then
// in document coordinates the slide's shapes and pictures and its text
// elements (drawElement), in slide order. Premultiplied ARGB in sRGB. None
// for an output below 1 pixel on a side or when no bitmap can be made. With
// `buffers`, the bitmap's memory comes from there.
std::optional<QImage> render(const Slide& slide, const QSizeF& documentSize, const QSizeF& outputSize,
                             const SlideTheme& theme, const std::optional<QImage>& background = std::nullopt,
                             PictureBuffers* buffers = nullptr);

// How many slides render() drew so far, and how many of them on the
// application's main thread (which should draw none while a service runs).
struct RenderCounts {
    quint64 total = 0;
    quint64 onMainThread = 0;
};
RenderCounts renderCounts();

// Draws one text element onto a painter set up in document coordinates. A
// text far taller than the painter's device can show (ten times what it
// shows) is laid out only that far and drawn from its frame's top, whatever
// its alignment: drawing costs what can be seen, not what the text holds.
void drawElement(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize, QPainter& painter);

// Draws the slide's shapes and file pictures, in slide order, onto a painter
// set up in document coordinates. Pictures are stretched to their frames; a
// frame without area means the whole document.
void drawPictures(const Slide& slide, QPainter& painter, const QSizeF& documentSize);

// The element's frame, styled text and vertical inset; none for empty text or
// a frame of 1 unit or less on a side. Blank text is laid out.
std::optional<TextLayout> textLayout(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize);

// The slide's file pictures the shared cache would still have to decode for
// that output size (assuming no safe-area inset), in slide order.
QList<PendingImage> undecodedImages(const Slide& slide, const QSizeF& documentSize, const QSizeF& outputSize);

// Decodes a picture into the shared cache ahead of time.
void warmImage(const QUrl& url, int maxPixelSize);

} // namespace SlideRenderer

} // namespace vesperon
