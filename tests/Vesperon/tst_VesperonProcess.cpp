// The real program, started offscreen in a home of its own: it comes up with
// an empty home and with a populated one, and SIGTERM or SIGINT end it
// cleanly, removing the session snapshot as every allowed quit does.
#include <ServiceKit/Session/SessionStore.h>
#include <Support/ChildHome.h>
#include <Support/TestSupport.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace vesperon;

namespace {

// A home, data and configuration folders for one run of the program.
struct Home : test::ChildHome {
    QString supportFolder() const { return path(QStringLiteral("data/Vesperon")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = ChildHome::environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("vesperon.app.info=true\nvesperon.service.info=true"));
        return env;
    }

    void make() const { QVERIFY(ChildHome::make()); }
};

} // namespace

class tst_VesperonProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAndEndsCleanlyOnASignal_data()
    {
        QTest::addColumn<bool>("populated");
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("empty home, SIGTERM") << false << int(SIGTERM);
        QTest::newRow("populated home, SIGTERM") << true << int(SIGTERM);
        QTest::newRow("populated home, SIGINT") << true << int(SIGINT);
    }

    void startsAndEndsCleanlyOnASignal()
    {
        QFETCH(bool, populated);
        QFETCH(int, signalNumber);
        Home home;
        home.make();
        const QString snapshotPath = QDir(home.supportFolder()).filePath(QStringLiteral("session.json"));
        if (populated) {
            VESPERON_REQUIRE_CORPUS();
            // Songs, settings and the snapshot of a service that ended unorderly.
            const QString songs = home.path(QStringLiteral("home/Videos/Vesperon 미디어/곡"));
            QVERIFY(QDir().mkpath(songs));
            for (const QString& name : QDir(test::corpusDir() + QStringLiteral("/pro6")).entryList(QDir::Files))
                QFile::copy(test::corpusDir() + QStringLiteral("/pro6/") + name, songs + QLatin1Char('/') + name);
            QVERIFY(QDir().mkpath(home.supportFolder()));
            SessionStore::Snapshot snapshot;
            snapshot.songPath = songs + QStringLiteral("/Amazing Grace.pro6");
            snapshot.liveIndex = 0;
            snapshot.savedAt = QDateTime::currentDateTimeUtc();
            QFile file(snapshotPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(SessionStore::encode(snapshot));
        }

        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(VESPERON_EXECUTABLE), {});
        QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains("started up"), 60000);

        ::kill(pid_t(program.processId()), signalNumber);
        QVERIFY(program.waitForFinished(60000));
        log += program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, log.constData());
        QVERIFY(!QFile::exists(snapshotPath));
        QVERIFY(log.contains("quit allowed"));
    }

    // A save killed midway left its temporary file beside its target; the
    // next start removes those of earlier runs from the folders it writes,
    // and nothing else. Only the program's own temporary name tells a file
    // apart: what a QSaveFile leaves where the file system makes no unnamed
    // temporary file ("<target>." and six letters) has the very shape of the
    // copies a careful person makes before an experiment, and stays.
    void removesStaleTemporaryFilesAtStartUp()
    {
        Home home;
        home.make();
        const QString support = home.supportFolder();
        const QString songs = home.path(QStringLiteral("home/Videos/Vesperon 미디어/곡"));
        const QString settings = home.path(QStringLiteral("config/Vesperon"));
        QVERIFY(QDir().mkpath(support));
        QVERIFY(QDir().mkpath(songs));
        QVERIFY(QDir().mkpath(settings));
        const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
        const auto make = [&](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path.toUtf8());
            QVERIFY(file.flush()); // or closing would write, and date, the file afresh
            QVERIFY(file.setFileTime(earlier, QFileDevice::FileModificationTime));
        };
        const QStringList stale{support + QStringLiteral("/.vesperon-k3j2h1.tmp"),
                                songs + QStringLiteral("/.vesperon-9zz8.tmp"),
                                settings + QStringLiteral("/.vesperon-check7.tmp")};
        const QStringList kept{
            songs + QStringLiteral("/메모.tmp"),
            support + QStringLiteral("/templates.json.backup"),
            support + QStringLiteral("/templates.json.mycopy"),
            support + QStringLiteral("/templates.json.origin"),
            support + QStringLiteral("/service-playlists.json.backup"),
            support + QStringLiteral("/service-playlists.json.LFnrcA"),
            support + QStringLiteral("/notes.txt.NhRfeU"),
            settings + QStringLiteral("/Vesperon.conf.backup"),
            settings + QStringLiteral("/Vesperon.conf.before"),
            settings + QStringLiteral("/Vesperon.conf.NhRfeU"),
            settings + QStringLiteral("/Other.conf.NhRfeU"),
            songs + QStringLiteral("/Amazing Grace.pro6.backup"),
        };
        for (const QString& path : stale + kept)
            make(path);

        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.start(QStringLiteral(VESPERON_EXECUTABLE), {});
        QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains("started up"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(stale.cbegin(), stale.cend(), [](const QString& path) { return QFile::exists(path); }), 30000);
        for (const QString& path : kept) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("removed: ") + path));
            QCOMPARE(file.readAll(), path.toUtf8());
        }
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
    }

    // MARK: web page process
    void startsWithoutTheWebEngine()
    {
        // The web engine (and the shared OpenGL context it needs) belongs to
        // the web page process, started with the first page, never to the program.
        Home home;
        home.make();
        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.start(QStringLiteral(VESPERON_EXECUTABLE), {});
        QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains("started up"), 60000);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Core"));
        QVERIFY(!mapped.contains("libQt6WebEngine"));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
    }
};

QTEST_GUILESS_MAIN(tst_VesperonProcess)
#include "tst_VesperonProcess.moc"
