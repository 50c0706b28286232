#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace vesperon {

class SlideFrameStore;
class SlideSelection;

// The rubber band drawn while the operator drags across empty grid space, and
// the rules that drive it: a marquee replaces the selection with the cells it
// meets (never adds to it) and drops an anchor it no longer covers.
// `rectChanged` fires only on a real change. Main thread only.
class SlideMarquee : public QObject {
    Q_OBJECT

public:
    // What a drag change did: nothing (the drag began on a cell), started a
    // marquee (the view then ends any inline edit) or moved it.
    enum class Step { none, started, moved };

    explicit SlideMarquee(QObject* parent = nullptr);

    const std::optional<QRectF>& rect() const { return m_rect; }
    void setRect(const std::optional<QRectF>& rect);
    const std::optional<QPointF>& origin() const { return m_origin; }
    void setOrigin(const std::optional<QPointF>& origin) { m_origin = origin; }

    // One change of the grid's background drag from `start` to `current`;
    // `song` is the song key the grid is focused on.
    Step change(const QPointF& start, const QPointF& current, const SlideFrameStore& frames, std::optional<int> song,
                SlideSelection& selection);
    // The drag ended: no marquee; the selection stays.
    void end();

Q_SIGNALS:
    void rectChanged();

private:
    std::optional<QRectF> m_rect;
    std::optional<QPointF> m_origin;
};

} // namespace vesperon
