#include "OutputQuickWindow.h"

#include <QResizeEvent>

namespace vesperon {

OutputQuickWindow::OutputQuickWindow(const SlideTheme& theme, QWindow* parent) : QQuickWindow(parent)
{
    setColor(Qt::black);
    m_view = new SlideOutputView(theme, contentItem());
    m_view->setSize(QSizeF(width(), height()));
}

OutputQuickWindow::~OutputQuickWindow()
{
    // The view's players and items go before the scene graph that draws them.
    delete m_view;
}

void OutputQuickWindow::resizeEvent(QResizeEvent* event)
{
    QQuickWindow::resizeEvent(event);
    m_view->setSize(QSizeF(event->size()));
}

} // namespace vesperon

#include "moc_OutputQuickWindow.cpp"
