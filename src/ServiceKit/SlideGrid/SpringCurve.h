#pragma once

#include <QEasingCurve>

namespace vesperon {

// The spring every drag animation uses, given as a response (the period of the
// undamped spring, seconds) and a damping fraction (1 is critically damped),
// turned into an easing curve over the time the spring takes to settle within
// a thousandth of its travel. The pointer-move spring is (0.28, 0.86), the
// drop spring (0.34, 0.82). Pure; any thread.
class SpringCurve {
public:
    SpringCurve(double responseSeconds, double dampingFraction);

    static SpringCurve dragging() { return SpringCurve(0.28, 0.86); }
    static SpringCurve dropping() { return SpringCurve(0.34, 0.82); }

    // Travel done after `seconds`, 0 at the start and tending to 1; an
    // underdamped spring passes 1 before it settles.
    double value(double seconds) const;
    // From the start until the travel stays within 0.001 of its end.
    double settleSeconds() const;
    int durationMs() const;
    // The two springs as easing curves over their `durationMs`, for
    // QVariantAnimation; each ends exactly at 1.
    static QEasingCurve draggingEasing();
    static QEasingCurve droppingEasing();

private:
    double m_response;
    double m_damping;
};

} // namespace vesperon
