#include "ProgramIcons.h"

// The pictures live in a resource of this library; it must be registered by
// name before the first lookup.
static void registerProgramIcons()
{
    Q_INIT_RESOURCE(settingsicons);
}

namespace vesperon::ProgramIcons {

QStringList symbols()
{
    return {
        QStringLiteral("backward.end.fill"),
        QStringLiteral("play.fill"),
        QStringLiteral("pause.fill"),
        QStringLiteral("speaker.slash.fill"),
        QStringLiteral("speaker.wave.2.fill"),
        QStringLiteral("music.note"),
        QStringLiteral("photo"),
        QStringLiteral("play.rectangle"),
    };
}

void registerResource()
{
    static const bool registered = [] {
        registerProgramIcons();
        return true;
    }();
    Q_UNUSED(registered)
}

QString path(const QString& symbol)
{
    if (!symbols().contains(symbol))
        return {};
    return QStringLiteral(":/vesperon/icons/") + symbol + QStringLiteral(".svg");
}

QIcon icon(const QString& symbol)
{
    registerResource();
    const QString picture = path(symbol);
    return picture.isEmpty() ? QIcon() : QIcon(picture);
}

} // namespace vesperon::ProgramIcons
