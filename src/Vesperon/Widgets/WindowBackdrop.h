#pragma once

#include <QWidget>

namespace vesperon {

// The root content of a dressed window: paints the full-bleed window gradient
// under its children. Main thread.
class WindowBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit WindowBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesperon
