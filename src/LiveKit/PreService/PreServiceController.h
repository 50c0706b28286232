#pragma once

#include <Platform/Core/EnumTable.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace vesperon {

class LiveController;

// The announcement loop that steps through the open song's slides while the
// congregation gathers, and the countdown to the service start. It owns no
// picture: every change goes through the live controller's own operations, so
// the output lock holds for it as for the operator. The loop stops by itself
// as soon as the audience picture differs from what the loop last sent.
//
// Guarantees: the tick timer exists only while the loop or the pre-service
// countdown runs; a tick that changes nothing notifies nobody. Settings live
// under "preService." in the program's user defaults, read once when made and
// written on every assignment.
// Lives on the main thread; the live controller owns it and outlives it.
class PreServiceController : public QObject {
    Q_OBJECT

public:
    enum class CountdownMode { time, duration };

    // What the audience screen shows, summed up; the loop compares it with
    // what it last sent to tell the operator's own changes.
    struct LiveMark {
        std::optional<QString> documentID;
        std::optional<int> liveIndex;
        bool isBlack = false;
        bool isCleared = false;
        bool showsOther = false;
        bool operator==(const LiveMark&) const = default;
    };

    // The title that tells the pre-service countdown from any other.
    static const QString countdownTitle;
    static const QString changedScreenReason;
    static const QString serviceStartReason;

    explicit PreServiceController(LiveController& live, QObject* parent = nullptr);
    ~PreServiceController() override;

    int loopInterval() const { return m_loopInterval; }
    void setLoopInterval(int seconds);
    CountdownMode countdownMode() const { return m_countdownMode; }
    void setCountdownMode(CountdownMode mode);
    int targetHour() const { return m_targetHour; }
    void setTargetHour(int hour);
    int targetMinute() const { return m_targetMinute; }
    void setTargetMinute(int minute);
    int durationMinutes() const { return m_durationMinutes; }
    void setDurationMinutes(int minutes);
    bool stopsLoopAtZero() const { return m_stopsLoopAtZero; }
    void setStopsLoopAtZero(bool stops);

    bool isLooping() const { return m_isLooping; }
    std::optional<int> secondsToNext() const { return m_secondsToNext; }
    std::optional<int> countdownSeconds() const { return m_countdownSeconds; }
    const std::optional<QString>& stopReason() const { return m_stopReason; }

    bool canLoop() const;
    bool isCountdownRunning() const;

    void startLoop();
    void stopLoop(const std::optional<QString>& reason);
    // True when the pre-service countdown runs afterwards.
    bool startCountdown();
    void stopCountdown();

    // The controller's clock (UTC); the live controller's by default.
    void setNow(std::function<QDateTime()> now);
    // Off, no timer is kept and a test drives tick() itself.
    void setRunsTimer(bool runs);
    bool hasTimer() const;

    void tick();
    std::optional<QDateTime> countdownTarget(const QDateTime& now) const;
    static LiveMark currentMark(const LiveController& live);

signals:
    // Any observed field: the six settings, isLooping, secondsToNext,
    // countdownSeconds, stopReason.
    void changed();

private:
    void refresh(const QDateTime& now);
    void ensureTimer();
    std::optional<double> countdownRemaining(const QDateTime& now) const;
    template <typename T> void publish(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    QPointer<LiveController> m_live;
    int m_loopInterval = 8;
    CountdownMode m_countdownMode = CountdownMode::time;
    int m_targetHour = 11;
    int m_targetMinute = 0;
    int m_durationMinutes = 5;
    bool m_stopsLoopAtZero = true;
    bool m_isLooping = false;
    std::optional<int> m_secondsToNext;
    std::optional<int> m_countdownSeconds;
    std::optional<QString> m_stopReason;
    std::function<QDateTime()> m_now;
    bool m_runsTimer = true;
    QTimer* m_timer = nullptr;
    std::optional<QDateTime> m_nextAdvance;
    std::optional<QDateTime> m_lastAdvance;
    std::optional<LiveMark> m_sentMark;
};

namespace CountdownModes {
inline constexpr auto table = makeEnumTable<PreServiceController::CountdownMode>({
    {PreServiceController::CountdownMode::time, "time", "시각"},
    {PreServiceController::CountdownMode::duration, "duration", "시간"},
});
} // namespace CountdownModes

} // namespace vesperon
