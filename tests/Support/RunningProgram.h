#pragma once

// The real program started and driven through its automation hook, in a
// home that outlives one run (a restart finds what the last run left).
#include "ChildHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <utility>

namespace vesperon::test {

// A home for the program: its data, configuration and runtime folders, kept
// across several runs so that a restart finds what the last run left.
class ProgramHome {
public:
    explicit ProgramHome(QString root) : m_root(std::move(root)) {}

    QString root() const { return m_root; }
    QString path(const QString& relative) const { return QDir(m_root).filePath(relative); }
    QString sessionFile() const { return path(QStringLiteral("data/Vesperon/session.json")); }

    bool make() const
    {
        if (!ChildHome::makeFolders(m_root))
            return false;
        // An operator in the middle of a service has long closed the welcome
        // sheet, which would otherwise hold the keys.
        if (!QDir().mkpath(path(QStringLiteral("config/Vesperon"))))
            return false;
        QFile settings(path(QStringLiteral("config/Vesperon/Vesperon.conf")));
        return settings.open(QIODevice::WriteOnly) && settings.write("[General]\nhasSeenWelcome=true\n") > 0;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = ChildHome::environmentFor(m_root);
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("vesperon.app.info=true\nvesperon.service.info=true\nvesperon.automation.info=true"));
        return env;
    }

private:
    QString m_root;
};

// One run of the real program and the test's end of its automation
// connection. Every wait is bounded: a dead or silent program answers with
// an error instead of a hang.
class RunningProgram {
public:
    static constexpr int startMs = 60000;
    static constexpr int replyMs = 30000;

    QProcess process;
    QByteArray log;

    RunningProgram(const ProgramHome& home, QProcessEnvironment environment)
        : RunningProgram(home.root(), std::move(environment))
    {
    }

    // The automation socket goes in `socketFolder`, which the caller keeps for the whole run.
    RunningProgram(QString socketFolder, QProcessEnvironment environment)
        : m_socketFolder(std::move(socketFolder)), m_environment(std::move(environment))
    {
    }

    ~RunningProgram()
    {
        if (isRunning()) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    bool start(const QString& executable) { return launch(executable) && awaitConnection(); }

    // Starts the program and returns as soon as it runs; awaitConnection()
    // then waits for its hook (a test starting two programs at once).
    bool launch(const QString& executable)
    {
        // A fresh server name per run: a killed run leaves its socket file behind.
        const QString name = QDir(m_socketFolder).filePath(QStringLiteral("automation-%1").arg(++s_runs));
        QLocalServer::removeServer(name);
        if (!m_server.listen(name))
            return false;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(executable, {QStringLiteral("--automation=") + m_server.fullServerName()});
        return process.waitForStarted(startMs);
    }

    // False when the program ended or never connected within startMs.
    bool awaitConnection()
    {
        const QDeadlineTimer deadline(startMs);
        while (!m_server.hasPendingConnections() && !deadline.hasExpired() && isRunning())
            m_server.waitForNewConnection(100);
        m_connection = m_server.nextPendingConnection();
        return m_connection != nullptr;
    }

    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    // What went wrong when start() answered false: the errors, how the
    // program ended if it did, and the end of what it printed.
    QString startError()
    {
        collectLog();
        QString error = process.errorString() + QLatin1Char(' ') + m_server.errorString();
        if (!isRunning())
            error += QStringLiteral("; ended with %1 (%2)")
                         .arg(process.exitCode())
                         .arg(process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crash")
                                                                          : QStringLiteral("exit"));
        else
            error += QStringLiteral("; still running, never connected");
        error += QStringLiteral("; printed:\n") + QString::fromLocal8Bit(log.right(4000));
        // The program's own log says how far the start got.
        return error + logTails();
    }

    // The ends of the log files of the home's programs (the output host's among them).
    QString logTails(qsizetype bytes = 4000) const
    {
        QString tails;
        for (const auto& [name, text] : logs())
            tails += QStringLiteral("\n%1 ends:\n").arg(name) + QString::fromUtf8(text.right(bytes));
        return tails;
    }

    // The lines of the home's logs that hold `word`, the last `count` of each log.
    QString logLines(const QString& word, int count = 20) const
    {
        QString found;
        for (const auto& [name, text] : logs()) {
            const QStringList lines = QString::fromUtf8(text).split(u'\n').filter(word);
            found += QStringLiteral("\n%1:\n").arg(name) + lines.mid(qMax(0, lines.size() - count)).join(u'\n');
        }
        return found;
    }

    QJsonObject send(const QString& name, QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("do"), name);
        return send(fields);
    }

    // Sends one command, its name under "do", and waits for the answer.
    QJsonObject send(const QJsonObject& command)
    {
        const QString name = command.value(QStringLiteral("do")).toString();
        if (!m_connection)
            return {{QStringLiteral("error"), QStringLiteral("not connected")}};
        m_connection->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_connection->flush();
        const QDeadlineTimer deadline(replyMs);
        while (!m_connection->canReadLine() && !deadline.hasExpired() && isRunning() &&
               m_connection->state() == QLocalSocket::ConnectedState)
            m_connection->waitForReadyRead(100);
        collectLog();
        if (!m_connection->canReadLine())
            return {{QStringLiteral("error"), QStringLiteral("no answer to ") + name}};
        return QJsonDocument::fromJson(m_connection->readLine()).object();
    }

    // SIGKILL: no quit path runs, as in a crash or a forced end.
    void kill()
    {
        process.kill();
        process.waitForFinished(10000);
        collectLog();
    }

    void collectLog() { log += process.readAllStandardError(); }

protected:
    // For a holder that knows all of the environment only when it starts the program.
    QProcessEnvironment& environment() { return m_environment; }

private:
    // Every log file below the home, by name, with what it holds.
    QList<std::pair<QString, QByteArray>> logs() const
    {
        QList<std::pair<QString, QByteArray>> found;
        QDirIterator files(m_socketFolder, {QStringLiteral("vesperon.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                found.append({file.fileName(), file.readAll()});
        }
        return found;
    }

    QString m_socketFolder;
    QProcessEnvironment m_environment;
    QLocalServer m_server;
    QLocalSocket* m_connection = nullptr;
    static inline int s_runs = 0;
};

inline QByteArray describe(const QJsonObject& reply)
{
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace vesperon::test
