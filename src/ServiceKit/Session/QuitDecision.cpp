#include "QuitDecision.h"

namespace vesperon {

bool isSystemEnding(QuitSource source, const QuitState& state)
{
    switch (source) {
    case QuitSource::sessionManager:
    case QuitSource::systemShutdown:
    case QuitSource::terminateSignal:
    case QuitSource::interruptSignal:
        return true;
    case QuitSource::windowManager:
        // The session manager ends a session by asking every application to quit.
        return state.sessionEnding;
    case QuitSource::quitCommand:
    case QuitSource::closeButton:
    case QuitSource::quitShortcut:
        return false;
    }
    return false;
}

QuitVerdict decideQuit(QuitSource source, const QuitState& state)
{
    // The program's own quit controls set the permission before they ask.
    const bool allowed = state.allowsQuit || isSystemEnding(source, state) || source == QuitSource::quitCommand;
    if (!allowed)
        return QuitVerdict::refuse;
    // A closed window never ends the program, whatever was allowed before.
    if (source == QuitSource::closeButton)
        return QuitVerdict::refuse;
    if (state.backupDue && !state.quitBackupStarted)
        return QuitVerdict::quitAfterBackup;
    return QuitVerdict::quitNow;
}

} // namespace vesperon
