#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vesperon {

// A transparent click and drag surface laid over or behind a view's content.
// It reports every press at once with its click count and modifier keys,
// turns a drag of more than 6 points into a move of the pressed thing (when
// canDrag answers true) or a marquee, and leaves right clicks and context
// menus to the widget underneath. Points are in the catcher's own
// coordinates, y growing downward. Main thread only.
class ClickCatcher : public QWidget {
    Q_OBJECT
public:
    // A drag starts only when the mouse is strictly farther than this from the press.
    static constexpr double dragThreshold = 6.0;

    explicit ClickCatcher(QWidget* parent = nullptr);

    // Called at the press (not at the release): 1, then 2 for a double click.
    std::function<void(int clickCount, Qt::KeyboardModifiers modifiers)> onClick;
    // Asked on every drag event past the threshold: whether the drag moves the pressed thing.
    std::function<bool()> canDrag;
    // A point, and whether it is the gesture's last report (at the release).
    std::function<void(QPointF point, bool ended)> onMarquee;
    std::function<void(QPointF point, bool ended)> onMove;

    bool isPressed() const { return m_pressedAt.has_value(); }
    bool isMarqueeing() const { return m_marqueeing; }
    bool isMoving() const { return m_moving; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void press(QMouseEvent* event);
    int clickCountFor(const QMouseEvent* event);
    QPointF inWindow(const QMouseEvent* event) const;
    QPointF fromWindow(QPointF point) const;

    // Where the button went down, in window coordinates: the gesture's
    // threshold is measured there even if the catcher moves meanwhile.
    std::optional<QPointF> m_pressedAt;
    bool m_marqueeing = false;
    bool m_moving = false;

    // The previous press, for counting clicks.
    std::optional<QPointF> m_lastPressAt;
    quint64 m_lastPressTime = 0;
    int m_clickCount = 0;
};

} // namespace vesperon
