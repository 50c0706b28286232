/*
 * Runs a timed loop through the open slides and a countdown on the live controller's clock, both
 * driven by one timer. Starting either one arms the timer; a tick first checks that the screen is
 * still as the loop left it, then steps if due, ends a countdown that has reached zero and
 * republishes the seconds. The countdown is not stored here: whether it runs is read from the live
 * controller's ClockState. Settings are read once, in the constructor, and each setter publishes
 * its value before storing it.
 */
#include "PreServiceController.h"

#include "CaptureAndPage.h"
#include "ClockAndNotice.h"
#include "DocumentSession.h"
#include "LiveController.h"
#include "LiveKitLog.h"
#include "MediaOnAir.h"

#include <Platform/Settings.h>
#include <RenderKit/ClockState.h>

#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace vesperon {

// This title is also the countdown's mark: isCountdownRunning compares the clock's label with it,
// so a countdown under another label is left alone.
const QString PreServiceController::countdownTitle = QStringLiteral("예배 시작까지");
const QString PreServiceController::changedScreenReason = QStringLiteral("화면을 바꿔서 반복을 멈췄습니다");
const QString PreServiceController::serviceStartReason = QStringLiteral("예배 시작 시간이 되어 멈췄습니다");

namespace {

// The same names stand in PreServiceKeys.h. A value stored under an old name is no longer found
// once the name changes here.
const QString kLoopInterval = QStringLiteral("preService.loopInterval");
const QString kCountdownMode = QStringLiteral("preService.countdownMode");
const QString kTargetHour = QStringLiteral("preService.targetHour");
const QString kTargetMinute = QStringLiteral("preService.targetMinute");
const QString kDurationMinutes = QStringLiteral("preService.durationMinutes");
const QString kStopsLoopAtZero = QStringLiteral("preService.stopsLoopAtZero");

// Four ticks a second, so a due step or a new figure comes about a quarter second late at most
// while the event loop is free.
constexpr int kTickMs = 250;

// The settings file keeps every value as text, so a whole number written as
// text is the integer it was; "8.5", "abc" or a list are of another type.
std::optional<int> storedInteger(const QString& key)
{
    const QVariant stored = Settings::value(key);
    bool ok = false;
    qlonglong value = 0;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        value = stored.toLongLong(&ok);
        break;
    case QMetaType::QString:
        value = stored.toString().trimmed().toLongLong(&ok);
        break;
    default:
        return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    // Far outside any sensible setting either way; keeps the sign without overflow.
    return int(std::clamp<qlonglong>(value, -1000000, 1000000));
}

// Text counts only in exactly these lower-case spellings; "True" or "1" gives none, and the
// constructor's default applies.
std::optional<bool> storedBoolean(const QString& key)
{
    const QVariant stored = Settings::value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

void store(const QString& key, const QVariant& value)
{
    // The value holds for this run; only the next start forgets it.
    Settings::setDeferred(key, value, nullptr,
                          [key, value] { qCWarning(lcLiveKit) << "pre-service setting not stored:" << key << value; });
}

// Seconds rounded up, never below 0.
int wholeSeconds(double seconds)
{
    // NaN compares false with everything, so the test against 0 alone would let it through to the
    // conversion to int.
    if (std::isnan(seconds) || seconds <= 0)
        return 0;
    // Rounding up keeps 0 for the moment the time is really over: 0.2 gives 1 and 4.0 gives 4. The
    // cap comes before the conversion to int.
    return int(std::ceil(std::min(seconds, ClockState::maxFormattedSeconds)));
}

} // namespace

PreServiceController::PreServiceController(LiveController& live, QObject* parent)
    : QObject(parent), m_live(&live), m_now([guard = QPointer<LiveController>(&live)] {
        // The guard turns null when the live controller is destroyed; the time then comes from the
        // system clock.
        return guard ? guard->now() : QDateTime::currentDateTimeUtc();
    })
{
    // A missing or unreadable interval becomes 8; a stored 3 is raised to 5 and a stored 90
    // lowered to 60.
    m_loopInterval = std::clamp(storedInteger(kLoopInterval).value_or(8), 5, 60);
    // Only the exact word "duration" selects that mode; a missing value or any other word means a
    // time of day.
    const QVariant mode = Settings::value(kCountdownMode);
    m_countdownMode = mode.typeId() == QMetaType::QString && mode.toString() == u"duration" ? CountdownMode::duration
                                                                                            : CountdownMode::time;
    // These numbers are not brought into a range here: countdownTarget raises the minutes to at
    // least 1 and passes hour and minute to ClockState::today as they stand.
    m_targetHour = storedInteger(kTargetHour).value_or(11);
    m_targetMinute = storedInteger(kTargetMinute).value_or(0);
    m_durationMinutes = storedInteger(kDurationMinutes).value_or(5);
    m_stopsLoopAtZero = storedBoolean(kStopsLoopAtZero).value_or(true);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    // Qt's default coarse timer may stray by five percent of its interval; the precise type keeps
    // to milliseconds.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PreServiceController::tick);
}

PreServiceController::~PreServiceController() = default;

// MARK: settings

void PreServiceController::setLoopInterval(int seconds)
{
    publish(m_loopInterval, seconds);
    store(kLoopInterval, seconds);
    if (m_isLooping && m_lastAdvance) {
        // The new interval counts from the last step, not from now. With 20 seconds gone, a change
        // from 30 to 10 makes the step overdue and the next tick takes it; a change to 60 leaves
        // 40.
        m_nextAdvance = m_lastAdvance->addSecs(seconds);
        refresh(m_now());
    }
}

void PreServiceController::setCountdownMode(CountdownMode mode)
{
    // A countdown already running keeps the target it was started with; mode, hour, minute and
    // duration are used again at the next startCountdown.
    publish(m_countdownMode, mode);
    store(kCountdownMode, CountdownModes::table.word(mode));
}

void PreServiceController::setTargetHour(int hour)
{
    publish(m_targetHour, hour);
    store(kTargetHour, hour);
}

void PreServiceController::setTargetMinute(int minute)
{
    publish(m_targetMinute, minute);
    store(kTargetMinute, minute);
}

void PreServiceController::setDurationMinutes(int minutes)
{
    publish(m_durationMinutes, minutes);
    store(kDurationMinutes, minutes);
}

void PreServiceController::setStopsLoopAtZero(bool stops)
{
    publish(m_stopsLoopAtZero, stops);
    store(kStopsLoopAtZero, stops);
}

// MARK: queries

bool PreServiceController::canLoop() const
{
    return m_live && !m_live->editing().openSlides().isEmpty();
}

bool PreServiceController::isCountdownRunning() const
{
    if (!m_live)
        return false;
    const ClockState& clock = m_live->clockAndNotice().clock();
    return clock.showsCountdown && clock.countdownTarget && clock.countdownLabel == countdownTitle;
}

PreServiceController::LiveMark PreServiceController::currentMark(const LiveController& live)
{
    // Everything that tells whether the screen was changed from outside the loop. The document id
    // stays unset when no item is open.
    LiveMark mark;
    if (const LibraryItemPtr item = live.editing().openItem())
        mark.documentID = item->info.id;
    mark.liveIndex = live.liveIndex();
    mark.isBlack = live.isBlack();
    mark.isCleared = live.isCleared();
    // One flag stands for capture, web page and foreground media, so it changes when the first of
    // them goes live or the last one ends.
    mark.showsOther = live.captureAndPage().captureLive() || live.captureAndPage().webPageLive() ||
                      live.media().foregroundMedia().has_value();
    return mark;
}

std::optional<QDateTime> PreServiceController::countdownTarget(const QDateTime& now) const
{
    if (m_countdownMode == CountdownMode::time)
        return ClockState::today(m_targetHour, m_targetMinute, now);
    // A duration of 0 or less counts as one minute. Widening to 64 bits before multiplying keeps
    // large values from overflowing int.
    return now.addSecs(qint64(std::max(m_durationMinutes, 1)) * 60);
}

// MARK: commands

void PreServiceController::startLoop()
{
    if (!canLoop())
        return;
    LiveController& live = *m_live;
    if (live.isOutputLocked()) {
        // Refused, and recorded as such, so the control window shows the lock.
        live.jumpToSlide(0);
        return;
    }
    const int count = int(live.editing().openSlides().size());
    const std::optional<int> onAir = live.liveIndex();
    // The loop begins at the slide on air when its index fits the open slides, otherwise at the
    // first: of 5 slides, index 3 stays and index 7 starts at 0.
    live.jumpToSlide(onAir && *onAir >= 0 && *onAir < count ? *onAir : 0);
    const QDateTime now = m_now();
    publish(m_isLooping, true);
    publish(m_stopReason, std::optional<QString>());
    // Must be taken after the jump, which may itself change the live index; an earlier mark could
    // make the first tick stop the loop as if someone had changed the screen.
    m_sentMark = currentMark(live);
    m_lastAdvance = now;
    m_nextAdvance = now.addSecs(m_loopInterval);
    refresh(now);
    ensureTimer();
}

void PreServiceController::stopLoop(const std::optional<QString>& reason)
{
    // Without a reason, any earlier stop reason is cleared. The timer goes on if the countdown
    // still needs it.
    publish(m_isLooping, false);
    publish(m_stopReason, reason);
    m_nextAdvance.reset();
    m_lastAdvance.reset();
    m_sentMark.reset();
    publish(m_secondsToNext, std::optional<int>());
    ensureTimer();
}

bool PreServiceController::startCountdown()
{
    if (!m_live)
        return false;
    const std::optional<QDateTime> target = countdownTarget(m_now());
    if (!target)
        return false;
    m_live->clockAndNotice().startCountdownUntil(*target, countdownTitle);
    refresh(m_now());
    ensureTimer();
    // The answer is read back from the clock instead of being assumed from the call above.
    return isCountdownRunning();
}

void PreServiceController::stopCountdown()
{
    if (!isCountdownRunning())
        return;
    m_live->clockAndNotice().stopCountdown();
    publish(m_countdownSeconds, std::optional<int>());
    ensureTimer();
}

// MARK: tick

void PreServiceController::tick()
{
    if (!m_live)
        return;
    LiveController& live = *m_live;
    const QDateTime now = m_now();
    if (m_isLooping) {
        const int count = int(live.editing().openSlides().size());
        // This check comes before the step, so the loop gives way to a changed screen instead of
        // jumping over it.
        if (!m_sentMark || *m_sentMark != currentMark(live)) {
            stopLoop(changedScreenReason);
        } else if (count == 0) {
            stopLoop(std::nullopt);
        } else if (m_nextAdvance && now >= *m_nextAdvance) {
            if (!live.isOutputLocked()) {
                // Wraps around: of 4 slides, index 3 leads to 0. With no live index, -1 + 1 also
                // gives 0.
                live.jumpToSlide((live.liveIndex().value_or(-1) + 1) % count);
                // The loop's own jump becomes the new reference; without this the next tick would
                // take it for a change from outside.
                m_sentMark = currentMark(live);
            }
            // Under the lock the slide stays and the step waits one more interval.
            m_lastAdvance = now;
            // Counted from this tick, so after a long stall the loop takes one step and does not
            // catch up on the missed ones.
            m_nextAdvance = now.addSecs(m_loopInterval);
        }
    }
    if (isCountdownRunning()) {
        if (const std::optional<double> left = countdownRemaining(now); left && *left <= 0) {
            // Whatever the clock's zero behaviour, the pre-service countdown leaves the screens.
            live.clockAndNotice().stopCountdown();
            if (m_stopsLoopAtZero && m_isLooping)
                stopLoop(serviceStartReason);
        }
    }
    // Runs after both parts above, so a loop or countdown that ended in this tick is published as
    // having no seconds left.
    refresh(now);
    ensureTimer();
}

std::optional<double> PreServiceController::countdownRemaining(const QDateTime& now) const
{
    // Uses m_live unchecked: callers must first see isCountdownRunning return true, which it does
    // not without a live controller.
    const ClockState& clock = m_live->clockAndNotice().clock();
    // A paused countdown reports its frozen rest, so the passing of its target time does not end
    // it.
    if (clock.pausedRemaining)
        return clock.pausedRemaining;
    if (clock.countdownTarget)
        return double(now.msecsTo(*clock.countdownTarget)) / 1000.0;
    return std::nullopt;
}

void PreServiceController::refresh(const QDateTime& now)
{
    std::optional<int> next;
    // Set only while looping, as stopLoop resets it; otherwise no seconds are published.
    if (m_nextAdvance)
        next = wholeSeconds(double(now.msecsTo(*m_nextAdvance)) / 1000.0);
    publish(m_secondsToNext, next);

    std::optional<int> left;
    if (isCountdownRunning()) {
        if (const std::optional<double> remaining = countdownRemaining(now))
            left = wholeSeconds(*remaining);
    }
    publish(m_countdownSeconds, left);
}

// MARK: timer

void PreServiceController::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void PreServiceController::setRunsTimer(bool runs)
{
    // Turning this off stops the ticking only; the loop and countdown keep their state.
    m_runsTimer = runs;
    ensureTimer();
}

bool PreServiceController::hasTimer() const
{
    return m_timer->isActive();
}

void PreServiceController::ensureTimer()
{
    // A stopped timer is as good as none; stopping (not deleting) it is safe
    // from inside its own tick.
    const bool wanted = m_runsTimer && (m_isLooping || isCountdownRunning());
    // Starting an active QTimer restarts its period, so one that already runs is left alone.
    if (wanted && !m_timer->isActive())
        m_timer->start();
    else if (!wanted && m_timer->isActive())
        m_timer->stop();
}

} // namespace vesperon

#include "moc_PreServiceController.cpp"
