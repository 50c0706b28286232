#pragma once

class QWidget;

namespace vesperon {

// Dresses a window's root content in the program's dark look: the window
// colour behind everything and the dark colour scheme in its palette. The
// gradient backdrop is drawn by the content itself (WindowBackdrop). The
// window manager draws the title bar on Linux, so it is left as it is.
// Main thread.
namespace WindowBackground {

void apply(QWidget* window);

} // namespace WindowBackground
} // namespace vesperon
