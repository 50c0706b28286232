/*
 * Presents Qt's screens as a list of displays with unique identifiers and funnels Qt's screen
 * signals into the single callback onChanged. The callback carries no details, so a listener has
 * to query again; the queries cache nothing and read Qt's state at the time of the call.
 */
#include "ScreenDisplays.h"

#include <OutputKit/OutputLog.h>

#include <QCursor>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

namespace vesperon {

ScreenDisplays::ScreenDisplays(QObject* parent) : QObject(parent)
{
    // Without an application object nothing is connected, and that is not made up for later.
    auto* app = qGuiApp;
    if (!app)
        return;
    // Screens that already exist raise no screenAdded, so they are watched here.
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        notify();
    });
    // The screen is still listed while this signal runs; the notice waits for
    // the event loop so that the list no longer holds it.
    connect(app, &QGuiApplication::screenRemoved, this,
            [this] { QMetaObject::invokeMethod(this, &ScreenDisplays::notify, Qt::QueuedConnection); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenDisplays::notify);
}

void ScreenDisplays::watch(QScreen* screen)
{
    // Qt drops the connection when either end is destroyed, so a removed screen needs no
    // unwatching.
    connect(screen, &QScreen::geometryChanged, this, &ScreenDisplays::notify);
}

void ScreenDisplays::notify()
{
    if (onChanged)
        onChanged();
}

QList<DisplayScreen> ScreenDisplays::screens() const
{
    QList<QScreen*> ordered = QGuiApplication::screens();
    // With screens A, B, C and B primary the order becomes B, A, C. This also settles duplicates:
    // the first holder of an identifier is kept, so the primary screen is never the one left out.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        ordered.removeAll(primary);
        ordered.prepend(primary);
    }
    QList<DisplayScreen> list;
    QSet<quint32> seen;
    for (QScreen* screen : ordered) {
        const quint32 id = Displays::identifier(*screen);
        if (seen.contains(id)) {
            qCWarning(lcOutputKit) << "display" << screen->name() << "repeats identifier" << id << "and is left out";
            continue;
        }
        seen.insert(id);
        list.append({id, screen->name(), screen->geometry(), screen});
    }
    return list;
}

std::optional<quint32> ScreenDisplays::mainDisplay() const
{
    // The operator's display is the one holding the focused window, else the primary one.
    QScreen* screen = nullptr;
    // Null while no window of this application has the focus, for example when another program is
    // in front.
    if (QWindow* focus = QGuiApplication::focusWindow())
        screen = focus->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // Made the same way as in screens(), so the result can be looked up there; for a screen left
    // out as a duplicate it finds the entry that was kept.
    return Displays::identifier(*screen);
}

QPoint ScreenDisplays::pointerPosition() const
{
    // In Qt's global desktop coordinates, as are the geometries in screens(), so the two can be
    // compared directly.
    return QCursor::pos();
}

} // namespace vesperon

#include "moc_ScreenDisplays.cpp"
