/*
 * Turns the clock and countdown settings plus a given moment into display strings, and maps the
 * two enums to names, labels and positions. The current time is always passed in, so equal inputs
 * give equal texts within one time zone. A countdown flows from remaining() through the zero
 * behaviour into format(), and displayedText() joins it with the clock text. The enum helpers rest
 * on allCases(), which fromString() searches.
 */
#include "ClockState.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace vesperon {

std::optional<double> ClockState::remaining(const QDateTime& now) const
{
    // The frozen value wins even when a target is also set, so the countdown stands still while
    // paused.
    if (pausedRemaining)
        return pausedRemaining;
    // Keeps the fraction of a second and turns negative once the target has passed;
    // countdownText() relies on that sign.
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
    // The zero behaviour starts exactly at the target: with 0.4 seconds left the text is still
    // "0:01", because format() rounds up.
    if (r > 0) {
        text = format(r);
    } else {
        switch (zeroBehavior) {
        case ZeroBehavior::hold:
            text = format(0);
            break;
        case ZeroBehavior::hide:
            // Leaves before the label is added, so the label disappears together with the time.
            return std::nullopt;
        case ZeroBehavior::countUp:
            // The sign is flipped because format() turns negatives into 0. At the target this
            // reads "+0:00", and 0.2 seconds later already "+0:01".
            text = QStringLiteral("+") + format(-r);
            break;
        }
    }
    // An empty label is skipped so that the text does not begin with a stray space.
    if (labelled && countdownLabel && !countdownLabel->isEmpty())
        return *countdownLabel + QLatin1Char(' ') + text;
    return text;
}

QString ClockState::displayedText(const QDateTime& now) const
{
    const QString clock = showsClock ? timeText(now, uses24Hour, showsSeconds) : QString();
    // The bar stays even when one or both sides are empty, so a lone clock text cannot equal a
    // lone countdown text.
    return clock + QLatin1Char('|') + countdownText(now, true).value_or(QString());
}

QString ClockState::timeText(const QDateTime& date, bool uses24Hour, bool showsSeconds)
{
    // The C locale writes AM/PM in English and digits in ASCII whatever the
    // desktop's language, so every output shows the same string.
    static const QString formats[2][2] = {{QStringLiteral("h:mm AP"), QStringLiteral("h:mm:ss AP")},
                                          {QStringLiteral("HH:mm"), QStringLiteral("HH:mm:ss")}};
    // The first index picks 12 or 24 hours, the second adds seconds. Converting to local time
    // first lets callers pass a moment in any time zone.
    return QLocale::c().toString(date.toLocalTime(), formats[uses24Hour ? 1 : 0][showsSeconds ? 1 : 0]);
}

QString ClockState::format(double seconds)
{
    // A NaN, an infinity or a huge number never reaches the integer conversion.
    double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, maxFormattedSeconds);
    // Rounded before it is split, so the carry reaches minutes and hours: 59.2 becomes 60 and
    // reads "1:00", and 3599.5 becomes 3600 and reads "1:00:00".
    const qint64 s = static_cast<qint64>(std::ceil(clamped));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    // 3661 seconds give 1, 1 and 1, shown as "1:01:01"; the leading field is not padded.
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

std::optional<QDateTime> ClockState::today(int hour, int minute, const QDateTime& after)
{
    // Checked before any date arithmetic, so the conversions below start from a valid moment and a
    // valid time of day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !after.isValid())
        return std::nullopt;
    // The day is taken in local time, since a reference held in UTC can carry a different date
    // near midnight.
    const QDateTime local = after.toLocalTime();
    // A time that does not exist that day (a daylight-saving gap) is what Qt
    // makes of it, or nothing when Qt calls it invalid.
    const QDateTime candidate(local.date(), QTime(hour, minute, 0), Qt::LocalTime);
    // Equality counts as past: 19:30 asked for at exactly 19:30:00 gives nothing, and so does
    // 19:30 asked for at 20:00, as the search does not move on to tomorrow.
    if (!candidate.isValid() || candidate <= after)
        return std::nullopt;
    return candidate;
}

