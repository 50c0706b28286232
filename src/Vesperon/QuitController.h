#pragma once

#include <ServiceKit/Session/QuitDecision.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace vesperon {

class SessionStore;

// The one place that decides whether the program ends. Every way of asking
// comes here with its source: the program's own quit controls, the control
// window's close button, Ctrl+Q, a desktop quit request, the session manager,
// logind and SIGTERM/SIGINT. The decision is decideQuit(); this object carries
// it out: a refusal beeps and shows the alert, an allowed quit first writes
// the edits still waiting for their autosave, then runs the backup the plan
// asks for on quit, removes the session snapshot and ends the event loop with
// exit(), which asks no window whether it may close.
// Main thread only.
class QuitController : public QObject {
    Q_OBJECT

public:
    // The backup the plan asks for on quit. Set by the start-up sequence.
    struct QuitBackup {
        // The plan's triggers hold onQuit and an account is signed in.
        std::function<bool()> isDue;
        // Runs the backup and calls finished on the main thread when it has
        // ended, whatever its outcome.
        std::function<void(std::function<void()> finished)> run;
    };

    // How long a desktop quit request counts as part of a session ending the
    // session manager announced; afterwards the ending counts as cancelled.
    static constexpr int kSessionEndingGraceMs = 120000;

    explicit QuitController(QObject* parent = nullptr);

    // Asks to end the program; answers what was decided.
    QuitVerdict request(QuitSource source);
    // The program's own quit controls: allow quitting from now on, then ask.
    void quitFromCommand();

    bool allowsQuit() const { return m_state.allowsQuit; }
    void setAllowsQuit(bool allows) { m_state.allowsQuit = allows; }
    const QuitState& state() const { return m_state; }

    // The session manager announced the end of the session (its commit-data
    // request). Until it ends or the grace runs out, a desktop quit request is
    // the session's ending and is let through.
    void beginSessionEnding(int graceMs = kSessionEndingGraceMs);
    // The session carries on: quit protection is as it was before.
    void cancelSessionEnding();

    void setSession(SessionStore* session);
    void setBackup(QuitBackup backup) { m_backup = std::move(backup); }
    bool hasEnded() const { return m_ended; }

    // Writes the edits that wait for a later save, within its own time limit.
    // Called once an ending is allowed, before the quit-time backup (which
    // then holds them) and before the event loop ends. Set by the application.
    std::function<void()> savePendingEdits;

    // The refusal the operator sees: the system beep and the alert
    // "실수로 종료되지 않도록 막혀 있습니다" with "확인". Tests replace it.
    std::function<void()> onRefused;
    // Ends the event loop; tests replace it.
    std::function<void(int code)> onExit;

    static QString refusalText();
    static QString refusalButton();

signals:
    void refused(vesperon::QuitSource source);
    void quitting(vesperon::QuitSource source);

private:
    void finish();

    QuitState m_state;
    QTimer m_sessionEndingGrace;
    QPointer<SessionStore> m_session;
    QuitBackup m_backup;
    bool m_ended = false;
};

} // namespace vesperon
