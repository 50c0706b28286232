#pragma once

#include <Platform/Core/EnumTable.h>
#include <SongKit/Values/RVColor.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// What the clock and countdown overlay shows: a wall clock and a countdown,
// each in one of nine places. A plain value that travels inside every
// OutputState; the audience picture, the stage display, the phone remote and
// the clock card all take their texts from the functions here, so every place
// shows the same strings. Pure functions only; any thread may use a copy.
struct ClockState {
    enum class Corner { topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight };
    enum class ZeroBehavior { hold, hide, countUp };

    bool showsClock = false;
    bool uses24Hour = false;
    bool showsSeconds = false;
    Corner clockCorner = Corner::topRight;
    bool showsCountdown = false;
    std::optional<QDateTime> countdownTarget;
    // When set, the countdown is frozen at this many seconds.
    std::optional<double> pausedRemaining;
    Corner countdownCorner = Corner::center;
    ZeroBehavior zeroBehavior = ZeroBehavior::hold;
    // Written in front of the countdown; never trimmed.
    std::optional<QString> countdownLabel;
    // Countdown font size as a fraction of the picture's height; the clock uses half.
    double scale = 0.12;
    RVColor color{1, 1, 1, 1};
    bool drawsShadow = true;

    bool operator==(const ClockState&) const = default;

    // pausedRemaining when set, else the seconds from now to the target, else nothing.
    std::optional<double> remaining(const QDateTime& now) const;
    // A target is set (a paused countdown has none).
    bool isCountdownRunning() const { return countdownTarget.has_value(); }
    // Whether a once-a-second check can change what is shown: the clock is on,
    // or the countdown is on with a target or a frozen remainder.
    bool needsTicking() const;

    // Nothing when the clock is off; else timeText with this state's flags.
    std::optional<QString> clockText(const QDateTime& now) const;
    // For the stage display and the phone remote: always with seconds, even with the clock off.
    QString stageClockText(const QDateTime& now) const;
    // Nothing when the countdown is off, has no target or remainder, or has run
    // out under ZeroBehavior::hide; "label 4:59" when labelled and a label is set.
    std::optional<QString> countdownText(const QDateTime& now, bool labelled) const;
    // What the overlay shows at a moment: clock text (or ""), "|", countdown text
    // (or ""). Two moments with the same text draw the same picture.
    QString displayedText(const QDateTime& now) const;

    // The moment in the device's time zone: "19:05", "19:05:09", "7:05 PM", "7:05:09 PM".
    static QString timeText(const QDateTime& date, bool uses24Hour, bool showsSeconds);
    // A duration rounded up to whole seconds: "0:59", "1:01", "1:00:00". Negative
    // and NaN count as 0; durations beyond maxFormattedSeconds show that limit.
    static QString format(double seconds);
    // The next hour:minute:00 of the reference's day in the device's time zone,
    // only when it is strictly later than the reference; nothing otherwise or
    // for an hour or minute out of range. A time skipped by a daylight-saving
    // change gives the moment of the change; a repeated time its first occurrence.
    static std::optional<QDateTime> today(int hour, int minute, const QDateTime& after);

    // About 11 years: far beyond any service, small enough for exact integers.
    static constexpr double maxFormattedSeconds = 359999999.0;
};

namespace Corners {
inline constexpr auto table = makeEnumTable<ClockState::Corner>({
    {ClockState::Corner::topLeft, "topLeft", "왼쪽 위"},
    {ClockState::Corner::top, "top", "위"},
    {ClockState::Corner::topRight, "topRight", "오른쪽 위"},
    {ClockState::Corner::left, "left", "왼쪽"},
    {ClockState::Corner::center, "center", "가운데"},
    {ClockState::Corner::right, "right", "오른쪽"},
    {ClockState::Corner::bottomLeft, "bottomLeft", "왼쪽 아래"},
    {ClockState::Corner::bottom, "bottom", "아래"},
    {ClockState::Corner::bottomRight, "bottomRight", "오른쪽 아래"},
});
const QList<ClockState::Corner>& allCases();
QString label(ClockState::Corner corner);
// Where text sits in the free space: x from the left, y from the top, 0 to 1.
double anchorX(ClockState::Corner corner);
double anchorY(ClockState::Corner corner);
} // namespace Corners

namespace ZeroBehaviors {
inline constexpr auto table = makeEnumTable<ClockState::ZeroBehavior>({
    {ClockState::ZeroBehavior::hold, "hold", "0:00에서 멈춤"},
    {ClockState::ZeroBehavior::hide, "hide", "사라짐"},
    {ClockState::ZeroBehavior::countUp, "countUp", "초과 시간 표시"},
});
const QList<ClockState::ZeroBehavior>& allCases();
QString label(ClockState::ZeroBehavior behavior);
} // namespace ZeroBehaviors

} // namespace vesperon
