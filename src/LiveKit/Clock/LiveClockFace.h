#pragma once

#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Clock/MessageState.h>

#include <functional>
#include <optional>

namespace vesperon {

class ClockAndNotice;

// The clock, the countdown and the notice as the live controller offers them.
// Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveClockFace {
public:
    // The clock and countdown on air and staged, and the notice. Showing, starting
    // and hiding honour the output lock; pausing, resuming, stopping and editing
    // do not, so a running countdown can always be brought under control.
    const ClockState& clock() const;
    void setClock(const ClockState& clock);
    const std::optional<ClockState>& stagedClock() const;
    void setStagedClock(const std::optional<ClockState>& clock);
    void editClock(const std::function<void(ClockState&)>& edit);
    void setCountdownZeroBehavior(ClockState::ZeroBehavior behavior);
    void setShowsClock(bool shows);
    void setShowsCountdown(bool shows);
    void startCountdown(int minutes);
    void pauseCountdown();
    void resumeCountdown();
    void stopCountdown();
    const MessageState& message() const;
    void setMessage(const MessageState& message);
    void showMessage();
    void hideMessage();

protected:
    ~LiveClockFace() = default;

    // The part that keeps the feature, owned by the live controller.
    virtual ClockAndNotice& clockPart() const = 0;
};

} // namespace vesperon
