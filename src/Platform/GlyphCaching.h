#pragma once

namespace vesperon {

// Qt's raster painter keeps glyph pictures only up to 64 pixels and fills
// larger glyphs from their outlines every time. The outputs draw lyrics at
// hundreds of pixels: a new stage lyric spent most of a frame filling
// outlines. Raising the limit keeps those glyphs as pictures too.
namespace GlyphCaching {

// Glyphs up to this size are kept; the rare larger ones are still filled.
inline constexpr int kLargestKeptGlyph = 512;

// Raises the limit unless the environment sets one already. Must run before
// the first text is drawn (Qt reads it once); the program and the benchmarks
// call it before the application object exists.
void applyAtStartUp();

} // namespace GlyphCaching

} // namespace vesperon
