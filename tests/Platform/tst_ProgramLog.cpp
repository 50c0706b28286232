// The program's own log: lines land in a bounded, rotated file under the
// state folder, and the terminal the program was started from sees only what
// the operator must (critical messages), not warnings or the lines libraries
// such as ALSA write to standard error themselves. The terminal is checked on
// a child run of this very program, whose standard error the test captures.
#include <Platform/Log/LogFile.h>
#include <Platform/Log/ProgramLog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vesperon;

namespace {

const char* const kChildVariable = "VESPERON_PROGRAMLOG_CHILD";

Q_LOGGING_CATEGORY(lcChild, "vesperon.child")

// A library's line written while the process ends, after Qt's own statics
// are gone: the handler is registered before the first log line makes them.
void lastWordsAtExit()
{
    const char raw[] = "ALSA lib pcm_dmix.c:1000:(snd_pcm_dmix_close) last words at exit\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, raw, sizeof raw - 1);
}

// The child: logs at every level, and writes to standard error the way the C
// library of ALSA does, past Qt.
int runChild(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ProgramLog::install();
    std::atexit(lastWordsAtExit);
    // The first lines of several threads at once, libraries' lines among them.
    constexpr int threads = 8;
    std::latch start(threads + 1);
    std::vector<std::thread> racing;
    for (int n = 0; n < threads; ++n) {
        racing.emplace_back([n, &start] {
            start.arrive_and_wait();
            if (n % 2)
                std::fprintf(stderr, "ALSA lib racing line %d\n", n);
            else
                qCWarning(lcChild) << "racing line" << n;
        });
    }
    start.arrive_and_wait();
    qCInfo(lcChild) << "an informative line";
    for (std::thread& thread : racing)
        thread.join();
    qCWarning(lcChild) << "a warning the operator need not see";
    std::fprintf(stderr, "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n");
    std::fflush(stderr);
    const char raw[] = "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n";
    if (::write(STDERR_FILENO, raw, sizeof raw - 1) < 0)
        return 3;
    qCCritical(lcChild) << "a line the operator must see";
    return 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ProgramLog : public QObject {
    Q_OBJECT

private slots:
    void stateFolder_data()
    {
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_STATE_HOME set") << "/srv/state"
                                            << "/srv/state/vesperon";
        QTest::newRow("unset") << QString() << QDir::homePath() + QStringLiteral("/.local/state/vesperon");
        QTest::newRow("relative, ignored") << "state" << QDir::homePath() + QStringLiteral("/.local/state/vesperon");
    }
    void stateFolder()
    {
        QFETCH(QString, stateHome);
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        const bool had = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        if (stateHome.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome.toUtf8());
        const QString folder = ProgramLog::defaultFolder();
        if (had)
            qputenv("XDG_STATE_HOME", before);
        else
            qunsetenv("XDG_STATE_HOME");
        QTEST(folder, "folder");
    }

    // The file never grows past its bound; older lines move to numbered
    // files, the oldest beyond the kept number are gone.
    void rotation_data()
    {
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("lines");
        QTest::newRow("fits, no rotation") << 1000 << 2 << 5;
        QTest::newRow("rotates into one old file") << 100 << 2 << 12;
        QTest::newRow("keeps two old files, drops the rest") << 100 << 2 << 60;
        QTest::newRow("keeps three") << 64 << 3 << 60;
        QTest::newRow("keeps none") << 64 << 0 << 30;
    }
    void rotation()
    {
        QFETCH(int, maxBytes);
        QFETCH(int, kept);
        QFETCH(int, lines);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LogFile log(dir.filePath(QStringLiteral("sub/vesperon.log")), maxBytes, kept);
        // Every line is 10 bytes with its line end.
        for (int i = 0; i < lines; ++i)
            log.append(QByteArray::number(100000000 + i).right(9));
        const QByteArray current = readAll(log.path());
        QVERIFY(!current.isEmpty());
        QVERIFY(current.size() <= maxBytes);
        QVERIFY(current.endsWith(QByteArray::number(100000000 + lines - 1).right(9) + '\n'));
        int present = 0;
        for (int n = 1; n <= kept; ++n) {
            const QByteArray old = readAll(log.rotatedPath(n));
            if (old.isEmpty())
                break;
            QVERIFY(old.size() <= maxBytes);
            ++present;
        }
        const int total = lines * 10;
        const int filesNeeded = (total + (maxBytes / 10) * 10 - 1) / ((maxBytes / 10) * 10);
        QCOMPARE(present, std::min(kept, filesNeeded - 1));
        QVERIFY(!QFile::exists(log.rotatedPath(kept + 1)));
        // Nothing is lost of what the kept files can hold: the lines run on
        // without a gap from the oldest kept file to the current one.
        QByteArray joined;
        for (int n = present; n >= 1; --n)
            joined += readAll(log.rotatedPath(n));
        joined += current;
        const QList<QByteArray> keptLines = joined.trimmed().split('\n');
        for (qsizetype i = 1; i < keptLines.size(); ++i)
            QCOMPARE(keptLines.at(i).toInt(), keptLines.at(i - 1).toInt() + 1);
    }

    void aLineLongerThanTheBoundStillGoesWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LogFile log(dir.filePath(QStringLiteral("vesperon.log")), 16, 2);
        log.append("short");
        log.append(QByteArray(40, 'x'));
        QCOMPARE(readAll(log.path()), QByteArray(40, 'x') + '\n');
        QCOMPARE(readAll(log.rotatedPath(1)), QByteArray("short\n"));
    }

    // A library that never ends its line cannot grow the reader: the line is
    // logged in bounded pieces, and nothing is lost or invented at the seams.
    void standardErrorIsCutIntoBoundedLines_data()
    {
        constexpr qsizetype bound = ProgramLog::LineCutter::maxLineBytes;
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("lines split across reads") << QList<QByteArray>{"ALSA li", "b one\ntwo\n", "\nthree"}
                                                  << QList<QByteArray>{"ALSA lib one", "two", "", "three"};
        QTest::newRow("exactly the bound, then its newline")
            << QList<QByteArray>{QByteArray(bound, 'a'), "\n", "next\n"}
            << QList<QByteArray>{QByteArray(bound, 'a'), "next"};
        QTest::newRow("megabytes without a newline")
            << QList<QByteArray>{QByteArray(3 * 1024 * 1024 + 5, 'b'), "\ntail\n"} << [&] {
                   QList<QByteArray> pieces(48, QByteArray(bound, 'b'));
                   pieces << QByteArray(5, 'b') << "tail";
                   return pieces;
               }();
    }
    void standardErrorIsCutIntoBoundedLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        QList<QByteArray> logged;
        qsizetype mostHeld = 0;
        ProgramLog::LineCutter cutter([&logged](const QByteArray& line) { logged << line; });
        for (const QByteArray& chunk : chunks) {
            // The reader hands on what it read in pieces of its buffer's size.
            for (qsizetype at = 0; at < chunk.size(); at += 4096) {
                cutter.append(chunk.constData() + at, qMin<qsizetype>(4096, chunk.size() - at));
                mostHeld = qMax(mostHeld, cutter.pending());
            }
        }
        cutter.finish();
        QCOMPARE(logged, lines);
        QVERIFY(mostHeld <= ProgramLog::LineCutter::maxLineBytes);
    }

