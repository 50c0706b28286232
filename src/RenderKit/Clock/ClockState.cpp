#include "ClockState.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace vesperon {

std::optional<double> ClockState::remaining(const QDateTime& now) const
{
    if (pausedRemaining)
        return pausedRemaining;
    if (countdownTarget)
        return static_cast<double>(now.msecsTo(*countdownTarget)) / 1000.0;
    return std::nullopt;
}

bool ClockState::needsTicking() const
{
    return showsClock || (showsCountdown && (countdownTarget || pausedRemaining));
}

std::optional<QString> ClockState::clockText(const QDateTime& now) const
{
    if (!showsClock)
        return std::nullopt;
    return timeText(now, uses24Hour, showsSeconds);
}

QString ClockState::stageClockText(const QDateTime& now) const
{
    return timeText(now, uses24Hour, true);
}

std::optional<QString> ClockState::countdownText(const QDateTime& now, bool labelled) const
{
    if (!showsCountdown)
        return std::nullopt;
    const std::optional<double> left = remaining(now);
    if (!left)
        return std::nullopt;
    const double r = *left;
    QString text;
    if (r > 0) {
        text = format(r);
    } else {
        switch (zeroBehavior) {
        case ZeroBehavior::hold:
            text = format(0);
            break;
        case ZeroBehavior::hide:
            return std::nullopt;
        case ZeroBehavior::countUp:
            text = QStringLiteral("+") + format(-r);
            break;
        }
    }
    if (labelled && countdownLabel && !countdownLabel->isEmpty())
        return *countdownLabel + QLatin1Char(' ') + text;
    return text;
}

QString ClockState::displayedText(const QDateTime& now) const
{
    const QString clock = showsClock ? timeText(now, uses24Hour, showsSeconds) : QString();
    return clock + QLatin1Char('|') + countdownText(now, true).value_or(QString());
}

QString ClockState::timeText(const QDateTime& date, bool uses24Hour, bool showsSeconds)
{
    // The C locale writes AM/PM in English and digits in ASCII whatever the
    // desktop's language, so every output shows the same string.
    static const QString formats[2][2] = {{QStringLiteral("h:mm AP"), QStringLiteral("h:mm:ss AP")},
                                          {QStringLiteral("HH:mm"), QStringLiteral("HH:mm:ss")}};
    return QLocale::c().toString(date.toLocalTime(), formats[uses24Hour ? 1 : 0][showsSeconds ? 1 : 0]);
}

QString ClockState::format(double seconds)
{
    // A NaN, an infinity or a huge number never reaches the integer conversion.
    double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, maxFormattedSeconds);
    const qint64 s = static_cast<qint64>(std::ceil(clamped));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

std::optional<QDateTime> ClockState::today(int hour, int minute, const QDateTime& after)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !after.isValid())
        return std::nullopt;
    const QDate day = after.toLocalTime().date();
    const QTime wanted(hour, minute, 0);
    // The wall-clock time read as if it were UTC; each offset the day has
    // turns it into a candidate moment. Qt alone would call a time in a
    // daylight-saving gap invalid and pick the later of a repeated hour.
    const qint64 wall = QDateTime(day, wanted, Qt::UTC).toMSecsSinceEpoch();
    const int offsetBefore = day.startOfDay().offsetFromUtc();
    const int offsetAfter = day.endOfDay().offsetFromUtc();
    const auto localAt = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime(); };
    std::optional<qint64> found;
    for (const int offset : {offsetBefore, offsetAfter}) {
        const qint64 moment = wall - qint64(offset) * 1000;
        const QDateTime local = localAt(moment);
        // The first of a repeated time is the earlier moment.
        if (local.date() == day && local.time() == wanted && (!found || moment < *found))
            found = moment;
    }
    if (!found && offsetAfter > offsetBefore) {
        // Skipped by a clock moved forward: the next time that exists is the
        // moment of the change, the first whose wall-clock time is not before
        // the wanted one.
        qint64 low = wall - qint64(offsetAfter) * 1000;
        qint64 high = wall - qint64(offsetBefore) * 1000;
        const auto reached = [&](qint64 ms) {
            const QDateTime local = localAt(ms);
            return local.date() > day || (local.date() == day && local.time() >= wanted);
        };
        if (!reached(low) && reached(high)) {
            while (high - low > 1) {
                const qint64 middle = low + (high - low) / 2;
                (reached(middle) ? high : low) = middle;
            }
            found = high;
        }
    }
    if (!found)
        return std::nullopt;
    const QDateTime candidate = localAt(*found);
    if (candidate <= after)
        return std::nullopt;
    return candidate;
}

namespace Corners {

const QList<ClockState::Corner>& allCases()
{
    static const QList<ClockState::Corner> cases = table.values();
    return cases;
}

QString label(ClockState::Corner corner)
{
    return table.label(corner);
}

double anchorX(ClockState::Corner corner)
{
    using C = ClockState::Corner;
    switch (corner) {
    case C::topLeft:
    case C::left:
    case C::bottomLeft:
        return 0.0;
    case C::top:
    case C::center:
    case C::bottom:
        return 0.5;
    case C::topRight:
    case C::right:
    case C::bottomRight:
        return 1.0;
    }
    return 0.5;
}

double anchorY(ClockState::Corner corner)
{
    using C = ClockState::Corner;
    switch (corner) {
    case C::topLeft:
    case C::top:
    case C::topRight:
        return 0.0;
    case C::left:
    case C::center:
    case C::right:
        return 0.5;
    case C::bottomLeft:
    case C::bottom:
    case C::bottomRight:
        return 1.0;
    }
    return 0.5;
}

} // namespace Corners

namespace ZeroBehaviors {

const QList<ClockState::ZeroBehavior>& allCases()
{
    static const QList<ClockState::ZeroBehavior> cases = table.values();
    return cases;
}

QString label(ClockState::ZeroBehavior behavior)
{
    return table.label(behavior);
}

} // namespace ZeroBehaviors

} // namespace vesperon
