/*
 * Paints runs of glyphs by copying pictures of single glyphs instead of filling and stroking their
 * paths on each draw. The drawing entry points turn pen width and blur into device pixels and put
 * all that is the same for the whole run into a key; drawGlyphs then adds glyph and quarter-pixel
 * position, looks the picture up and rasterises it on a miss. All painters share one cache.
 * Finished pictures are blended by hand into plain premultiplied bitmaps and go through QPainter
 * otherwise. Callers ask canDrawWith first, because only the horizontal scale is read afterwards.
 */
#include "GlyphPictureCache.h"
#include "ShadowBlur.h"

#include <Platform/Core/BoundedCache.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vesperon::GlyphPictureCache {

namespace {

// Whatever changes a picture's pixels has to be in here, or a picture made for one style would be
// painted for another. Lengths are whole numbers so that equality is exact: outlines of 1.5 and
// 1.501 pixels both become 96 and share a picture.
struct Key {
    QString face;
    quint32 glyph = 0;
    qint64 pixelSize64 = 0; // device pixel size in 1/64 pixel
    qint64 outline64 = 0;   // outline width in 1/64 pixel
    int quarter = 0;        // horizontal position within the pixel, in quarters
    QRgb fill = 0;
    QRgb outline = 0;
    qint64 sigma64 = -1; // shadow blur in 1/64 pixel; -1 for the glyph itself
    QRgb shadow = 0;

    bool operator==(const Key&) const = default;
};

// A field added to Key joins operator== by itself but has to be listed here by hand; leaving it
// out only makes more keys collide.
size_t qHash(const Key& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.face, key.glyph, key.pixelSize64, key.outline64, key.quarter, key.fill, key.outline,
                      key.sigma64, key.shadow);
}

struct Glyph {
    // Null when the glyph has nothing to draw.
    QImage image;
    QPoint offset; // of the image's top left from the glyph's pixel origin
};

// Emptied whole: glyphs are many, small and alike, and the ones a service
// needs come back within a slide or two.
BoundedCache<Key, Glyph>& glyphs()
{
    static BoundedCache<Key, Glyph> cache(CacheEviction::wholeCache, CacheLimits{capacity, byteBudget, largestPicture});
    return cache;
}

QString faceKey(const QRawFont& font)
{
    // Pixel size is left out because baseKey stores it separately, after scaling.
    return font.familyName() + u'|' + font.styleName() + u'|' + QString::number(font.weight()) + u'|' +
           QString::number(int(font.style()));
}

Glyph rasterise(const QRawFont& font, quint32 glyph, double scale, double subpixelX, const QColor& fill,
                double outlineWidth, const QColor& outline, double extraMargin = 0)
{
    QPainterPath path = font.pathForGlyph(glyph);
    // From here on the path is in device pixels, which is why outlineWidth and subpixelX are
    // expected in device pixels too.
    path = QTransform::fromScale(scale, scale).map(path);
    path.translate(subpixelX, 0);
    // Half the pen lies outside the path, two pixels are spare, and extraMargin leaves room for a
    // blur. An outline of 3 with a blur of 2 gives 1.5 + 2 + 7 = 10.5.
    const double margin = outlineWidth / 2 + 2 + extraMargin;
    if (path.isEmpty()) {
        // Bitmap and colour glyphs (emoji) have no outline to fill: Qt draws them.
        const QRectF box =
            QTransform::fromScale(scale, scale).mapRect(font.boundingRect(glyph)).translated(subpixelX, 0);
        const QRect bounds = box.adjusted(-margin, -margin, margin, margin).toAlignedRect();
        // The margin alone would make bounds non-empty, so blank glyphs are recognised by the box
        // before it was widened.
        if (box.isEmpty() || bounds.isEmpty())
            return Glyph{};
        QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QGlyphRun single;
        single.setRawFont(font);
        single.setGlyphIndexes({glyph});
        single.setPositions({QPointF(0, 0)});
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The glyph is scaled first and moved afterwards, so this shift is in device pixels
        // although it is set before the scale.
        painter.translate(QPointF(subpixelX, 0) - QPointF(bounds.topLeft()));
        painter.scale(scale, scale);
        // With a transparent fill, a glyph that takes the pen's colour would vanish, so the
        // outline colour stands in.
        painter.setPen(fill.alpha() > 0 ? fill : outline);
        painter.drawGlyphRun(QPointF(0, 0), single);
        painter.end();
        return Glyph{image, bounds.topLeft()};
    }
    // Rounded outwards to whole pixels, so that the offset is a whole number and the picture can
    // be copied without resampling.
    const QRect bounds = path.boundingRect().adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (bounds.isEmpty())
        return Glyph{};
    QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-bounds.topLeft());
    if (fill.alpha() > 0)
        painter.fillPath(path, fill);
    // Stroked after the fill, so the inner half of the pen covers the fill's edge.
    if (outlineWidth > 0 && outline.alpha() > 0)
        painter.strokePath(path, QPen(outline, outlineWidth));
    // Painting ends before the image is copied into the result, as an image still being painted on
    // would be copied in full.
    painter.end();
    return Glyph{image, bounds.topLeft()};
}

