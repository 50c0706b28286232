#pragma once

class QPainter;

namespace vesperon {

class SlideEditorCanvas;
class TextLayerCache;

// Draws the slide editor's canvas: the window colour, a checkerboard under the
// slide (10-point squares aligned to its corner at every zoom), the optional
// background picture, grid, text boxes through the slide renderer exactly as
// the outputs draw them, snap guides, selection outlines and handles, the
// marquee and ruler labels. Any paint device; main thread (it reads the
// application palette).
namespace SlideEditorPainter {

// While boxes are dragged, the others come from `cache` when one is given.
void paint(const SlideEditorCanvas& canvas, QPainter& painter, TextLayerCache* cache = nullptr);

// The two greys of the checkerboard.
inline constexpr double checkerDark = 0.33;
inline constexpr double checkerLight = 0.45;

} // namespace SlideEditorPainter
} // namespace vesperon
