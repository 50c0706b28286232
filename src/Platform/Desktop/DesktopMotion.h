#pragma once

#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace vesperon {

// Whether the desktop asks for less motion: GNOME's animation switch
// ("enable-animations" of org.gnome.desktop.interface), read through the
// desktop's settings portal once, without waiting for it. Without a session
// bus, a portal or the setting, motion stays on. Main thread only.
namespace DesktopMotion {

// The switch in a portal reply: the value comes wrapped in one variant or,
// from most portals, in two.
std::optional<bool> animationsEnabled(const QVariant& reply);

// Asks the portal; `reduced` is called on the main thread when it answers
// with the switch, never when `context` has gone.
void ask(QObject* context, std::function<void(bool reduced)> reduced);

} // namespace DesktopMotion

} // namespace vesperon
