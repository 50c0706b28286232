#pragma once

#include <Platform/Core/EnumTable.h>

#include <QString>

namespace vesperon {

// Where a request to end the program comes from.
enum class QuitSource {
    quitCommand,     // the program's own quit controls: "앱 종료…" and the settings window's "앱 종료"
    closeButton,     // the control window's close button
    quitShortcut,    // Ctrl+Q
    windowManager,   // a quit asked of the application by the desktop (a quit event)
    sessionManager,  // the session manager ending the session (log-out, restart, shut-down)
    systemShutdown,  // logind preparing to shut down or restart
    terminateSignal, // SIGTERM
    interruptSignal, // SIGINT
};

// What the quit controller knows when it decides.
struct QuitState {
    bool allowsQuit = false;        // set by the program's own quit controls, never reset
    bool sessionEnding = false;     // the session manager has announced the end of the session
    bool backupDue = false;         // the backup plan asks for a backup on quit and an account is signed in
    bool quitBackupStarted = false; // the quit-time backup runs already

    bool operator==(const QuitState&) const = default;
};

enum class QuitVerdict {
    refuse,          // beep, alert, keep running
    quitAfterBackup, // run the quit-time backup, then end
    quitNow,         // clear the snapshot and end
};

// An ending the system needs: the session manager, logind and the two signals,
// and a desktop quit request while the session manager is ending the session.
// Such an ending is let through without turning quit protection off, so a
// log-out that is cancelled afterwards leaves the program protected.
bool isSystemEnding(QuitSource source, const QuitState& state);

// The one rule that decides every quit. Pure.
QuitVerdict decideQuit(QuitSource source, const QuitState& state);

namespace QuitSources {
// The words the log names each source by.
inline constexpr auto table = makeEnumTable<QuitSource>({
    {QuitSource::quitCommand, "quitCommand"},
    {QuitSource::closeButton, "closeButton"},
    {QuitSource::quitShortcut, "quitShortcut"},
    {QuitSource::windowManager, "windowManager"},
    {QuitSource::sessionManager, "sessionManager"},
    {QuitSource::systemShutdown, "systemShutdown"},
    {QuitSource::terminateSignal, "terminateSignal"},
    {QuitSource::interruptSignal, "interruptSignal"},
});
} // namespace QuitSources

} // namespace vesperon
