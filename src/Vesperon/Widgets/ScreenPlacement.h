#pragma once

#include <QRect>
#include <QSize>

namespace vesperon {

// Where the control window's own top-level widgets go on the operator's
// screen: pure geometry in global coordinates, so that a test can table it.
// Any thread.
namespace ScreenPlacement {

// `frame` moved the least it must to lie inside `screen`; a side longer than
// the screen's is cut to the screen's. An empty screen leaves it as it is.
QRect inside(const QRect& frame, const QRect& screen);

// A popover of `size` centred under `anchor`; above it instead when it would
// cross the screen's bottom there and has room above; then kept inside.
QRect below(const QRect& anchor, const QSize& size, const QRect& screen);

} // namespace ScreenPlacement
} // namespace vesperon
