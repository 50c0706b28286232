#pragma once

#include <QString>

namespace vesperon {

// A start that ends before it has a window of its own (Vesperon runs already
// and cannot take over) must still tell the operator why, who started it from
// the desktop's menu and has no terminal to read. It asks the desktop's
// freedesktop notification service to show the text; a desktop without one
// leaves the terminal line and the log as the only trace.
namespace DesktopNotice {

// Shows `summary` and `body` as a notification of the program's; true once
// the desktop has taken it. Waits at most `waitMs` for the answer. Needs a
// QCoreApplication; main thread.
bool show(const QString& summary, const QString& body, int waitMs = 2000);

} // namespace DesktopNotice

} // namespace vesperon
