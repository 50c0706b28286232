// An edit still waiting for its autosave when the program is told to end:
// the real program, driven through its automation hook, opens a song of its
// own, types slide notes (saved 2 s after the last key) and is ended at once
// by its quit command, SIGTERM or SIGINT. The notes must be in the file.
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>
#include <Support/TestFiles.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/types.h>

using namespace vesperon;

namespace {

constexpr int kStartMs = 60000;
constexpr int kReplyMs = 30000;

const QString kLyrics = QStringLiteral("1절\n나 같은 죄인 살리신\n그 은혜 놀라워\n\n"
                                       "2절\nAmazing grace how sweet the sound\nthat saved a wretch like me");

// The program in a home of its own, with its end of the automation connection.
struct Program {
    QTemporaryDir home;
    QLocalServer server;
    QProcess process;
    QLocalSocket* connection = nullptr;

    QString path(const QString& relative) const { return home.filePath(relative); }

    bool start()
    {
        for (const char* folder : {"home", "data", "config", "cache", "runtime"})
            if (!QDir().mkpath(path(QString::fromLatin1(folder))))
                return false;
        QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!server.listen(path(QStringLiteral("automation"))))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("vesperon.app.info=true\nvesperon.livekit.info=true"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(VESPERON_EXECUTABLE), {QStringLiteral("--automation=") + server.fullServerName()});
        if (!process.waitForStarted(kStartMs))
            return false;
        const QDeadlineTimer deadline(kStartMs);
        while (!server.hasPendingConnections() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
            server.waitForNewConnection(100);
        connection = server.nextPendingConnection();
        return connection != nullptr;
    }

    QJsonObject send(const QString& name, QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("do"), name);
        connection->write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
        connection->flush();
        const QDeadlineTimer deadline(kReplyMs);
        while (!connection->canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
            connection->waitForReadyRead(100);
        if (!connection->canReadLine())
            return {{QStringLiteral("error"), QStringLiteral("no answer to ") + name}};
        return QJsonDocument::fromJson(connection->readLine()).object();
    }

    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

QByteArray describe(const QJsonObject& reply)
{
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_QuitSavesEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pendingNotesAreWrittenOnEveryEnding_data()
    {
        QTest::addColumn<int>("signalNumber"); // 0: the program's own quit command
        QTest::newRow("quit command") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void pendingNotesAreWrittenOnEveryEnding()
    {
        QFETCH(int, signalNumber);
        Program program;
        QVERIFY2(program.start(), qPrintable(program.process.errorString() + program.server.errorString()));

        const QString songPath = program.path(QStringLiteral("나 같은 죄인.vesperon"));
        const SongPtr song = SongBuilder::makeSong(
            QStringLiteral("나 같은 죄인"), std::nullopt, kLyrics, LyricSplitter(2, true), QSizeF(1920, 1080),
            Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                       TextTemplate::Alignment::center, false},
            Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle});
        SongCodec::write(*song, QUrl::fromLocalFile(songPath));

        QJsonObject reply = program.send(QStringLiteral("open"), {{QStringLiteral("path"), songPath}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        const QString notes = QStringLiteral("둘째 절은 반주 없이");
        reply = program.send(QStringLiteral("notes"), {{QStringLiteral("index"), 1}, {QStringLiteral("text"), notes}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        // The edit waits for its autosave, which the ending comes well before.
        QVERIFY2(reply.value(QStringLiteral("autosavePending")).toBool(), describe(reply));

        if (signalNumber == 0) {
            reply = program.send(QStringLiteral("quit"));
            QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        } else {
            ::kill(pid_t(program.process.processId()), signalNumber);
        }
        QVERIFY(program.process.waitForFinished(kStartMs));
        const QByteArray log = program.process.readAllStandardError();
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.process.exitCode() == 0, log.constData());

        const SongPtr saved = SongCodec::decode(test::readFile(songPath));
        QList<QString> written;
        for (const SlideGroupPtr& group : saved->groups)
            for (const SlidePtr& slide : std::as_const(group->slides))
                written.append(slide->notes);
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0), QString());
        QCOMPARE(written.at(1), notes);
        QVERIFY2(log.contains("saved at quit"), log.constData());
    }
};

QTEST_GUILESS_MAIN(tst_QuitSavesEdit)
#include "tst_QuitSavesEdit.moc"
