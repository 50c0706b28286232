/*
 * Turns each quit request into a verdict and carries it out. request hands decideQuit a snapshot
 * of the state; a refusal is only reported, while an allowed quit saves pending edits and reaches
 * finish, at once or through the backup's callback. Once finish has run, further requests answer
 * quitNow and do nothing else.
 */
#include "QuitController.h"

#include "VesperonLog.h"

#include <ServiceKit/Session/SessionStore.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vesperon {

QuitController::QuitController(QObject* parent) : QObject(parent)
{
    m_sessionEndingGrace.setSingleShot(true);
    connect(&m_sessionEndingGrace, &QTimer::timeout, this, &QuitController::cancelSessionEnding);
    onRefused = [] {
        QApplication::beep();
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Vesperon"), refusalText(), QMessageBox::NoButton);
        alert.addButton(refusalButton(), QMessageBox::AcceptRole);
        alert.setWindowModality(Qt::ApplicationModal);
        alert.exec();
    };
    onExit = [](int code) { QCoreApplication::exit(code); };
}

QString QuitController::refusalText()
{
    return QStringLiteral("실수로 종료되지 않도록 막혀 있습니다");
}

QString QuitController::refusalButton()
{
    return QStringLiteral("확인");
}

// A repeated announcement restarts the grace at its full length.
void QuitController::beginSessionEnding(int graceMs)
{
    m_state.sessionEnding = true;
    m_sessionEndingGrace.start(graceMs);
}

void QuitController::cancelSessionEnding()
{
    m_sessionEndingGrace.stop();
    m_state.sessionEnding = false;
}

// Out of line: the header knows SessionStore only by name.
void QuitController::setSession(SessionStore* session)
{
    m_session = session;
}

void QuitController::quitFromCommand()
{
    m_state.allowsQuit = true;
    request(QuitSource::quitCommand);
}

QuitVerdict QuitController::request(QuitSource source)
{
    if (m_ended)
        return QuitVerdict::quitNow;
    // Whether a backup is due is asked afresh on a copy, so m_state holds no stale answer. Both
    // functions must be set, because calling an empty std::function throws.
    QuitState state = m_state;
    state.backupDue = m_backup.isDue && m_backup.run && m_backup.isDue();
    const QuitVerdict verdict = decideQuit(source, state);
    switch (verdict) {
    case QuitVerdict::refuse:
        qCInfo(lcVesperon) << "quit refused:" << QuitSources::table.word(source);
        emit refused(source);
        if (onRefused)
            onRefused();
        break;
    case QuitVerdict::quitAfterBackup:
        qCInfo(lcVesperon) << "quit allowed after the backup:" << QuitSources::table.word(source);
        // Set before the backup runs, so a request arriving meanwhile is decided with it.
        m_state.quitBackupStarted = true;
        emit quitting(source);
        if (savePendingEdits)
            savePendingEdits();
        // The guard makes a late callback harmless if this object is gone by then.
        m_backup.run([guard = QPointer<QuitController>(this)] {
            if (guard)
                guard->finish();
        });
        break;
    case QuitVerdict::quitNow:
        qCInfo(lcVesperon) << "quit allowed:" << QuitSources::table.word(source);
        emit quitting(source);
        if (savePendingEdits)
            savePendingEdits();
        finish();
        break;
    }
    return verdict;
}

void QuitController::finish()
{
    // A second arrival, such as the backup's callback after a quitNow, must not clear the session
    // or exit again.
    if (m_ended)
        return;
    m_ended = true;
    if (m_session)
        m_session->clear();
    if (onExit)
        onExit(0);
}

} // namespace vesperon

#include "moc_QuitController.cpp"