// Qt's raster engine hands every image above a few rows to its thread pool;
// for dozens of small glyph pictures the hand-offs cost more than the
// blending, so pictures are blended here when the painter draws plainly into
// a premultiplied bitmap.
QImage* plainTarget(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    // Blending by hand knows neither clips nor other composition modes, so either one sends the
    // caller back to QPainter. Opacity is no obstacle, since blendOver applies it.
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    // The device type checked above is what permits this cast. The image still belongs to whoever
    // set up the painter.
    QImage* image = static_cast<QImage*>(device);
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

inline uint32_t multiply(uint32_t pixel, uint32_t factor)
{
    // All four channels times factor / 255, two at a time.
    uint32_t redBlue = (pixel & 0x00ff00ff) * factor;
    // Adding the product's own high byte and a half before the shift divides by 255 with rounding:
    // 200 times 128 is 25600, plus 100 plus 128 is 25828, which shifts to 100. With a factor of at
    // most 255 no channel carries into its neighbour.
    redBlue = (redBlue + ((redBlue >> 8) & 0x00ff00ff) + 0x00800080) >> 8;
    uint32_t alphaGreen = ((pixel >> 8) & 0x00ff00ff) * factor;
    alphaGreen = alphaGreen + ((alphaGreen >> 8) & 0x00ff00ff) + 0x00800080;
    // Alpha and green are not shifted back, because their results already sit in the bytes they
    // came from.
    return (redBlue & 0x00ff00ff) | (alphaGreen & 0xff00ff00);
}

void blendOver(QImage& target, const QImage& source, QPoint at, double opacity)
{
    // The position may lie partly outside the target. At x = -3 the area starts at column 0 and
    // reading starts at the source's column 3.
    const QRect area = QRect(at, source.size()) & target.rect();
    if (area.isEmpty())
        return;
    const uint32_t constant = uint32_t(std::clamp(std::lround(opacity * 255), 0L, 255L));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint32_t* from =
            reinterpret_cast<const uint32_t*>(source.constScanLine(y - at.y())) + (area.left() - at.x());
        uint32_t* to = reinterpret_cast<uint32_t*>(target.scanLine(y)) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            uint32_t pixel = from[x];
            if (pixel == 0)
                continue;
            if (constant != 255)
                pixel = multiply(pixel, constant);
            const uint32_t alpha = pixel >> 24;
            // Source-over for premultiplied pixels. The sum cannot overflow a channel, since no
            // source channel exceeds alpha and the scaled target stays within 255 - alpha.
            to[x] = alpha == 255 ? pixel : pixel + multiply(to[x], 255 - alpha);
        }
    }
}

