#include "SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesperon {

namespace {

constexpr double tolerance = 0.001;

} // namespace

SpringCurve::SpringCurve(double responseSeconds, double dampingFraction)
    // A response of zero or less, or a damping of zero or less, would never
    // settle or divide by zero: take the smallest sensible spring instead.
    : m_response(std::isfinite(responseSeconds) && responseSeconds > 0.01 ? responseSeconds : 0.01)
    , m_damping(std::isfinite(dampingFraction) && dampingFraction > 0.05 ? dampingFraction : 0.05)
{
}

double SpringCurve::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / m_response;
    const double zeta = m_damping;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * seconds);
        return 1 - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    if (zeta == 1)
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    return 1 - (r2 * std::exp(r1 * seconds) - r1 * std::exp(r2 * seconds)) / (r2 - r1);
}

double SpringCurve::settleSeconds() const
{
    const double omega = 2 * std::numbers::pi / m_response;
    if (m_damping < 1) {
        // The swing stays inside an envelope decaying at ζω, 1 / √(1 − ζ²) high at the start.
        const double amplitude = 1 / std::sqrt(1 - m_damping * m_damping);
        return std::log(amplitude / tolerance) / (m_damping * omega);
    }
    // Without a swing the travel only grows: walk on from the slowest rate's
    // estimate until it is within tolerance.
    const double rate = omega * (m_damping - std::sqrt(m_damping * m_damping - 1));
    double seconds = std::log(1 / tolerance) / rate;
    while (1 - value(seconds) > tolerance)
        seconds *= 1.1;
    return seconds;
}

int SpringCurve::durationMs() const
{
    return int(std::lround(settleSeconds() * 1000));
}

namespace {

// QEasingCurve takes a plain function, so each spring the program animates
// with is a function of its own.
qreal springProgress(const SpringCurve& spring, double totalSeconds, qreal progress)
{
    if (progress >= 1)
        return 1;
    return spring.value(progress * totalSeconds);
}

qreal draggingProgress(qreal progress)
{
    static const SpringCurve spring = SpringCurve::dragging();
    static const double total = spring.settleSeconds();
    return springProgress(spring, total, progress);
}

qreal droppingProgress(qreal progress)
{
    static const SpringCurve spring = SpringCurve::dropping();
    static const double total = spring.settleSeconds();
    return springProgress(spring, total, progress);
}

QEasingCurve customCurve(QEasingCurve::EasingFunction function)
{
    QEasingCurve curve;
    curve.setCustomType(function);
    return curve;
}

} // namespace

QEasingCurve SpringCurve::draggingEasing()
{
    return customCurve(&draggingProgress);
}

QEasingCurve SpringCurve::droppingEasing()
{
    return customCurve(&droppingProgress);
}

} // namespace vesperon
