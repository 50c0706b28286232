#pragma once

#include <QColor>
#include <QLinearGradient>

namespace vesperon {

// The shared colours of the program's dark look, read by the views of every
// window. Each is made once, on first use, and never changes. Main thread.
namespace AppPalette {

// The full-bleed backdrop of the control window, the settings window and the
// sheets: top to bottom through three equally spaced stops. Stops are in
// object-bounding coordinates (0…1), so the brush fits any rectangle.
const QLinearGradient& windowGradient();
// The window background behind the backdrop.
QColor windowColor();
// Behind list panes whose own list background is hidden.
QColor well();
// The fill of cards and pane headers.
QColor cardFill();
QColor secondaryText();
// Separator lines and card borders.
QColor hairline();

} // namespace AppPalette
} // namespace vesperon
