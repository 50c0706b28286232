// One program per set of stores: the first start holds the lock and is asked
// by every later start to come forward, wherever it listens; of starts at the
// same moment exactly one is the program; a killed holder's lock and socket
// never block a start; a holder that is ending makes a later start wait and
// then take over, and a request it drops unanswered is no answer; a holder
// that stands still, cannot be reached or does not end is said to be so,
// never taken for one that came forward; a lock file that is a link, a folder
// or another user's is refused; a child of the holder (the output host
// outlives the program) never holds the lock; and a peer that says anything
// but the request asks for nothing.
#include <Platform/Desktop/SingleInstance.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesperon;
using Claim = SingleInstance::Claim;

Q_DECLARE_METATYPE(vesperon::SingleInstance::Claim)

namespace {

constexpr int kWaitMs = 30000;

// Claims on a thread of its own, as a second process would: the holder's
// answer needs this thread's event loop.
std::future<Claim> claimElsewhere(SingleInstance& instance)
{
    return std::async(std::launch::async, [&instance] { return instance.claim(); });
}

// Turns this thread's event loop until the claim has an answer; none when it never came.
std::optional<Claim> await(std::future<Claim>& claim)
{
    if (!QTest::qWaitFor([&claim] { return claim.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                         kWaitMs))
        return std::nullopt;
    return claim.get();
}

// A process that holds the lock as a program would and then stands still
// until it is killed; its pid, or -1.
pid_t holdLockInChild(const QString& lockPath)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const QByteArray name = QFile::encodeName(lockPath);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
        const char done = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)!::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = '0';
    const bool held = child > 0 && ::read(ready[0], &done, 1) == 1 && done == '1';
    ::close(ready[0]);
    if (child > 0 && !held) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// A socket file as a killed holder leaves it: bound, no longer listened on.
bool leaveDeadSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFile::exists(path);
}

SingleInstance::Options quick()
{
    SingleInstance::Options options;
    options.holderWaitMs = 300;
    options.answerWaitMs = 300;
    options.requestWaitMs = 300;
    return options;
}

} // namespace

