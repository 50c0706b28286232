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
        // The panel cards and the sharing tiles.
        QStringLiteral("backward.fill"),
        QStringLiteral("forward.fill"),
        QStringLiteral("stop.fill"),
        QStringLiteral("speaker.fill"),
        QStringLiteral("arrow.clockwise"),
        QStringLiteral("clock"),
        QStringLiteral("waveform.path.ecg"),
        QStringLiteral("megaphone"),
        QStringLiteral("captions.bubble"),
        QStringLiteral("plus.circle"),
        QStringLiteral("checkmark"),
        QStringLiteral("xmark"),
        QStringLiteral("globe"),
        QStringLiteral("macwindow.on.rectangle"),
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("exclamationmark.circle.fill"),
        QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("dot.radiowaves.left.and.right"),
        // Where no icon theme the program installs has one: the volunteer
        // screen's lock and the song list's file import.
        QStringLiteral("lock.fill"),
        QStringLiteral("tray.and.arrow.down"),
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