    // The started program's terminal: critical lines only. Everything else,
    // libraries' own lines included, is in the file.
    void theTerminalSeesOnlyWhatMatters()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        environment.remove(QStringLiteral("VESPERON_LOG_STDERR"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vesperon.child.info=true"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray terminal = child.readAllStandardError();
        // A sanitizer build's child says on its terminal why it failed.
        QVERIFY2(child.exitCode() == 0, terminal.right(4000).constData());
        QVERIFY2(terminal.contains("a line the operator must see"), terminal.constData());
        QVERIFY2(!terminal.contains("warning"), terminal.constData());
        QVERIFY2(!terminal.contains("informative"), terminal.constData());
        QVERIFY2(!terminal.contains("ALSA"), terminal.constData());
        QCOMPARE(terminal.count('\n'), 1);

        const QByteArray log = readAll(state.filePath(QStringLiteral("vesperon/vesperon.log")));
        QVERIFY2(log.contains("warning vesperon.child: a warning the operator need not see"), log.constData());
        QVERIFY2(log.contains("info vesperon.child: an informative line"), log.constData());
        QVERIFY2(log.contains("critical vesperon.child: a line the operator must see"), log.constData());
        QVERIFY2(log.contains("stderr: ALSA lib confmisc.c:855:(parse_card) cannot find card '0'"), log.constData());
        QVERIFY2(log.contains("stderr: ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default"),
                 log.constData());
        QVERIFY2(log.contains("stderr: ALSA lib pcm_dmix.c:1000:(snd_pcm_dmix_close) last words at exit"),
                 log.constData());
        for (int n = 0; n < 8; ++n) {
            const QByteArray line = n % 2 ? "stderr: ALSA lib racing line " + QByteArray::number(n)
                                          : "warning vesperon.child: racing line " + QByteArray::number(n);
            QVERIFY2(log.contains(line), line.constData());
        }
        // Every line starts with its time, to the millisecond, in UTC.
        static const QRegularExpression stamped(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
        for (const QByteArray& line : log.trimmed().split('\n'))
            QVERIFY2(stamped.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    }

    // The test runner keeps a child's diagnostics on standard error.
    void theTestSwitchKeepsEverythingOnStandardError()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        environment.insert(QStringLiteral("VESPERON_LOG_STDERR"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vesperon.child.info=true"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray terminal = child.readAllStandardError();
        // A sanitizer build's child says on its terminal why it failed.
        QVERIFY2(child.exitCode() == 0, terminal.right(4000).constData());
        QVERIFY2(terminal.contains("a warning the operator need not see"), terminal.constData());
        QVERIFY2(terminal.contains("ALSA lib pcm.c"), terminal.constData());
        const QByteArray log = readAll(state.filePath(QStringLiteral("vesperon/vesperon.log")));
        QVERIFY2(log.contains("a warning the operator need not see"), log.constData());
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_ProgramLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramLog.moc"
