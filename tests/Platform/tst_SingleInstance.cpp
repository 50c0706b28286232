// One program per user: the first start holds the lock and is asked by every
// later start to come forward; of starts at the same moment exactly one is
// the program; a killed holder's lock and socket never block a start; a
// holder that is ending makes a later start wait and then take over; a child
// of the holder (the output host outlives the program) never holds the lock;
// and a peer that says anything but the request asks for nothing.
#include <Platform/Desktop/SingleInstance.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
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
        QVERIFY(first.listen());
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
                    instances[i]->listen();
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
        QVERIFY(leaveDeadSocket(probe.socketPath()));

        // While it runs (never listening) nobody else may be the program.
        {
            SingleInstance later(folder.path(), quick());
            QCOMPARE(later.claim(), Claim::holderUnreachable);
            QVERIFY(!later.holdsLock());
        }

        QCOMPARE(::kill(holder, SIGKILL), 0);
        QCOMPARE(::waitpid(holder, nullptr, 0), holder);
        // The lock file and the socket file are still there, as SIGKILL leaves them.
        QVERIFY(QFile::exists(probe.lockPath()));
        QVERIFY(QFile::exists(probe.socketPath()));

        SingleInstance next(folder.path(), quick());
        QCOMPARE(next.claim(), Claim::first);
        QVERIFY(next.listen());
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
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
        QVERIFY(ending->listen());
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

    void aHolderThatStandsStillIsAskedAllTheSame()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), Claim::first);
        QVERIFY(first.listen());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        // This thread (the holder's) turns no event loop while the later start waits.
        SingleInstance later(folder.path(), quick());
        std::future<Claim> claim = claimElsewhere(later);
        QCOMPARE(claim.get(), Claim::handedOver);
        QCOMPARE(asked.size(), 0);
        // The request waited in the socket and is acted on once the holder reads.
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWaitMs);
    }

    void aChildOfTheHolderDoesNotKeepTheLock()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto first = std::make_unique<SingleInstance>(folder.path());
        QCOMPARE(first->claim(), Claim::first);
        QVERIFY(first->listen());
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
        QVERIFY(first.listen());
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

    void withoutAFolderOrAUsableLockThereIsNoCheck_data()
    {
        QTest::addColumn<QString>("lockTarget");
        QTest::newRow("no runtime folder") << QString();
        QTest::newRow("the lock file is a planted link") << QStringLiteral("elsewhere");
    }

    void withoutAFolderOrAUsableLockThereIsNoCheck()
    {
        QFETCH(QString, lockTarget);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString folder = lockTarget.isEmpty() ? QString() : scratch.path();
        const QString target = scratch.filePath(QStringLiteral("elsewhere"));
        if (!lockTarget.isEmpty())
            QVERIFY(QFile::link(target, scratch.filePath(QStringLiteral("instance.lock"))));

        SingleInstance instance(folder, quick());
        QCOMPARE(instance.claim(), Claim::unguarded);
        QVERIFY(!instance.holdsLock());
        QVERIFY(!instance.listen());
        // Nothing made through the link, nor at a path built on an empty folder.
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(QStringLiteral("/instance.lock")));
        QVERIFY(instance.lockPath().isEmpty() == folder.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
