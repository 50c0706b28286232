#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QPointF>

class QPainter;

namespace vesperon {

// Glyphs rasterised once and then copied. Qt fills glyphs above 64 pixels as
// paths and strokes text outlines on every draw, which costs milliseconds for
// one lyric slide; live slides repeat the same glyphs at the same sizes, so each
// glyph (and each glyph's soft shadow) is drawn once per face, size, outline,
// colours and quarter-pixel position and then copied. Bounded in pictures and
// in bytes: emptied whole when either is reached; a glyph picture larger than
// largestPicture is drawn without being kept.
//
// Any thread; the cache's lock is held only while its table is read or changed.
namespace GlyphPictureCache {

constexpr qsizetype capacity = 4096;
constexpr qsizetype byteBudget = 64 * 1024 * 1024;
constexpr qsizetype largestPicture = 1024 * 1024;

// Whether the painter's transform lets glyphs be copied as pixels: scaling and
// shifting only, with the same scale on both axes.
bool canDrawWith(const QPainter& painter);

// Draws a run of glyphs (positions relative to `origin`, in the painter's
// coordinates) filled with `fill` (may be transparent) and outlined with a pen
// of `outlineWidth` in the painter's units in `outline`.
void draw(QPainter& painter, const QGlyphRun& run, const QPointF& origin, const QColor& fill, double outlineWidth,
          const QColor& outline);

// Draws the soft shadow those glyphs cast: their drawn alpha blurred with
// standard deviation `sigma` (painter units), in `shadowColor`, displaced by
// `offset` (painter units, y down). Shadows of neighbouring glyphs combine as
// layers, which differs from one blur of the whole line only in their faint
// overlapping edges.
void drawShadow(QPainter& painter, const QGlyphRun& run, const QPointF& origin, const QColor& fill, double outlineWidth,
                const QColor& outline, double sigma, const QColor& shadowColor, const QPointF& offset);

// How many glyph pictures the cache holds.
qsizetype count();

// How many bytes the kept pictures take.
qsizetype bytes();

// Forgets every picture.
void clear();

} // namespace GlyphPictureCache

} // namespace vesperon
