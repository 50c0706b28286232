// The program started again by the same user, as a double-click on a slow
// launcher or an autostart beside a manual start does it: the second start
// finds the running program, brings its control window forward and ends
// with status 0, having written, removed and started nothing (the stores'
// files keep their bytes and times, a save's stale temporary file stays for
// the running program, the output host keeps its process and never hears of
// the second start); and of two starts at the same moment, or a tenth of a
// second apart, exactly one program is left, with one output host.
//
// Without a private runtime folder the outputs stay in the program and the
// operator is told why.
//
// The lock lies beside the stores: a start from another environment (without
// XDG_RUNTIME_DIR, or with a link to the first's folder there) finds the
// running program all the same. A start that cannot be served says why in
// Korean and ends with a failure status, having touched nothing: the running
// program is frozen (stopped, or its main thread stalled), the lock file is
// not a plain file of the user's own. A start made while the program quits
// waits and takes over.
//
// On a real X server the window's coming forward is also read from outside:
// the keyboard focus and the top of the stacking order (no window manager
// runs there, so nothing else moves them).
#include <Platform/Log/FailureNotices.h>
#include <Platform/Processes/PeerProcess.h>
#include <Support/ProgramFiles.h>
#include <Support/RunningProgram.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

#include <unistd.h>
#include <xcb/xcb.h>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kWaitMs = 30000;

bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    return QTest::qWaitFor(done, waitMs);
}

QString programOf(qint64 pid)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

// The running processes of that program whose environment names the home.
QList<qint64> processesOf(const QString& program, const QString& home)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || PeerProcess::hasEnded(pid) || programOf(pid) != program)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().contains(home.toLocal8Bit()))
            found << pid;
    }
    return found;
}

// How often the output host heard a program say hello, from its own log.
int hellosHeardByTheHost(const ProgramHome& home)
{
    QFile log(home.path(QStringLiteral("state/vesperon/output-host/vesperon.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count("(said"));
}

// A file of a person's own (or one a killed save left), changed an hour ago.
bool makeFileFrom(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // Flushed first, or closing would write, and date, the file afresh.
    return file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
}

// The running program listens for later starts in its runtime folder.
bool listensForLaterStarts(const ProgramHome& home)
{
    return !QDir(home.path(QStringLiteral("runtime/vesperon")))
                .entryList({QStringLiteral("instance*")}, QDir::System)
                .isEmpty();
}

// The test's own view of the X server: the focus and the stacking order, and
// a window of its own to stand above the program's.
class XView {
public:
    XView()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            return;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XView()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XView(const XView&) = delete;
    XView& operator=(const XView&) = delete;

    bool isValid() const { return m_connection != nullptr; }

    // The operator turned to another window: it covers the program's and has the focus.
    void turnAway()
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 800, 600, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
        m_other = window;
    }

    xcb_window_t other() const { return m_other; }

    xcb_window_t focus()
    {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t window = reply ? reply->focus : XCB_NONE;
        free(reply);
        return window;
    }

    // The top window that is shown.
    xcb_window_t topmost()
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return XCB_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        xcb_window_t found = XCB_NONE;
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && found == XCB_NONE; --i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                found = children[i];
            free(attributes);
        }
        free(tree);
        return found;
    }

private:
    // A round trip: what was sent has been done.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_other = XCB_NONE;
};

} // namespace

class tst_SecondStart : public QObject {
    Q_OBJECT

    const QString m_executable = QStringLiteral(VESPERON_EXECUTABLE);
    // The homes the test's programs ran in: an output host left there by a failure ends too.
    QStringList m_homes;

    // A plain second start: no automation, it has nothing to be driven through.
    int startAgain(const ProgramHome& home, QByteArray* printed) { return startAgain(home.environment(), printed); }

    int startAgain(const QProcessEnvironment& environment, QByteArray* printed)
    {
        QProcess again;
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(m_executable, {});
        if (!again.waitForFinished(RunningProgram::startMs)) {
            again.kill();
            again.waitForFinished();
            *printed = again.readAll();
            return -1;
        }
        *printed = again.readAll();
        return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
    }

