#include "OutputWindow.h"

#include <QEvent>
#include <QScreen>

namespace vesperon {

OutputWindow::OutputWindow(Kind kind)
    : m_kind(kind)
{
    setColor(Qt::black);
    if (kind == Kind::display) {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    } else {
        setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                 | Qt::WindowMinMaxButtonsHint);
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

bool OutputWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Close)
        emit closedByUser();
    return QQuickWindow::event(event);
}

} // namespace vesperon

#include "moc_OutputWindow.cpp"
