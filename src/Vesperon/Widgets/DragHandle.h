#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

namespace vesperon {

class ClickCatcher;

// The three-line grip of a reorderable item. A plain click does nothing; once
// the pointer has moved more than 6 points from the press it reports the press
// point, then every further point, and on release the release point with
// `ended` true. Points are in the handle's own coordinates. Main thread.
class DragHandle : public QWidget {
    Q_OBJECT
public:
    explicit DragHandle(QWidget* parent = nullptr);

    std::function<void(QPointF point, bool ended)> onMove;

    QSize sizeHint() const override { return QSize(24, 18); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ClickCatcher* m_catcher;
};

} // namespace vesperon
