#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>

namespace vesperon::test {

// Drags the divider before pane `index` of the splitter by `distance` points
// along its orientation, as the operator does with the mouse.
inline void dragDivider(QSplitter& splitter, int index, int distance)
{
    QSplitterHandle* handle = splitter.handle(index);
    const QPointF start = QRectF(handle->rect()).center();
    const QPointF offset = splitter.orientation() == Qt::Horizontal ? QPointF(distance, 0) : QPointF(0, distance);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapTo(handle->window(), at), handle->mapToGlobal(at), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + offset, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + offset, Qt::LeftButton, Qt::NoButton);
}

} // namespace vesperon::test
