#include "OutputWindow.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesperon {

OutputWindow::OutputWindow(Kind kind) : m_kind(kind)
{
    setColor(Qt::black);
    if (kind == Kind::display) {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    } else {
        setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint);
    }
}

void OutputWindow::cover(QScreen* screen, const QRect& frame)
{
    if (screen)
        setScreen(screen);
    setGeometry(frame);
    // Full screen keeps panels and docks off the projected picture. Not
    // showFullScreen(): it asks for activation, which an output never takes.
    setWindowStates(Qt::WindowFullScreen);
    if (!isVisible())
        setVisible(true);
}

QSize OutputWindow::keptAspect(const QSize& previous, const QSize& proposed, const QSize& aspect)
{
    if (proposed.isEmpty() || aspect.isEmpty())
        return proposed;
    const double ratio = double(aspect.width()) / aspect.height();
    bool followWidth = true;
    if (!previous.isEmpty()) {
        const double widthChange = std::abs(proposed.width() - previous.width()) / double(previous.width());
        const double heightChange = std::abs(proposed.height() - previous.height()) / double(previous.height());
        followWidth = widthChange >= heightChange;
    }
    if (followWidth)
        return QSize(proposed.width(), std::max(1, int(std::lround(proposed.width() / ratio))));
    return QSize(std::max(1, int(std::lround(proposed.height() * ratio))), proposed.height());
}

void OutputWindow::resizeEvent(QResizeEvent* event)
{
    QQuickWindow::resizeEvent(event);
    // A maximised or full-screen window has the size the window manager gives it.
    if (m_kind != Kind::share || m_keepingAspect ||
        windowStates().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize kept = keptAspect(event->oldSize(), event->size(), shareAspect);
    // A pixel of rounding is no reason to argue with the window manager.
    if (std::abs(kept.width() - event->size().width()) <= 1 && std::abs(kept.height() - event->size().height()) <= 1)
        return;
    m_keepingAspect = true;
    resize(kept);
    m_keepingAspect = false;
}

bool OutputWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (m_kind == Kind::display) {
            // A display window goes only when its role ends: the controller
            // that owns it hears of the close and removes it, so no role is
            // left recorded on a window that is gone.
            event->ignore();
            emit closedByUser();
            return true;
        }
        emit closedByUser();
    }
    return QQuickWindow::event(event);
}

} // namespace vesperon

#include "moc_OutputWindow.cpp"