namespace Corners {

const QList<ClockState::Corner>& allCases()
{
    using C = ClockState::Corner;
    // Listed row by row from the top left. The list is static because callers receive a reference
    // to it, and a new corner must be added here for fromString() to find it.
    static const QList<C> cases{C::topLeft, C::top,        C::topRight, C::left,       C::center,
                                C::right,   C::bottomLeft, C::bottom,   C::bottomRight};
    return cases;
}

QString toString(ClockState::Corner corner)
{
    using C = ClockState::Corner;
    // These names are what fromString() compares with, so changing one also changes which strings
    // it accepts.
    switch (corner) {
    case C::topLeft:
        return QStringLiteral("topLeft");
    case C::top:
        return QStringLiteral("top");
    case C::topRight:
        return QStringLiteral("topRight");
    case C::left:
        return QStringLiteral("left");
    case C::center:
        return QStringLiteral("center");
    case C::right:
        return QStringLiteral("right");
    case C::bottomLeft:
        return QStringLiteral("bottomLeft");
    case C::bottom:
        return QStringLiteral("bottom");
    case C::bottomRight:
        return QStringLiteral("bottomRight");
    }
    return {};
}

std::optional<ClockState::Corner> fromString(const QString& raw)
{
    // The match is exact and case-sensitive: "topLeft" is found, while "topleft" or an empty
    // string gives nothing.
    for (ClockState::Corner c : allCases())
        if (toString(c) == raw)
            return c;
    return std::nullopt;
}

QString label(ClockState::Corner corner)
{
    using C = ClockState::Corner;
    // Korean text for display only; fromString() does not accept it.
    switch (corner) {
    case C::topLeft:
        return QStringLiteral("왼쪽 위");
    case C::top:
        return QStringLiteral("위");
    case C::topRight:
        return QStringLiteral("오른쪽 위");
    case C::left:
        return QStringLiteral("왼쪽");
    case C::center:
        return QStringLiteral("가운데");
    case C::right:
        return QStringLiteral("오른쪽");
    case C::bottomLeft:
        return QStringLiteral("왼쪽 아래");
    case C::bottom:
        return QStringLiteral("아래");
    case C::bottomRight:
        return QStringLiteral("오른쪽 아래");
    }
    return {};
}

// A fraction of the free width: with 800 units left over, 0.5 means an offset of 400 and 1.0 the
// full 800.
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
    // Reached only by a value outside the enum, which falls back to the middle.
    return 0.5;
}

// Works like anchorX() along the height, so the pair (1.0, 0.0) is the top right corner.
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
    using Z = ClockState::ZeroBehavior;
    // Also the search list of fromString(), so a behaviour left out here could not be read back
    // from its name.
    static const QList<Z> cases{Z::hold, Z::hide, Z::countUp};
    return cases;
}

QString toString(ClockState::ZeroBehavior behavior)
{
    using Z = ClockState::ZeroBehavior;
    switch (behavior) {
    case Z::hold:
        return QStringLiteral("hold");
    case Z::hide:
        return QStringLiteral("hide");
    case Z::countUp:
        return QStringLiteral("countUp");
    }
    return {};
}

std::optional<ClockState::ZeroBehavior> fromString(const QString& raw)
{
    // Unknown names give nothing rather than a default, which leaves the choice of a fallback to
    // the caller.
    for (ClockState::ZeroBehavior z : allCases())
        if (toString(z) == raw)
            return z;
    return std::nullopt;
}

QString label(ClockState::ZeroBehavior behavior)
{
    using Z = ClockState::ZeroBehavior;
    switch (behavior) {
    case Z::hold:
        return QStringLiteral("0:00에서 멈춤");
    case Z::hide:
        return QStringLiteral("사라짐");
    case Z::countUp:
        return QStringLiteral("초과 시간 표시");
    }
    // A value outside the enum gets an empty label.
    return {};
}

} // namespace ZeroBehaviors

} // namespace vesperon
