#pragma once

#include <QEasingCurve>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <functional>

namespace vesperon {

// How one change of a drawn value travels: over `durationMs` along `curve`;
// a duration of 0 is a jump.
struct Motion {
    int durationMs = 0;
    QEasingCurve curve;

    static Motion jump() { return {}; }
    // Room made while the pointer moves.
    static Motion dragSpring();
    // Items going home once a drop has been applied.
    static Motion dropSpring();
    static Motion easeOut(int durationMs) { return {durationMs, QEasingCurve(QEasingCurve::OutCubic)}; }

    bool isJump() const { return durationMs <= 0; }
};

namespace MotionMath {

inline double mix(double from, double to, double t)
{
    return from + (to - from) * t;
}

inline QSizeF mix(const QSizeF& from, const QSizeF& to, double t)
{
    return {mix(from.width(), to.width(), t), mix(from.height(), to.height(), t)};
}

inline QRectF mix(const QRectF& from, const QRectF& to, double t)
{
    return {mix(from.x(), to.x(), t), mix(from.y(), to.y(), t), mix(from.width(), to.width(), t),
            mix(from.height(), to.height(), t)};
}

} // namespace MotionMath

// Values drawn per key (an offset per slide, a glow per group, a block per
// section) that travel to each new target from what is shown at that moment,
// so a target changed halfway through a glide turns smoothly instead of
// starting over. All keys of a track share one start time and one motion, as
// the changes that move them come together. Absent keys rest at the value
// type's zero (an offset of nothing, no glow), unless the track's keys appear
// where they are put (`appearAtTarget`: blocks that come into being are drawn
// where they stand, not grown from a point). Times are milliseconds of any
// steady clock. Pure; one thread.
template <typename Key, typename Value> class MotionTrack {
public:
    using Values = QHash<Key, Value>;

    explicit MotionTrack(bool appearAtTarget = false) : m_appearAtTarget(appearAtTarget) {}

    // A target equal to the one already set changes nothing: signals that
    // repeat a value do not restart a glide.
    void retarget(const Values& target, const Motion& motion, double now)
    {
        if (target == m_to && !(motion.isJump() && isMoving(now)))
            return;
        if (motion.isJump()) {
            m_from = target;
            m_to = target;
            m_motion = motion;
            m_start = now;
            return;
        }
        m_from = values(now);
        m_to = target;
        m_motion = motion;
        m_start = now;
    }

    Value value(const Key& key, double now) const
    {
        const auto to = m_to.constFind(key);
        const auto from = m_from.constFind(key);
        if (to == m_to.constEnd() && (m_appearAtTarget || from == m_from.constEnd()))
            return Value{};
        const Value end = to != m_to.constEnd() ? *to : Value{};
        const Value begin = from != m_from.constEnd() ? *from : (m_appearAtTarget ? end : Value{});
        return MotionMath::mix(begin, end, eased(now));
    }

    // Every key drawn now: a key leaving the target stays until it has reached
    // its rest, unless keys appear at their target (they also leave at once).
    Values values(double now) const
    {
        Values shown;
        for (auto it = m_to.cbegin(); it != m_to.cend(); ++it)
            shown.insert(it.key(), value(it.key(), now));
        if (!m_appearAtTarget && eased(now) != 1.0)
            for (auto it = m_from.cbegin(); it != m_from.cend(); ++it)
                if (!m_to.contains(it.key()))
                    shown.insert(it.key(), value(it.key(), now));
        return shown;
    }

    const Values& target() const { return m_to; }
    bool isMoving(double now) const { return !m_motion.isJump() && now - m_start < m_motion.durationMs; }

private:
    double eased(double now) const
    {
        if (m_motion.isJump())
            return 1;
        const double progress = std::clamp((now - m_start) / m_motion.durationMs, 0.0, 1.0);
        return progress >= 1 ? 1.0 : m_motion.curve.valueForProgress(progress);
    }

    bool m_appearAtTarget;
    Values m_from;
    Values m_to;
    Motion m_motion;
    double m_start = 0;
};

// Everything the slide grid draws in motion, on one clock: the cells' reflow
// offsets, the group blocks' reorder offsets (the dragged block itself follows
// the pointer and is not tracked), the group headers' reflow offsets, the
// content's tail, the group backdrops of a slide drag, the glow of landed
// cells and of a dropped group block, and the fading of a header whose group
// is about to vanish. With reduced motion every change is a jump. Tests give
// it a clock they step. Main thread only.
class GridMotion {
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<double()>;

    explicit GridMotion(Clock clock = {});

    double now() const { return m_clock(); }
    void setClock(Clock clock);
    bool reducedMotion() const { return m_reduced; }
    void setReducedMotion(bool reduced) { m_reduced = reduced; }
    // The motion a change is drawn with: a jump under reduced motion.
    Motion shown(const Motion& motion) const { return m_reduced ? Motion::jump() : motion; }

    MotionTrack<int, QSizeF> cellOffsets;
    MotionTrack<QString, double> blockOffsets;
    MotionTrack<QString, double> headerOffsets;
    // One key, the empty string.
    MotionTrack<QString, double> tail;
    MotionTrack<QString, QRectF> backdrops{true};
    // 1 while a cell has just landed, fading to 0.
    MotionTrack<int, double> cellGlow;
    // 1 while a group block has just been dropped, fading to 0.
    MotionTrack<QString, double> blockGlow;
    // 1 for a header whose group vanishes in the preview.
    MotionTrack<QString, double> headerFade;

    bool isMoving() const;

    static constexpr int cellGlowFadeMs = 300;
    static constexpr int blockGlowFadeMs = 250;

private:
    Clock m_clock;
    bool m_reduced = false;
};

} // namespace vesperon
