#pragma once

#include <QIcon>
#include <QString>

namespace vesperon {

// The symbols of the settings window as icons: the desktop theme's icon of
// the same meaning where the theme has one, else a picture that ships with
// the program. Main thread.
namespace SettingsIcons {

// The freedesktop icon name that stands for a symbol; empty for an unknown symbol.
QString themeName(const QString& symbol);
// The bundled picture of a symbol (a resource path); empty for an unknown symbol.
QString bundledPath(const QString& symbol);
QIcon icon(const QString& symbol);

} // namespace SettingsIcons
} // namespace vesperon
