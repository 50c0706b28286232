#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPalette>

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

// Gives the disabled colour group its own dim text and flat buttons. A colour
// set for a role without a group is set for every group, disabled included,
// so without this a disabled button or menu item would look like any other.
void dimDisabled(QPalette& palette);

} // namespace AppPalette
} // namespace vesperon
