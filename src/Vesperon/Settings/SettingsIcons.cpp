/*
 * Turns a symbol name into an icon through one table, whose keys are the known symbols and whose
 * values are theme names. icon() asks the desktop theme first and falls back to the bundled
 * picture.
 */
#include "SettingsIcons.h"

#include <Vesperon/Widgets/ProgramIcons.h>

#include <QHash>

namespace vesperon::SettingsIcons {

namespace {

const QHash<QString, QString>& themeNames()
{
    // An empty value marks a known symbol without a theme name, so a new symbol needs an entry
    // here even if only its bundled picture is used.
    static const QHash<QString, QString> names{
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
        {QStringLiteral("tv"), QStringLiteral("video-display")},
        {QStringLiteral("music.mic"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard")},
        // The freedesktop icon names include none for stacked groups or for a
        // cloud backup: the bundled pictures stand for them.
        {QStringLiteral("square.stack.3d.up"), QString()},
        {QStringLiteral("arrow.clockwise.icloud"), QString()},
        {QStringLiteral("info.circle"), QStringLiteral("help-about")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("externaldrive.badge.xmark"), QStringLiteral("drive-harddisk")},
    };
    return names;
}

} // namespace

QString themeName(const QString& symbol)
{
    return themeNames().value(symbol);
}

QString bundledPath(const QString& symbol)
{
    // An unknown symbol gets no path, while "tv" gives ":/vesperon/icons/tv.svg".
    if (!themeNames().contains(symbol))
        return {};
    return QStringLiteral(":/vesperon/icons/") + symbol + QStringLiteral(".svg");
}

QIcon icon(const QString& symbol)
{
    ProgramIcons::registerResource();
    const QString bundled = bundledPath(symbol);
    const QIcon fallback = bundled.isEmpty() ? QIcon() : QIcon(bundled);
    const QString name = themeName(symbol);
    // An unknown symbol ends here too, with a null icon, because both its name and its path are
    // empty.
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return fallback;
    return QIcon::fromTheme(name, fallback);
}

} // namespace vesperon::SettingsIcons
