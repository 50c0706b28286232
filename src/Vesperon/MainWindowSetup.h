#pragma once

#include <QSize>
#include <Qt>

#include <optional>

class QWidget;

namespace vesperon {

// The control window's size rules: never smaller than 1180 by 760, opened at
// 1500 by 940, and a window that opens smaller grown and centred.
namespace MainWindowSetup {

constexpr QSize kMinimumSize{1180, 760};
constexpr QSize kDefaultSize{1500, 940};

// The content size a window of this frame is grown to; none when it is large enough.
std::optional<QSize> grownSize(const QSize& frame);

// The window's flags with the close button switched off. Given to the window
// before its first show: changing the flags of a shown window hides it and
// shows it again, a second first paint.
Qt::WindowFlags wantedFlags(Qt::WindowFlags flags);

// Minimum size, the close button switched off, a small window grown and
// centred on its screen. Main thread.
void configure(QWidget& window);

} // namespace MainWindowSetup

} // namespace vesperon
