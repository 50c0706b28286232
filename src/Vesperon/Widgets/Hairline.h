#pragma once

#include <QWidget>

namespace vesperon {

// The 1-point separator line in the hairline colour: 1 point tall and as wide
// as its place, or 1 point wide and as tall when vertical. Main thread.
class Hairline : public QWidget {
    Q_OBJECT
public:
    enum class Orientation { horizontal, vertical };

    explicit Hairline(Orientation orientation = Orientation::horizontal, QWidget* parent = nullptr);

    bool isVertical() const { return m_orientation == Orientation::vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Orientation m_orientation;
};

} // namespace vesperon