// Draws every glyph of the run from the cache, making missing pictures with
// `make` (glyph index, quarter-pixel offset) outside the lock.
template <typename Make>
void drawGlyphs(QPainter& painter, const QGlyphRun& run, const QPointF& origin, Key key, const QPoint& shift,
                const Make& make)
{
    // Read before the transform is reset below; each glyph is placed with this copy.
    const QTransform world = painter.combinedTransform();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    BoundedCache<Key, Glyph>& cache = glyphs();
    QImage* target = plainTarget(painter);
    // Needed only for blending by hand; drawImage applies the painter's opacity itself.
    const double opacity = painter.opacity();
    painter.save();
    painter.setTransform(QTransform());
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
        const QPointF device = world.map(origin + positions.at(i));
        const double floorX = std::floor(device.x());
        // x = 12.8 gives quarter 3, so the glyph is drawn as if at 12.75. The cap matters for a
        // tiny negative x, where the difference from the floor can round to 1.0 and give 4.
        key.quarter = std::min(3, int((device.x() - floorX) * 4));
        key.glyph = indexes.at(i);
        // Vertically glyphs snap to whole pixels, so the key needs no vertical part.
        const QPoint pixel(int(floorX), int(std::lround(device.y())));
        std::optional<Glyph> held = cache.value(key);
        if (!held) {
            // Two threads that miss the same key may both make the picture; each then draws its
            // own.
            held = make(key.glyph, key.quarter / 4.0);
            // A giant glyph is drawn but not kept: one could take megabytes.
            cache.insert(key, *held, held->image.sizeInBytes());
        }
        const Glyph& glyph = *held;
        if (glyph.image.isNull())
            continue;
        if (target)
            blendOver(*target, glyph.image, pixel + glyph.offset + shift, opacity);
        else
            painter.drawImage(pixel + glyph.offset + shift, glyph.image);
    }
    painter.restore();
}

// Fills in what a whole run shares. The blur stays at -1, which marks the glyph itself, until
// drawShadow sets it.
Key baseKey(const QRawFont& font, double scale, const QColor& fill, double deviceOutline, const QColor& outline)
{
    Key key;
    key.face = faceKey(font);
    // Size and scale count only as a product: 48 pixels at scale 1.5 and 72 at scale 1 both give
    // 4608.
    key.pixelSize64 = std::llround(font.pixelSize() * scale * 64);
    key.outline64 = std::llround(deviceOutline * 64);
    key.fill = fill.rgba();
    key.outline = outline.rgba();
    return key;
}

} // namespace

bool canDrawWith(const QPainter& painter)
{
    const QTransform t = painter.combinedTransform();
    // Rotation and shear have higher types, and a positive m11 rules out mirroring. Scaling by 2
    // on both axes passes, 2 by 1.5 does not.
    return t.type() <= QTransform::TxScale && t.m11() > 0 && std::abs(t.m11() - t.m22()) < 1e-9;
}

void draw(QPainter& painter, const QGlyphRun& run, const QPointF& origin, const QColor& fill, double outlineWidth,
          const QColor& outline)
{
    const QRawFont font = run.rawFont();
    if (!font.isValid())
        return;
    const double scale = painter.combinedTransform().m11();
    const double deviceOutline = outlineWidth * scale;
    drawGlyphs(painter, run, origin, baseKey(font, scale, fill, deviceOutline, outline), QPoint(),
               [&](quint32 glyph, double subpixelX) {
                   return rasterise(font, glyph, scale, subpixelX, fill, deviceOutline, outline);
               });
}

void drawShadow(QPainter& painter, const QGlyphRun& run, const QPointF& origin, const QColor& fill, double outlineWidth,
                const QColor& outline, double sigma, const QColor& shadowColor, const QPointF& offset)
{
    const QRawFont font = run.rawFont();
    if (!font.isValid())
        return;
    const double scale = painter.combinedTransform().m11();
    const double deviceOutline = outlineWidth * scale;
    const double deviceSigma = std::max(sigma, 0.0) * scale;
    Key key = baseKey(font, scale, fill, deviceOutline, outline);
    // A blur of zero gives 0 and not -1, so a hard shadow never shares a key with its glyph.
    key.sigma64 = std::llround(deviceSigma * 64);
    key.shadow = shadowColor.rgba();
    // Added when the picture is placed and kept out of the key, so one shadow picture serves every
    // offset.
    const QPoint shift(int(std::lround(offset.x() * scale)), int(std::lround(offset.y() * scale)));
    drawGlyphs(painter, run, origin, key, shift, [&](quint32 glyph, double subpixelX) {
        Glyph drawn =
            rasterise(font, glyph, scale, subpixelX, fill, deviceOutline, outline, std::ceil(3 * deviceSigma) + 1);
        // Called without a reduction, the blur keeps the image's size, so the offset from
        // rasterise still fits.
        if (!drawn.image.isNull())
            drawn.image = ShadowBlur::shadowOf(drawn.image, deviceSigma, shadowColor);
        return drawn;
    });
}

qsizetype count()
{
    return glyphs().count();
}

qsizetype bytes()
{
    return glyphs().bytes();
}

void clear()
{
    glyphs().clear();
}

} // namespace vesperon::GlyphPictureCache
