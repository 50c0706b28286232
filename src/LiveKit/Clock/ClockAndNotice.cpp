/*
 * Changes the clock and the notice by copying the current value, editing the copy and assigning it
 * whole through setClock, setStagedClock or setMessage. Those three are where the fields change;
 * the two for values on air also push an output update, while the staged one does not. The
 * countdown arithmetic is left to ClockEdits, with the time taken from the now hook. Settle
 * objects nest through these calls, so observers hear of an operation once, after its last step.
 */
#include "ClockAndNotice.h"

#include "ClockEdits.h"

#include <Platform/Log/Assert.h>

namespace vesperon {

ClockAndNotice::ClockAndNotice(LiveChanges& changes, Hooks hooks) : m_changes(changes), m_hooks(std::move(hooks))
{
    // The hooks are later called without a test, and calling an empty std::function throws, so all
    // six must be set.
    VESPERON_ASSERT(m_hooks.refusedByLock && m_hooks.stagesFirst && m_hooks.now && m_hooks.pushOutput &&
                    m_hooks.batch && m_hooks.clearSlideText);
}

// MARK: clock and countdown

void ClockAndNotice::setClock(const ClockState& clock)
{
    // Held until after pushOutput, so observers are told once the outputs have been given the new
    // clock.
    const LiveChanges::Settle settle(m_changes);
    m_changes.assign(m_clock, clock, clockGroup);
    m_hooks.pushOutput(false);
}

void ClockAndNotice::setStagedClock(const std::optional<ClockState>& clock)
{
    const LiveChanges::Settle settle(m_changes);
    m_changes.assign(m_stagedClock, clock, stagingGroup);
}

void ClockAndNotice::editClock(const std::function<void(ClockState&)>& edit)
{
    const LiveChanges::Settle settle(m_changes);
    // A staged clock takes the edit alone; the clock on air stays as it is until TAKE.
    if (m_stagedClock) {
        ClockState staged = *m_stagedClock;
        edit(staged);
        setStagedClock(staged);
        return;
    }
    ClockState live = m_clock;
    edit(live);
    setClock(live);
}

void ClockAndNotice::setCountdownZeroBehavior(ClockState::ZeroBehavior behavior)
{
    editClock([behavior](ClockState& clock) { clock.zeroBehavior = behavior; });
}

void ClockAndNotice::setShows(bool shows, bool ClockState::*part, bool ClockState::*otherPart)
{
    const LiveChanges::Settle settle(m_changes);
    if (shows && m_hooks.stagesFirst()) {
        // Starts from the clock on air when none is staged, so a part already showing there is
        // still showing after TAKE.
        ClockState staged = m_stagedClock.value_or(m_clock);
        staged.*part = true;
        setStagedClock(staged);
        return;
    }
    if (m_hooks.refusedByLock())
        return;
    if (m_stagedClock) {
        ClockState staged = *m_stagedClock;
        staged.*part = shows;
        // With clock and countdown both staged, hiding the clock leaves the countdown staged and
        // the clock on air untouched. Hiding the countdown next leaves nothing to show, so the
        // staged clock is dropped and the hiding goes on to the clock on air.
        if (shows || staged.*otherPart) {
            // A staged clock that still shows something keeps the change for TAKE.
            setStagedClock(staged);
            return;
        }
        setStagedClock(std::nullopt);
    }
    ClockState live = m_clock;
    live.*part = shows;
    setClock(live);
}

void ClockAndNotice::setShowsClock(bool shows)
{
    setShows(shows, &ClockState::showsClock, &ClockState::showsCountdown);
}

void ClockAndNotice::setShowsCountdown(bool shows)
{
    setShows(shows, &ClockState::showsCountdown, &ClockState::showsClock);
}

void ClockAndNotice::startCountdown(int minutes)
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    // The edits work in seconds: 5 minutes become 300.0.
    const double seconds = minutes * 60.0;
    if (m_hooks.stagesFirst()) {
        setStagedClock(ClockEdits::waitingCountdown(m_stagedClock.value_or(m_clock), seconds));
        return;
    }
    // Both steps change the picture; pushOutput does nothing inside a batch, so the outputs never
    // show the countdown over the slide text.
    m_hooks.batch([this, seconds] {
        setClock(ClockEdits::runningCountdown(m_clock, seconds, m_hooks.now()));
        // The slide stays on air; only its text is hidden while the countdown runs.
        m_hooks.clearSlideText();
    });
}

void ClockAndNotice::pauseCountdown()
{
    // Without a countdown there is no value, and no output update either. One already paused comes
    // back unchanged and is still pushed.
    if (const std::optional<ClockState> paused = ClockEdits::pausedCountdown(m_clock, m_hooks.now()))
        setClock(*paused);
}

void ClockAndNotice::resumeCountdown()
{
    if (const std::optional<ClockState> resumed = ClockEdits::resumedCountdown(m_clock, m_hooks.now()))
        setClock(*resumed);
}

void ClockAndNotice::stopCountdown()
{
    setClock(ClockEdits::stoppedCountdown(m_clock));
}

void ClockAndNotice::startCountdownUntil(const QDateTime& target, const QString& label)
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    // Goes on air in preview/program too, and leaves a staged clock in place.
    setClock(ClockEdits::countdownUntil(m_clock, target, label));
}

bool ClockAndNotice::takeStagedClock()
{
    if (!m_stagedClock)
        return false;
    const LiveChanges::Settle settle(m_changes);
    // Read, like the live value below, before the staged clock is emptied, as nothing can be read
    // from it afterwards.
    const bool countdown = m_stagedClock->showsCountdown;
    const ClockState live = ClockEdits::takenLive(*m_stagedClock, m_hooks.now());
    setStagedClock(std::nullopt);
    setClock(live);
    return countdown;
}

// MARK: notice

void ClockAndNotice::setMessage(const MessageState& message)
{
    const LiveChanges::Settle settle(m_changes);
    m_changes.assign(m_message, message, messageGroup);
    m_hooks.pushOutput(true);
}

void ClockAndNotice::showMessage()
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    // Returns before setMessage, so a notice without text causes no output update.
    if (m_message.drawnText().isEmpty())
        return;
    MessageState shown = m_message;
    shown.isVisible = true;
    setMessage(shown);
}

void ClockAndNotice::hideMessage()
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    // The lock is tested here and not in withdrawMessage, which clear-all needs to work under the
    // lock.
    withdrawMessage();
}

void ClockAndNotice::withdrawMessage()
{
    // Only the visibility changes; the text stays, so showMessage can bring the same notice back.
    MessageState hidden = m_message;
    hidden.isVisible = false;
    setMessage(hidden);
}

} // namespace vesperon
