#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Clock/MessageState.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// The clock and countdown on air and staged, and the notice. Every change of
// the clock on air is one output update without animation, every change of
// the notice one with animation; a clock change in preview/program waits as
// the staged clock for TAKE and updates nothing. Showing, starting and hiding
// honour the output lock; pausing, resuming, stopping and editing do not, so
// a running countdown can always be brought under control.
// A part of the live controller, on the main thread.
class ClockAndNotice {
public:
    // What the part needs of the live controller that composes it.
    struct Hooks {
        // True, after recording the refusal, when the output lock forbids the operation.
        std::function<bool()> refusedByLock;
        // The preview/program mode: shown things wait for TAKE.
        std::function<bool()> stagesFirst;
        std::function<QDateTime()> now;
        // The owner's one output update; nothing inside a batch.
        std::function<void(bool animated)> pushOutput;
        // Runs changes so that the outputs get one update, animated, at the end.
        std::function<void(const std::function<void()>& changes)> batch;
        // Hides the slide text on air, the slide staying where it is.
        std::function<void()> clearSlideText;
    };

    ClockAndNotice(LiveChanges& changes, Hooks hooks);
    ClockAndNotice(const ClockAndNotice&) = delete;
    ClockAndNotice& operator=(const ClockAndNotice&) = delete;

    const ClockState& clock() const { return m_clock; }
    // One output update, changed or not; the lock is not consulted.
    void setClock(const ClockState& clock);
    const std::optional<ClockState>& stagedClock() const { return m_stagedClock; }
    // Stores without an output update: the preview shows the clock on air.
    void setStagedClock(const std::optional<ClockState>& clock);
    // Edits the staged clock when there is one, else the clock on air.
    void editClock(const std::function<void(ClockState&)>& edit);
    void setCountdownZeroBehavior(ClockState::ZeroBehavior behavior);
    void setShowsClock(bool shows);
    void setShowsCountdown(bool shows);
    // Direct: the countdown runs from now and the slide text is hidden, in one
    // update. Preview/program: a waiting countdown is staged.
    void startCountdown(int minutes);
    void pauseCountdown();
    void resumeCountdown();
    void stopCountdown();
    // Runs on air to a moment with a label (the pre-service countdown).
    void startCountdownUntil(const QDateTime& target, const QString& label);
    // TAKE: the staged clock goes on air, a waiting countdown starting now.
    // True when it shows a countdown, which goes out on a cleared screen.
    bool takeStagedClock();

    const MessageState& message() const { return m_message; }
    // One animated output update, changed or not; the lock is not consulted.
    void setMessage(const MessageState& message);
    // Nothing for a notice without text.
    void showMessage();
    void hideMessage();
    // Hides the notice whatever the lock says (clear-all).
    void withdrawMessage();

private:
    void setShows(bool shows, bool ClockState::*part, bool ClockState::*otherPart);

    LiveChanges& m_changes;
    Hooks m_hooks;
    ClockState m_clock;
    std::optional<ClockState> m_stagedClock;
    MessageState m_message;
};

} // namespace vesperon
