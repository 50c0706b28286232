/*
 * Brings windows back onto the control window's screen by two paths that meet in keepInside(). The
 * application-wide filter judges a widget at its own Show, Move and Resize events, while the
 * screen signals start a timer whose handler judges the visible top-level widgets together. Both
 * ask keeps() first. The target comes from area(), worked out afresh at each judgement, so it
 * follows the control window to another screen.
 */
#include "ScreenKeeper.h"

#include "ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace vesperon {

ScreenKeeper* ScreenKeeper::install(QWidget& controlWindow)
{
    auto* keeper = new ScreenKeeper(controlWindow);
    // On the application object the filter sees an event before the widget it is meant for. Qt
    // drops the filter by itself when the keeper is deleted with the control window.
    QCoreApplication::instance()->installEventFilter(keeper);
    return keeper;
}

ScreenKeeper::ScreenKeeper(QWidget& controlWindow)
    : QObject(&controlWindow), m_controlWindow(controlWindow), m_displaysChanged(new QTimer(this))
{
    // Each start() restarts the single shot, so a screen removed and two others resized in one
    // burst lead to one pass, run once control is back in the event loop.
    m_displaysChanged->setSingleShot(true);
    m_displaysChanged->setInterval(0);
    connect(m_displaysChanged, &QTimer::timeout, this, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && keeps(*widget))
                keepInside(*widget);
        }
    });
    const auto* app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        keepAllSoon();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &ScreenKeeper::keepAllSoon);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenKeeper::keepAllSoon);
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
}

void ScreenKeeper::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenKeeper::keepAllSoon);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenKeeper::keepAllSoon);
}

void ScreenKeeper::keepAllSoon()
{
    m_displaysChanged->start();
}

bool ScreenKeeper::keeps(const QWidget& widget) const
{
    // A child widget's position is relative to its parent, so only windows can be compared with a
    // screen in global coordinates.
    if (!widget.isWindow() || &widget == &m_controlWindow)
        return false;
    if (widget.testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    return !widget.windowFlags().testFlag(Qt::WindowTransparentForInput);
}

QRect ScreenKeeper::area() const
{
    // By the window's middle rather than QWidget::screen(), which some
    // platforms update only after the window has settled on its new screen.
    const QScreen* screen = QGuiApplication::screenAt(m_controlWindow.frameGeometry().center());
    // No screen holds the middle when the window lies mostly beyond an edge; the screen Qt has on
    // record serves then.
    if (!screen)
        screen = m_controlWindow.screen();
    return screen ? screen->availableGeometry() : QRect();
}

bool ScreenKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return false;
    if (m_placing || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A move or resize of a hidden window is only preparation: it is judged when it shows.
    if (type != QEvent::Show && !widget->isVisible())
        return false;
    if (!keeps(*widget))
        return false;
    keepInside(*widget);
    if (type == QEvent::Show) {
        // A window's frame is known only once the platform has shown and
        // decorated it, which moves nothing Qt reports here: judged again then.
        QTimer::singleShot(0, this, [this, shown = QPointer<QWidget>(widget)] {
            if (shown && shown->isVisible())
                keepInside(*shown);
        });
    }
    // The event is never used up: the widget still handles its own show, move or resize.
    return false;
}

void ScreenKeeper::keepInside(QWidget& widget)
{
    const QRect frame = widget.frameGeometry();
    // An empty area() gives the frame back unchanged, so nothing moves while no screen is known.
    const QRect placed = ScreenPlacement::inside(frame, area());
    if (placed == frame)
        return;
    // move() and setGeometry() can deliver their events before they return, and eventFilter()
    // would then come back in here. The rollback resets the flag on every way out.
    QScopedValueRollback<bool> placing(m_placing, true);
    if (placed.size() == frame.size()) {
        // A window's position is its frame's.
        widget.move(placed.topLeft());
        return;
    }
    // setGeometry() takes the client area without the frame, so the decoration is measured and
    // taken off again. With borders of 4 on the left and right, a frame cut to 1920 wide at x 0
    // gives a client 1912 wide at x 4.
    const QRect client = widget.geometry();
    const QMargins decoration(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                              frame.bottom() - client.bottom());
    widget.setGeometry(placed.marginsRemoved(decoration));
}

} // namespace vesperon

#include "moc_ScreenKeeper.cpp"