class tst_SingleInstance : public QObject {
    Q_OBJECT

private slots:
    void laterStartsAskTheFirstToComeForward()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), Claim::first);
        QVERIFY(first.holdsLock());
        QVERIFY(first.listen(folder.path()));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        for (int start = 1; start <= 2; ++start) {
            SingleInstance later(folder.path());
            std::future<Claim> claim = claimElsewhere(later);
            QCOMPARE(await(claim), std::optional(Claim::handedOver));
            QVERIFY(!later.holdsLock());
            QCOMPARE(later.holderPid(), QCoreApplication::applicationPid());
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), start, kWaitMs);
        }
        QVERIFY(first.isListening());
        QVERIFY(first.holdsLock());
    }

    void startsAtTheSameMomentLeaveOneProgram()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        constexpr int kStarts = 6;
        std::vector<std::unique_ptr<SingleInstance>> instances;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (int i = 0; i < kStarts; ++i) {
            instances.push_back(std::make_unique<SingleInstance>(folder.path()));
            spies.push_back(std::make_unique<QSignalSpy>(instances.back().get(), &SingleInstance::activationRequested));
        }
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        std::vector<std::future<Claim>> claims;
        for (const auto& instance : instances) {
            claims.push_back(std::async(std::launch::async, [started, raw = instance.get()] {
                started.wait();
                return raw->claim();
            }));
        }
        go.set_value();

        // The one that took the lock listens (from this thread, as the program
        // does), and the others then hand over to it.
        std::vector<std::optional<Claim>> results(kStarts);
        const auto allAnswered = [&] {
            for (int i = 0; i < kStarts; ++i) {
                if (results[i] || claims[i].wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                    continue;
                results[i] = claims[i].get();
                if (*results[i] == Claim::first)
                    instances[i]->listen(folder.path());
            }
            return std::all_of(results.begin(), results.end(), [](const auto& result) { return result.has_value(); });
        };
        QVERIFY(QTest::qWaitFor(allAnswered, kWaitMs));

        const auto firsts = std::count(results.begin(), results.end(), std::optional<Claim>(Claim::first));
        const auto handedOver = std::count(results.begin(), results.end(), std::optional<Claim>(Claim::handedOver));
        QCOMPARE(firsts, 1);
        QCOMPARE(handedOver, kStarts - 1);
        const auto winner = std::find(results.begin(), results.end(), std::optional<Claim>(Claim::first));
        const qsizetype index = winner - results.begin();
        QTRY_COMPARE_WITH_TIMEOUT(spies[index]->size(), kStarts - 1, kWaitMs);
        for (int i = 0; i < kStarts; ++i)
            QCOMPARE(instances[i]->holdsLock(), i == index);
    }

    void aKilledHolderNeverBlocksAStart()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance probe(folder.path(), quick());
        const pid_t holder = holdLockInChild(probe.lockPath());
        QVERIFY(holder > 0);

        // While it runs (never listening) nobody else may be the program.
        {
            SingleInstance later(folder.path(), quick());
            QCOMPARE(later.claim(), Claim::notResponding);
            QVERIFY(!later.holdsLock());
        }

        QCOMPARE(::kill(holder, SIGKILL), 0);
        QCOMPARE(::waitpid(holder, nullptr, 0), holder);
        // The lock file is still there, as SIGKILL leaves it.
        QVERIFY(QFile::exists(probe.lockPath()));

        QString socket;
        {
            SingleInstance next(folder.path(), quick());
            QCOMPARE(next.claim(), Claim::first);
            QVERIFY(next.listen(folder.path()));
            socket = next.socketPath();
        }
        // A program killed while it listened leaves its socket file, and its
        // record saying it listens there.
        QVERIFY(leaveDeadSocket(socket));
        SingleInstance again(folder.path(), quick());
        QCOMPARE(again.claim(), Claim::first);
        QVERIFY(again.listen(folder.path()));
        QCOMPARE(again.socketPath(), socket);
        QSignalSpy asked(&again, &SingleInstance::activationRequested);
        SingleInstance later(folder.path(), quick());
        std::future<Claim> claim = claimElsewhere(later);
        QCOMPARE(await(claim), std::optional(Claim::handedOver));
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWaitMs);
    }

    void anEndingHolderIsWaitedForAndFollowed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto ending = std::make_unique<SingleInstance>(folder.path());
        QCOMPARE(ending->claim(), Claim::first);
        QVERIFY(ending->listen(folder.path()));
        QSignalSpy asked(ending.get(), &SingleInstance::activationRequested);
        ending->stopListening();
        QVERIFY(!ending->isListening());
        QVERIFY(!QFile::exists(ending->socketPath()));

        SingleInstance later(folder.path());
        std::future<Claim> claim = claimElsewhere(later);
        // Still waiting while the ending program writes its files.
        QTest::qWait(300);
        QCOMPARE(claim.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        ending.reset();
        QCOMPARE(await(claim), std::optional(Claim::first));
        QVERIFY(later.holdsLock());
        QCOMPARE(asked.size(), 0);
    }

    // A frozen program (its main thread stalled, or the process stopped)
    // takes the request into its socket's queue and never answers: the later
    // start says so and never claims that the window came forward.
    void aHolderThatStandsStillIsNotResponding()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), Claim::first);
        QVERIFY(first.listen(folder.path()));

        // This thread (the holder's) turns no event loop while the later start waits.
        SingleInstance later(folder.path(), quick());
        std::future<Claim> claim = claimElsewhere(later);
        QCOMPARE(claim.get(), Claim::notResponding);
        QVERIFY(!later.holdsLock());
        QCOMPARE(later.holderPid(), QCoreApplication::applicationPid());
        const QString explanation = later.explanation();
        QVERIFY2(explanation.contains(QStringLiteral("응답하지 않습니다")), qPrintable(explanation));
        QVERIFY2(explanation.contains(QStringLiteral("끝낸 뒤 다시 시작하세요")), qPrintable(explanation));
        QVERIFY2(explanation.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(explanation));
    }

    // A later start connected and asked while the holder stood still; the
    // holder then began to quit and dropped the request unanswered. That is
    // no answer: the later start waits for the lock and becomes the program.
    void aRequestDroppedByAQuittingHolderIsNoAnswer()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto quitting = std::make_unique<SingleInstance>(folder.path());
        QCOMPARE(quitting->claim(), Claim::first);
        QVERIFY(quitting->listen(folder.path()));
        QSignalSpy asked(quitting.get(), &SingleInstance::activationRequested);

        SingleInstance::Options patient;
        patient.holderWaitMs = kWaitMs;
        patient.answerWaitMs = kWaitMs;
        SingleInstance later(folder.path(), patient);
        std::future<Claim> claim = claimElsewhere(later);
        // The request has been sent once the holder's process id is known;
        // this thread turns no event loop, so it waits unread.
        const QDeadlineTimer sent(kWaitMs);
        while (later.holderPid() == 0 && !sent.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCOMPARE(later.holderPid(), QCoreApplication::applicationPid());

        quitting->stopListening();
        QCoreApplication::processEvents();
        quitting.reset();
        QCOMPARE(await(claim), std::optional(Claim::first));
        QVERIFY(later.holdsLock());
        QCOMPARE(asked.size(), 0);
    }

    // The lock is held where the stores are; the holder's socket lies in its
    // own runtime folder, which a start from another environment (without
    // XDG_RUNTIME_DIR, or with a link in its place) would not choose.
    void theHolderIsFoundWhereverItListens()
    {
        QTemporaryDir stores;
        QTemporaryDir runtime;
        QVERIFY(stores.isValid() && runtime.isValid());
        SingleInstance first(stores.path());
        QCOMPARE(first.claim(), Claim::first);
        QVERIFY(first.listen(runtime.path()));
        QCOMPARE(QFileInfo(first.socketPath()).absolutePath(), QDir(runtime.path()).absolutePath());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        SingleInstance later(stores.path());
        std::future<Claim> claim = claimElsewhere(later);
        QCOMPARE(await(claim), std::optional(Claim::handedOver));
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWaitMs);
        QVERIFY(!later.holdsLock());
        QVERIFY(first.holdsLock());
    }

    void aHolderThatCannotBeReachedIsSaidSo_data()
    {
        QTest::addColumn<bool>("listened");
        QTest::newRow("it could not listen") << false;
        QTest::newRow("its socket file was removed") << true;
    }

    void aHolderThatCannotBeReachedIsSaidSo()
    {
        QFETCH(bool, listened);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), Claim::first);
        if (listened) {
            QVERIFY(first.listen(folder.path()));
            QVERIFY(QFile::remove(first.socketPath()));
        } else {
            QVERIFY(!first.listen(QString()));
        }

        SingleInstance later(folder.path(), quick());
        QCOMPARE(later.claim(), Claim::unreachable);
        QVERIFY(!later.holdsLock());
        QVERIFY2(later.explanation().contains(QStringLiteral("연결할 수 없습니다")), qPrintable(later.explanation()));
        QVERIFY(first.holdsLock());
    }

    void aHolderThatDoesNotEndIsSaidToBeEnding()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance ending(folder.path());
        QCOMPARE(ending.claim(), Claim::first);
        QVERIFY(ending.listen(folder.path()));
        ending.stopListening();

        SingleInstance later(folder.path(), quick());
        QCOMPARE(later.claim(), Claim::stillEnding);
        QVERIFY(!later.holdsLock());
        QVERIFY2(later.explanation().contains(QStringLiteral("종료하는 중")), qPrintable(later.explanation()));
    }

    void aChildOfTheHolderDoesNotKeepTheLock()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto first = std::make_unique<SingleInstance>(folder.path());
        QCOMPARE(first->claim(), Claim::first);
        QVERIFY(first->listen(folder.path()));
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(child.waitForStarted(kWaitMs));
        first.reset();

        SingleInstance next(folder.path(), quick());
        QCOMPARE(next.claim(), Claim::first);
        child.kill();
        child.waitForFinished(kWaitMs);
    }

    void requestsOtherThanTheOneAskNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("another word") << QByteArray("quit\n");
        QTest::newRow("the word with more") << QByteArray("activate now\n");
        QTest::newRow("no end of line, long") << QByteArray(200, 'a');
        QTest::newRow("silence") << QByteArray();
    }

    void requestsOtherThanTheOneAskNothing()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance first(folder.path(), quick());
        QCOMPARE(first.claim(), Claim::first);
        QVERIFY(first.listen(folder.path()));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        QVERIFY(peer.waitForConnected(kWaitMs));
        peer.write(bytes);
        peer.flush();
        // The holder closes the connection without an answer.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QLocalSocket::UnconnectedState, kWaitMs);
        QVERIFY(!peer.readAll().contains("activated"));
        QCOMPARE(asked.size(), 0);

        // And still answers a real request.
        SingleInstance later(folder.path());
        std::future<Claim> claim = claimElsewhere(later);
        QCOMPARE(await(claim), std::optional(Claim::handedOver));
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWaitMs);
    }

    // A lock that is not a plain file of this user's own is never worked
    // around: the start ends with the reason, having made or changed nothing
    // through it, and no second program runs.
    void aLockFileNotOfThisUsersOwnIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to nothing") << QStringLiteral("link to nothing");
        QTest::newRow("a link to a file") << QStringLiteral("link to a file");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("another user's file") << QStringLiteral("another user's");
        QTest::newRow("a second name of a file") << QStringLiteral("hard link");
    }

    void aLockFileNotOfThisUsersOwnIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance instance(folder.path(), quick());
        const QString lock = instance.lockPath();
        const QString target = folder.filePath(QStringLiteral("notes.txt"));
        const QByteArray notes = "a person's own notes\n";
        if (kind != QLatin1String("link to nothing")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(notes) == notes.size());
        }
        if (kind.startsWith(QLatin1String("link to"))) {
            QVERIFY(QFile::link(target, lock));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lock));
        } else if (kind == QLatin1String("hard link")) {
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(lock).constData()), 0);
        } else {
            QVERIFY(QFile::copy(target, lock));
            if (::chown(QFile::encodeName(lock).constData(), 65534, 65534) != 0)
                QSKIP("files cannot be given to another user here");
        }

        QCOMPARE(instance.claim(), Claim::lockRefused);
        QVERIFY(!instance.holdsLock());
        QVERIFY(!instance.listen(folder.path()));
        const QString explanation = instance.explanation();
        QVERIFY2(explanation.contains(lock), qPrintable(explanation));
        QVERIFY2(explanation.contains(QStringLiteral("시작하지 않습니다")), qPrintable(explanation));
        if (kind == QLatin1String("link to nothing")) {
            QVERIFY(!QFile::exists(target));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), notes);
        }
        // And refused again: nothing was changed to let a later start through.
        SingleInstance again(folder.path(), quick());
        QCOMPARE(again.claim(), Claim::lockRefused);
    }

    void withoutAUsableFolderThereIsNoCheck_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("no folder") << QString();
        QTest::newRow("a folder that cannot be made") << QStringLiteral("missing/below");
    }

    void withoutAUsableFolderThereIsNoCheck()
    {
        QFETCH(QString, place);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString folder = place.isEmpty() ? QString() : scratch.filePath(place);

        SingleInstance instance(folder, quick());
        QCOMPARE(instance.claim(), Claim::unguarded);
        QVERIFY(!instance.holdsLock());
        QVERIFY(!instance.listen(scratch.path()));
        // Nothing made at a path built on an empty folder, nor the folder itself.
        QVERIFY(!QFile::exists(QStringLiteral("/.vesperon.lock")));
        QVERIFY(instance.lockPath().isEmpty() == folder.isEmpty());
        if (!folder.isEmpty())
            QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
