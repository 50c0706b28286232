#pragma once

#include <QWidget>

#include <functional>

namespace vesperon {

class DragHandle;

// A drag handle for hosts that need only to know whether the drag goes on
// or has ended; the pointer itself is read by the reorder model. Main thread.
class PanelDragHandle : public QWidget {
    Q_OBJECT
public:
    explicit PanelDragHandle(QWidget* parent = nullptr);

    std::function<void(bool ended)> onMove;

    DragHandle* handle() const { return m_handle; }

private:
    DragHandle* m_handle;
};

} // namespace vesperon
