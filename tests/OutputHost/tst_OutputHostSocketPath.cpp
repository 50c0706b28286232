// Where the program and its output host meet: the path the environment
// names, else the host's socket in the user's private runtime folder, and
// never a path built on an empty location (which named /vesperon at the root
// of the file system). Without any private runtime folder the launcher starts
// nothing, retries nothing and tells the operator once, and a host started
// all the same ends at once without making a folder anywhere.
#include <OutputHost/OutputHostClient.h>
#include <OutputHost/OutputHostLauncher.h>
#include <OutputHost/OutputHostServer.h>
#include <Platform/Log/FailureNotices.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vesperon;

namespace {

constexpr int kWaitMs = 30000;
const char* const kVariables[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "VESPERON_OUTPUT_HOST_SOCKET"};

enum class Place { overridden, runtimeFolder, ownFolderUnderTmp, nowhere };

// The variables that decide the runtime folder, set for one test and put back after it.
class Environment {
public:
    Environment()
    {
        for (const char* name : kVariables)
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~Environment()
    {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Lays out `scratch` so that the runtime folder is the one the place names:
// the runtime directory is refused unless it is wanted, the folder under the
// temporary folder is a planted link unless it is wanted, and the cache
// folder's place is taken by a file. Answers the socket path expected.
QString arrange(Place place, const QTemporaryDir& scratch)
{
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    const QString tmp = scratch.filePath(QStringLiteral("tmp"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(runtime);
    QDir().mkpath(tmp);
    QDir().mkpath(cache + QStringLiteral("/vesperon"));
    QFile::setPermissions(runtime, place == Place::runtimeFolder
                                       ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                             QFile::ExeOther);
    const QString own = tmp + QStringLiteral("/vesperon-runtime-%1").arg(::geteuid());
    if (place != Place::ownFolderUnderTmp) {
        QDir().mkpath(scratch.filePath(QStringLiteral("elsewhere")));
        QFile::link(scratch.filePath(QStringLiteral("elsewhere")), own);
    }
    QFile taken(cache + QStringLiteral("/vesperon/runtime"));
    if (taken.open(QIODevice::WriteOnly))
        taken.write("not a folder");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qunsetenv("VESPERON_OUTPUT_HOST_SOCKET");
    switch (place) {
    case Place::overridden: {
        const QString named = scratch.filePath(QStringLiteral("named/host"));
        qputenv("VESPERON_OUTPUT_HOST_SOCKET", QFile::encodeName(named));
        return named;
    }
    case Place::runtimeFolder:
        return runtime + QStringLiteral("/vesperon/output-host");
    case Place::ownFolderUnderTmp:
        return own + QStringLiteral("/vesperon/output-host");
    case Place::nowhere:
        return {};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Place)

class tst_OutputHostSocketPath : public QObject {
    Q_OBJECT

private slots:
    void socketPath_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("named by the environment, without a runtime folder") << Place::overridden;
        QTest::newRow("in the runtime folder") << Place::runtimeFolder;
        QTest::newRow("runtime folder open to others: own folder under TMPDIR") << Place::ownFolderUnderTmp;
        QTest::newRow("no private folder anywhere") << Place::nowhere;
    }

    void socketPath()
    {
        QFETCH(Place, place);
        const Environment environment;
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString expected = arrange(place, scratch);
        QCOMPARE(OutputHostLauncher::defaultSocketPath(), expected);
        // Both sides meet at the same place.
        QCOMPARE(OutputHostServer::socketPath(), expected);
        QCOMPARE(OutputHostLauncher::Options().socketPath, expected);
    }

    void withoutARuntimeFolderTheLauncherStartsNothing()
    {
        const Environment environment;
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(arrange(Place::nowhere, scratch).isEmpty());
        // A host that leaves a mark when it is started.
        const QString mark = scratch.filePath(QStringLiteral("started"));
        OutputHostLauncher::Options options;
        QVERIFY(options.socketPath.isEmpty());
        options.hostProgram = QStringLiteral("/usr/bin/touch");
        options.arguments = {mark};
        options.retryMs = 10;
        OutputHostClient client;
        OutputHostLauncher launcher(client, options);
        QSignalSpy failed(&launcher, &OutputHostLauncher::startFailed);
        QSignalSpy told(&FailureNotices::instance(), &FailureNotices::announcedText);

        launcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(FailureNotices::instance().announced().contains(
                                     FailureNotices::text(FailureNotices::Kind::runtimeFolderMissing)),
                                 kWaitMs);
        // Turns of the event loop in which a launcher that tried again would have.
        QTest::qWait(200);
        QCOMPARE(launcher.startCount(), 0);
        QVERIFY(!launcher.isRunning());
        QCOMPARE(failed.size(), 0);
        QCOMPARE(told.size(), 1);
        QVERIFY(!QFile::exists(mark));
    }

    void aHostStartedWithoutARuntimeFolderEndsAtOnce()
    {
        const Environment environment;
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(arrange(Place::nowhere, scratch).isEmpty());
        const bool rootFolderBefore = QFileInfo::exists(QStringLiteral("/vesperon"));
        QProcess host;
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.setWorkingDirectory(scratch.path());
        host.start(QStringLiteral(VESPERON_OUTPUT_PROGRAM), {});
        QVERIFY(host.waitForFinished(kWaitMs));
        const QByteArray printed = host.readAll();
        // The exit status of a rendezvous that cannot be taken.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 4, printed.constData());
        QVERIFY2(printed.contains("no private runtime folder"), printed.constData());
        QCOMPARE(QFileInfo::exists(QStringLiteral("/vesperon")), rootFolderBefore);
        // Nothing made in its working folder either (a relative path's folder).
        QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral("vesperon"))));
        QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral("output-host.lock"))));
    }
};

QTEST_GUILESS_MAIN(tst_OutputHostSocketPath)
#include "tst_OutputHostSocketPath.moc"
