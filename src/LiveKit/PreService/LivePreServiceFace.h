#pragma once

#include <LiveKit/PreService/PreServiceController.h>

#include <QString>

#include <optional>

namespace vesperon {

// The announcement loop and the pre-service countdown as the live controller
// offers them. Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LivePreServiceFace {
public:
    using PreServiceCountdownMode = PreServiceController::CountdownMode;

    // The announcement loop and the pre-service countdown, made on first use.
    int announcementLoopInterval() const;
    void setAnnouncementLoopInterval(int seconds);
    PreServiceCountdownMode preServiceCountdownMode() const;
    void setPreServiceCountdownMode(PreServiceCountdownMode mode);
    int preServiceTargetHour() const;
    void setPreServiceTargetHour(int hour);
    int preServiceTargetMinute() const;
    void setPreServiceTargetMinute(int minute);
    int preServiceDurationMinutes() const;
    void setPreServiceDurationMinutes(int minutes);
    bool stopsAnnouncementLoopAtZero() const;
    void setStopsAnnouncementLoopAtZero(bool stops);
    bool isAnnouncementLooping() const;
    std::optional<int> secondsToNextAnnouncement() const;
    std::optional<int> preServiceCountdownSeconds() const;
    const std::optional<QString>& announcementStopReason() const;
    bool canLoopAnnouncements() const;
    bool isPreServiceCountdownRunning() const;
    void startAnnouncementLoop();
    void stopAnnouncementLoop(const std::optional<QString>& reason);
    bool startPreServiceCountdown();
    void stopPreServiceCountdown();
    void setPreServiceRunsTimer(bool runs);
    bool preServiceHasTimer() const;
    void tickPreService();

protected:
    ~LivePreServiceFace() = default;

    // The part that keeps the feature, owned by the live controller.
    virtual PreServiceController& preServiceController() const = 0;
};

} // namespace vesperon