    static QJsonObject controlWindow(RunningProgram& program) { return program.send(QStringLiteral("controlWindow")); }

    static bool quit(RunningProgram& program)
    {
        if (!program.send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool())
            return false;
        return program.process.waitForFinished(RunningProgram::startMs) && program.process.exitCode() == 0;
    }

private Q_SLOTS:
    void cleanup()
    {
        for (const QString& home : std::as_const(m_homes))
            for (qint64 pid : processesOf(QStringLiteral("vesperon-output"), home))
                ::kill(pid_t(pid), SIGKILL);
        m_homes.clear();
    }

    void aSecondStartBringsTheRunningProgramForward()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        RunningProgram first(home, home.environment());
        QVERIFY2(first.start(m_executable), qPrintable(first.startError()));
        qint64 host = 0;
        QVERIFY(waitUntil([&] {
            return (host = first.send(QStringLiteral("state")).value(QStringLiteral("outputHostPid")).toInteger()) > 0;
        }));
        const qint64 hostStarts =
            first.send(QStringLiteral("state")).value(QStringLiteral("outputHostStarts")).toInteger();

        // A save of an earlier run that was killed midway: the running
        // program cleared those at its start; this one is for it to judge.
        const QString stale = home.path(QStringLiteral("data/Vesperon/.vesperon-killed-save.tmp"));
        {
            QFile file(stale);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("half a playlist") > 0);
        }

        // The operator minimised the window and went on in another one.
        XView x;
        QJsonObject window = first.send(QStringLiteral("minimizeControlWindow"));
        QVERIFY2(window.value(QStringLiteral("minimized")).toBool(), describe(window));
        const auto nativeId = xcb_window_t(window.value(QStringLiteral("nativeId")).toInteger());
        if (x.isValid()) {
            x.turnAway();
            QVERIFY(waitUntil([&] { return !controlWindow(first).value(QStringLiteral("active")).toBool(true); }));
            QCOMPARE(x.topmost(), x.other());
        }
        const Files before = settledFilesOf(home.root(), kWaitMs);
        QVERIFY(before.contains(QDir(home.root()).relativeFilePath(stale)));
        const int hellos = hellosHeardByTheHost(home);
        QVERIFY(hellos >= 1);

        QByteArray printed;
        QCOMPARE(startAgain(home, &printed), 0);

        // The running program's window comes forward.
        window = {};
        QVERIFY2(waitUntil([&] {
                     window = controlWindow(first);
                     return window.value(QStringLiteral("active")).toBool() &&
                            !window.value(QStringLiteral("minimized")).toBool(true);
                 }),
                 describe(window) + printed);
        QVERIFY(window.value(QStringLiteral("visible")).toBool());
        if (x.isValid()) {
            QVERIFY(waitUntil([&] { return x.focus() == nativeId && x.topmost() == nativeId; }));
        }

        // Nothing of the running program's was written, removed or restarted.
        QVERIFY(first.isRunning());
        const Files after = filesOf(home.root());
        QVERIFY2(after == before, qPrintable(differences(before, after)));
        QVERIFY(QFile::exists(stale));
        const QJsonObject state = first.send(QStringLiteral("state"));
        QCOMPARE(state.value(QStringLiteral("outputHostPid")).toInteger(), host);
        QCOMPARE(state.value(QStringLiteral("outputHostStarts")).toInteger(), hostStarts);
        QCOMPARE(hellosHeardByTheHost(home), hellos);
        QCOMPARE(processesOf(QStringLiteral("vesperon-output"), home.root()), QList<qint64>{host});
        QCOMPARE(processesOf(QStringLiteral("vesperon"), home.root()), QList<qint64>{first.process.processId()});

        QVERIFY(quit(first));
    }

    // One start from the desktop, one from another environment on the same
    // stores: su and cron give no XDG_RUNTIME_DIR, and a link in its place is
    // refused as a runtime folder. Both starts guard the same stores, so the
    // later one finds the first and hands over to it.
    void aStartFromAnotherEnvironmentFindsTheRunningProgram_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("without XDG_RUNTIME_DIR") << QString();
        QTest::newRow("XDG_RUNTIME_DIR a link to the first's") << QStringLiteral("runtime-link");
    }

    void aStartFromAnotherEnvironmentFindsTheRunningProgram()
    {
        QFETCH(QString, runtime);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        RunningProgram first(home, home.environment());
        QVERIFY2(first.start(m_executable), qPrintable(first.startError()));
        QVERIFY(waitUntil([&] { return listensForLaterStarts(home); }));
        const Files before = settledFilesOf(home.root(), kWaitMs);

        QProcessEnvironment environment = home.environment();
        // A temporary folder of the home's own: the fallback runtime folder is made there.
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("tmp"))));
        environment.insert(QStringLiteral("TMPDIR"), home.path(QStringLiteral("tmp")));
        if (runtime.isEmpty()) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else {
            QVERIFY(QFile::link(home.path(QStringLiteral("runtime")), home.path(runtime)));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path(runtime));
        }
        QByteArray printed;
        QCOMPARE(startAgain(environment, &printed), 0);

        QJsonObject window;
        QVERIFY2(waitUntil([&] {
                     window = controlWindow(first);
                     return window.value(QStringLiteral("active")).toBool();
                 }),
                 describe(window) + printed);
        QVERIFY(first.isRunning());
        QCOMPARE(processesOf(QStringLiteral("vesperon"), home.root()), QList<qint64>{first.process.processId()});
        const Files after = filesOf(home.root());
        QVERIFY2(after == before, qPrintable(differences(before, after)));
        QVERIFY(quit(first));
    }

    // A frozen control window cannot bring itself forward: the later start
    // says that the program does not answer and what to do, ends with a
    // failure status, and claims nothing.
    void aFrozenProgramIsSaidToBeNotResponding_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("the process stopped") << true;
        QTest::newRow("its main thread stalled") << false;
    }

    void aFrozenProgramIsSaidToBeNotResponding()
    {
        QFETCH(bool, stopped);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        RunningProgram first(home, home.environment());
        QVERIFY2(first.start(m_executable), qPrintable(first.startError()));
        QVERIFY(waitUntil([&] { return listensForLaterStarts(home); }));
        const Files before = settledFilesOf(home.root(), kWaitMs);
        const auto pid = pid_t(first.process.processId());
        if (stopped) {
            QCOMPARE(::kill(pid, SIGSTOP), 0);
        } else {
            const QJsonObject stall = first.send(QStringLiteral("stall"), {{QStringLiteral("ms"), 40000}});
            QVERIFY2(stall.value(QStringLiteral("ok")).toBool(), describe(stall));
        }

        QByteArray printed;
        const int status = startAgain(home, &printed);
        if (stopped)
            ::kill(pid, SIGCONT);
        const QString said = QString::fromUtf8(printed);
        // The frozen program is still there: nothing ended it meanwhile.
        QVERIFY2(first.isRunning(), qPrintable(first.startError()));
        QVERIFY2(status > 0, qPrintable(QStringLiteral("status %1: ").arg(status) + said));
        QVERIFY2(said.contains(QStringLiteral("Vesperon(프로세스 %1)이 응답하지 않습니다. 실행 중인 Vesperon을 끝낸 뒤 "
                                              "다시 시작하세요.")
                                   .arg(pid)),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("brought forward")), qPrintable(said));
        QCOMPARE(processesOf(QStringLiteral("vesperon"), home.root()), QList<qint64>{first.process.processId()});
        const Files after = filesOf(home.root());
        QVERIFY2(after == before, qPrintable(differences(before, after)));

        // Once it moves again it is the program it was.
        QVERIFY(waitUntil([&] { return controlWindow(first).value(QStringLiteral("visible")).toBool(); }, 90000));
        QVERIFY(quit(first));
    }

    // A lock file that is not a plain file of the user's own is refused with
    // the reason, before the start reads or writes a store.
    void aStartThatCannotUseTheLockSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link") << QStringLiteral("link");
        QTest::newRow("another user's file") << QStringLiteral("another user's");
    }

    void aStartThatCannotUseTheLockSaysWhy()
    {
        QFETCH(QString, kind);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        const QString lock = home.path(QStringLiteral("data/Vesperon/.vesperon.lock"));
        QVERIFY(makeFileFrom(home.path(QStringLiteral("data/Vesperon/service-playlists.json")), "{}"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(home.path(QStringLiteral("elsewhere.lock")), lock));
        } else {
            QVERIFY(makeFileFrom(lock, QByteArray()));
            if (::chown(QFile::encodeName(lock).constData(), 65534, 65534) != 0)
                QSKIP("files cannot be given to another user here");
        }
        const Files before = filesOf(home.root());

        QByteArray printed;
        const int status = startAgain(home, &printed);
        const QString said = QString::fromUtf8(printed);
        QVERIFY2(status > 0, qPrintable(QStringLiteral("status %1: ").arg(status) + said));
        QVERIFY2(said.contains(QStringLiteral("잠금 파일(%1)이").arg(lock)), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Vesperon을 시작하지 않습니다")), qPrintable(said));
        QVERIFY(processesOf(QStringLiteral("vesperon"), home.root()).isEmpty());
        QVERIFY(processesOf(QStringLiteral("vesperon-output"), home.root()).isEmpty());
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("elsewhere.lock"))));
        const Files after = filesOf(home.root());
        QVERIFY2(after == before, qPrintable(differences(before, after)));
    }

    // A start made while the program quits, and quits slowly (held here
    // once it has stopped listening): the start waits for it, longer than a
    // start-up's twenty seconds, and then is the program.
    void aStartDuringASlowQuitTakesOver()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        RunningProgram first(home, home.environment());
        QVERIFY2(first.start(m_executable), qPrintable(first.startError()));
        QVERIFY(waitUntil([&] { return listensForLaterStarts(home); }));
        const auto pid = pid_t(first.process.processId());
        QVERIFY(first.send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        // Held as soon as it no longer listens: it is writing its files.
        QVERIFY(waitUntil([&] { return !listensForLaterStarts(home); }));
        const bool held = ::kill(pid, SIGSTOP) == 0 && first.isRunning();
        if (!held)
            qInfo("the program ended before it could be held");

        QProcess later;
        later.setProcessEnvironment(home.environment());
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(m_executable, {});
        QVERIFY(later.waitForStarted(kWaitMs));
        if (held) {
            // Ending or not, a start never gives up on a quitting program this early.
            later.waitForFinished(25000);
            QVERIFY2(later.state() == QProcess::Running,
                     qPrintable(QStringLiteral("ended with %1: ").arg(later.exitCode()) +
                                QString::fromUtf8(later.readAll())));
            QCOMPARE(::kill(pid, SIGCONT), 0);
        }
        QVERIFY(first.process.waitForFinished(RunningProgram::startMs));
        QCOMPARE(first.process.exitCode(), 0);

        // The later start is the program now: a third start is handed over to it.
        QByteArray printed;
        QVERIFY2(waitUntil([&] { return listensForLaterStarts(home) || later.state() != QProcess::Running; },
                           RunningProgram::startMs),
                 later.readAll().constData());
        QVERIFY2(later.state() == QProcess::Running, later.readAll().constData());
        QCOMPARE(startAgain(home, &printed), 0);
        QCOMPARE(processesOf(QStringLiteral("vesperon"), home.root()), QList<qint64>{later.processId()});

        // SIGTERM is one of the system's allowed endings.
        later.terminate();
        QVERIFY(later.waitForFinished(RunningProgram::startMs));
    }

    // Without any private runtime folder (the runtime directory open to
    // others, the folder under the temporary folder a link another user
    // planted, the cache folder's place taken) the host's socket could be
    // nowhere: the outputs stay in the program, nothing starts a host over
    // and over, the operator is told why, and no folder is made on an empty
    // path.
    void withoutARuntimeFolderTheOutputsStayInTheProgram()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        QVERIFY(QFile::setPermissions(home.path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner |
                                                                                QFile::ExeOwner | QFile::ReadOther |
                                                                                QFile::ExeOther));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("tmp"))));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(home.path(QStringLiteral("elsewhere")),
                            home.path(QStringLiteral("tmp/vesperon-runtime-%1").arg(::geteuid()))));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("cache/vesperon"))));
        QFile taken(home.path(QStringLiteral("cache/vesperon/runtime")));
        QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("not a folder") > 0);
        taken.close();
        const bool rootFolderBefore = QFileInfo::exists(QStringLiteral("/vesperon"));
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("TMPDIR"), home.path(QStringLiteral("tmp")));

        RunningProgram program(home, environment);
        QVERIFY2(program.start(m_executable), qPrintable(program.startError()));
        QJsonObject window;
        QVERIFY2(waitUntil([&] {
                     window = controlWindow(program);
                     return window.value(QStringLiteral("failureLine")).toString() ==
                            FailureNotices::text(FailureNotices::Kind::runtimeFolderMissing);
                 }),
                 describe(window));
        // The outputs are the program's own: no host to speak to, none started.
        const QJsonObject state = program.send(QStringLiteral("state"));
        QVERIFY2(!state.contains(QStringLiteral("outputHostPid")), describe(state));
        QVERIFY(processesOf(QStringLiteral("vesperon-output"), home.root()).isEmpty());
        QCOMPARE(QFileInfo::exists(QStringLiteral("/vesperon")), rootFolderBefore);
        QVERIFY(QDir(home.path(QStringLiteral("elsewhere")))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));

        QVERIFY(quit(program));
        QVERIFY(processesOf(QStringLiteral("vesperon-output"), home.root()).isEmpty());
    }

    void startsCloseTogetherLeaveOneProgram_data()
    {
        QTest::addColumn<int>("apartMs");
        QTest::newRow("at the same moment") << 0;
        QTest::newRow("a tenth of a second apart") << 100;
    }

    void startsCloseTogetherLeaveOneProgram()
    {
        QFETCH(int, apartMs);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        m_homes << home.root();
        RunningProgram one(home, home.environment());
        RunningProgram two(home, home.environment());
        QVERIFY(one.launch(m_executable));
        if (apartMs > 0)
            QTest::qWait(apartMs);
        QVERIFY(two.launch(m_executable));

        // One of them ends at once, as a second start does; which one the
        // scheduler decides when they start together.
        QVERIFY2(waitUntil([&] { return !one.isRunning() || !two.isRunning(); }), "both programs are running");
        RunningProgram& ended = one.isRunning() ? two : one;
        RunningProgram& program = one.isRunning() ? one : two;
        ended.collectLog();
        QCOMPARE(ended.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(ended.process.exitCode() == 0, ended.log.constData());
        QVERIFY2(program.awaitConnection(), qPrintable(program.startError()));
        if (apartMs > 0 && &program != &one)
            qInfo("the later start took the lock first (a loaded machine)");

        const QJsonObject window = controlWindow(program);
        QVERIFY2(window.value(QStringLiteral("visible")).toBool(), describe(window));
        QVERIFY2(!window.value(QStringLiteral("minimized")).toBool(true), describe(window));
        // One program, one output host, and that one the program's.
        qint64 host = 0;
        QVERIFY(waitUntil([&] {
            return (host = program.send(QStringLiteral("state")).value(QStringLiteral("outputHostPid")).toInteger()) >
                   0;
        }));
        QCOMPARE(program.send(QStringLiteral("state")).value(QStringLiteral("outputHostStarts")).toInteger(), 1);
        QCOMPARE(processesOf(QStringLiteral("vesperon"), home.root()), QList<qint64>{program.process.processId()});
        QCOMPARE(processesOf(QStringLiteral("vesperon-output"), home.root()), QList<qint64>{host});
        QCOMPARE(hellosHeardByTheHost(home), 1);

        QVERIFY(quit(program));
    }
};

QTEST_GUILESS_MAIN(tst_SecondStart)
#include "tst_SecondStart.moc"
