/*
 * Wraps a DragHandle in a layout without margins and passes its reports on with the point left
 * out, keeping only the ended flag.
 */
#include "PanelDragHandle.h"

#include "DragHandle.h"

#include <QHBoxLayout>

namespace vesperon {

PanelDragHandle::PanelDragHandle(QWidget* parent) : QWidget(parent), m_handle(new DragHandle(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_handle);
    m_handle->onMove = [this](QPointF, bool ended) {
        if (onMove)
            onMove(ended);
    };
}

} // namespace vesperon

#include "moc_PanelDragHandle.cpp"
