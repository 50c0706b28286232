/*
 * Steps the open song's slides at a fixed interval and runs a countdown on the live controller's
 * clock, both driven by tick(). After each jump the loop records a mark of what is live; a tick
 * that finds a different mark stops the loop instead of stepping. The countdown itself lives in
 * the shared ClockState and is recognised there by its title. Commands change the state first,
 * then refresh() publishes the seconds and ensureTimer() starts or stops the timer to match.
 * Fields that callers observe change through publish(), which signals real changes only.
 */
#include "PreServiceController.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveParts.h>
#include <LiveKit/LiveKitLog.h>
#include <LiveKit/Media/MediaOnAir.h>
#include "PreServiceKeys.h"

#include <Platform/Settings/Settings.h>
#include <RenderKit/Clock/ClockState.h>

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vesperon {

const QString PreServiceController::countdownTitle = QStringLiteral("예배 시작까지");
const QString PreServiceController::changedScreenReason = QStringLiteral("화면을 바꿔서 반복을 멈췄습니다");
const QString PreServiceController::serviceStartReason = QStringLiteral("예배 시작 시간이 되어 멈췄습니다");

namespace {

// Four rounds a second, so a displayed second lags by about a quarter of a second at most while
// the event loop is free.
constexpr int kTickMs = 250;

template <typename T> void store(const SettingKey<T>& key, const T& value)
{
    // The value holds for this run; only the next start forgets it.
    Settings::setDeferred(key, value, nullptr, [name = key.name(), stored = key.toStored(value)] {
        qCWarning(lcLiveKit) << "pre-service setting not stored:" << name << stored;
    });
}

// Seconds rounded up, never below 0.
int wholeSeconds(double seconds)
{
    // NaN has to be caught before the cast, as converting it to int is undefined. Rounding up
    // means 0.2 shows as 1, and 0 appears only when the time is up.
    if (std::isnan(seconds) || seconds <= 0)
        return 0;
    return int(std::ceil(std::min(seconds, ClockState::maxFormattedSeconds)));
}

} // namespace

PreServiceController::PreServiceController(LiveController& live, QObject* parent)
    : QObject(parent), m_live(&live), m_now([guard = QPointer<LiveController>(&live)] {
        // The guard lets the clock outlast the live controller: once that is gone, the system's
        // UTC time is used.
        return guard ? guard->now() : QDateTime::currentDateTimeUtc();
    })
{
    // Assigned directly rather than through publish(), as nothing can be connected to changed()
    // yet.
    m_loopInterval = Settings::get(PreServiceKeys::loopInterval);
    m_countdownMode = Settings::get(PreServiceKeys::countdownMode);
    m_targetHour = Settings::get(PreServiceKeys::targetHour);
    m_targetMinute = Settings::get(PreServiceKeys::targetMinute);
    m_durationMinutes = Settings::get(PreServiceKeys::durationMinutes);
    m_stopsLoopAtZero = Settings::get(PreServiceKeys::stopsLoopAtZero);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PreServiceController::tick);
}

PreServiceController::~PreServiceController() = default;

// MARK: settings

void PreServiceController::setLoopInterval(int seconds)
{
    publish(m_loopInterval, seconds);
    store(PreServiceKeys::loopInterval, seconds);
    // Counts again from the last step, not from now. With a step at 10:00:00, changing 8 to 20
    // seconds at 10:00:05 leaves 15; changing to 3 puts the step in the past, so the next tick
    // takes it.
    if (m_isLooping && m_lastAdvance) {
        m_nextAdvance = m_lastAdvance->addSecs(seconds);
        refresh(m_now());
    }
}

// The mode and the time settings below are read when a countdown starts; one already running keeps
// its target.
void PreServiceController::setCountdownMode(CountdownMode mode)
{
    publish(m_countdownMode, mode);
    store(PreServiceKeys::countdownMode, mode);
}

void PreServiceController::setTargetHour(int hour)
{
    publish(m_targetHour, hour);
    store(PreServiceKeys::targetHour, hour);
}

void PreServiceController::setTargetMinute(int minute)
{
    publish(m_targetMinute, minute);
    store(PreServiceKeys::targetMinute, minute);
}

void PreServiceController::setDurationMinutes(int minutes)
{
    publish(m_durationMinutes, minutes);
    store(PreServiceKeys::durationMinutes, minutes);
}

void PreServiceController::setStopsLoopAtZero(bool stops)
{
    publish(m_stopsLoopAtZero, stops);
    store(PreServiceKeys::stopsLoopAtZero, stops);
}

// MARK: queries

bool PreServiceController::canLoop() const
{
    return m_live && !m_live->openSlides().isEmpty();
}

// A countdown with another title does not count, so stopCountdown() and tick() leave it alone.
bool PreServiceController::isCountdownRunning() const
{
    if (!m_live)
        return false;
    const ClockState& clock = m_live->clock();
    return clock.showsCountdown && clock.countdownTarget && clock.countdownLabel == countdownTitle;
}

PreServiceController::LiveMark PreServiceController::currentMark(const LiveController& live)
{
    LiveMark mark;
    if (const LibraryItemPtr item = live.openItem())
        mark.documentID = item->info.id;
    mark.liveIndex = live.liveIndex();
    mark.isBlack = live.isBlack();
    mark.isCleared = live.isCleared();
    mark.showsOther = live.captureLive() || live.webPageLive() || live.foregroundMedia().has_value();
    return mark;
}

std::optional<QDateTime> PreServiceController::countdownTarget(const QDateTime& now) const
{
    // May come back empty, in which case startCountdown() gives up.
    if (m_countdownMode == CountdownMode::time)
        return ClockState::today(m_targetHour, m_targetMinute, now);
    // A duration below 1 counts as one minute: 0 gives 60 seconds, 5 gives 300. The widening comes
    // before the multiplication, so large values do not overflow int.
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
    const int count = int(live.openSlides().size());
    const std::optional<int> onAir = live.liveIndex();
    // Begins with the slide already live if its index fits: with 5 slides, 3 stays 3, while 7 or
    // no live slide gives 0.
    live.jumpToSlide(onAir && *onAir >= 0 && *onAir < count ? *onAir : 0);
    const QDateTime now = m_now();
    publish(m_isLooping, true);
    publish(m_stopReason, std::optional<QString>());
    // Must follow the jump; a mark taken before it would differ at the first tick and end the
    // loop.
    m_sentMark = currentMark(live);
    m_lastAdvance = now;
    m_nextAdvance = now.addSecs(m_loopInterval);
    refresh(now);
    ensureTimer();
}

// Sets the reason even when no loop runs, and an empty one clears the previous text. Clearing
// m_nextAdvance makes later refreshes publish no seconds.
void PreServiceController::stopLoop(const std::optional<QString>& reason)
{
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
    LiveParts(*m_live).clockAndNotice().startCountdownUntil(*target, countdownTitle);
    refresh(m_now());
    ensureTimer();
    return isCountdownRunning();
}

void PreServiceController::stopCountdown()
{
    // Also covers a live controller that is gone, so m_live can be used below.
    if (!isCountdownRunning())
        return;
    m_live->stopCountdown();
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
        const int count = int(live.openSlides().size());
        // Checked before any step, so a change made by the operator is not overwritten by the next
        // slide. The empty-song check that follows keeps the remainder below from dividing by
        // zero.
        if (!m_sentMark || *m_sentMark != currentMark(live)) {
            stopLoop(changedScreenReason);
        } else if (count == 0) {
            stopLoop(std::nullopt);
        } else if (m_nextAdvance && now >= *m_nextAdvance) {
            if (!live.isOutputLocked()) {
                // Wraps at the end: with 4 slides, 3 is followed by 0. With no slide live, -1 + 1
                // gives 0 as well.
                live.jumpToSlide((live.liveIndex().value_or(-1) + 1) % count);
                m_sentMark = currentMark(live);
            }
            // Under the lock the slide stays and the step waits one more interval.
            m_lastAdvance = now;
            // Counted from now, not from the missed time, so a long stall costs one step and not a
            // burst of them.
            m_nextAdvance = now.addSecs(m_loopInterval);
        }
    }
    if (isCountdownRunning()) {
        if (const std::optional<double> left = countdownRemaining(now); left && *left <= 0) {
            // Whatever the clock's zero behaviour, the pre-service countdown leaves the screens.
            live.stopCountdown();
            // A loop that already stopped earlier in this tick keeps the reason it was given
            // there.
            if (m_stopsLoopAtZero && m_isLooping)
                stopLoop(serviceStartReason);
        }
    }
    // Comes after the loop and countdown work, so the published seconds belong to the state this
    // tick leaves behind.
    refresh(now);
    ensureTimer();
}

// Needs a live controller: callers check m_live or isCountdownRunning() first. A paused countdown
// reports its frozen rest, whatever the target says.
std::optional<double> PreServiceController::countdownRemaining(const QDateTime& now) const
{
    const ClockState& clock = m_live->clock();
    if (clock.pausedRemaining)
        return clock.pausedRemaining;
    if (clock.countdownTarget)
        return double(now.msecsTo(*clock.countdownTarget)) / 1000.0;
    return std::nullopt;
}

// Publishes whole seconds, so 7.75 and 7.5 left both give 8 and the second of them signals
// nothing. The countdown value becomes empty also when the countdown was ended elsewhere.
void PreServiceController::refresh(const QDateTime& now)
{
    std::optional<int> next;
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
    // The function must be callable, since m_now() is called without a test and an empty
    // std::function throws.
    m_now = std::move(now);
}

void PreServiceController::setRunsTimer(bool runs)
{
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
    // A running timer is left alone, because start() would begin its interval again and put off
    // the tick that is due.
    if (wanted && !m_timer->isActive())
        m_timer->start();
    else if (!wanted && m_timer->isActive())
        m_timer->stop();
}

} // namespace vesperon

#include "moc_PreServiceController.cpp"
