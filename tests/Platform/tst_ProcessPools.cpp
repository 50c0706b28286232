// The program-wide pools: a drain drops what waits and lets what runs finish,
// gives up on a stuck job after its limit, and runs by itself when the
// application object goes, before the program's statics are destroyed. The
// program's own background work leaves Qt's global pool to the painter. A
// pool may make its threads up front.
#include <Platform/Processes/ProcessPools.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <chrono>

using namespace vesperon;
using namespace std::chrono_literals;

class tst_ProcessPools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: it counts the process's threads, which no other test may be
    // starting or ending meanwhile. A pool whose threads are made up front
    // makes them all in make() and keeps them past their expiry, so a burst
    // of jobs starts no thread on the caller's: a new thread would wait for
    // any library the process is loading.
    void threadsUpFrontAreMadeAtOnceAndKept()
    {
        const auto threadCount = [] {
            return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = threadCount();
        QThreadPool& pool =
            ProcessPools::make({.name = "test.up-front", .maxThreads = 3, .expiryMs = 1, .threadsUpFront = true});
        QCOMPARE(threadCount(), before + 3);
        QTest::qWait(50);
        QSemaphore started;
        QSemaphore release;
        for (int i = 0; i < 3; ++i)
            pool.start([&] {
                started.release();
                release.acquire();
            });
        QVERIFY(started.tryAcquire(3, 5000));
        QCOMPARE(threadCount(), before + 3);
        release.release(3);
        QVERIFY(pool.waitForDone(5000));
    }

    void backgroundWorkLeavesPaintingFree()
    {
        // Qt's raster painter splits a large fill into jobs on Qt's global
        // pool and waits for them: were the background pool that pool, jobs
        // filling it would hold the fill until they end (here after 10 s).
        QThreadPool& background = ProcessPools::background();
        const int threads = background.maxThreadCount();
        QThreadPool* global = QThreadPool::globalInstance();
        const int globalThreads = global->maxThreadCount();
        global->setMaxThreadCount(threads);
        QSemaphore started;
        QSemaphore release;
        for (int i = 0; i < threads; ++i) {
            background.start([&] {
                started.release();
                release.tryAcquire(1, 10000);
            });
        }
        QVERIFY(started.tryAcquire(threads, 5000));

        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor(0, 0, 255, 128));
        }
        const qint64 took = timer.elapsed();
        release.release(threads);
        background.waitForDone();
        global->setMaxThreadCount(globalThreads);
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("the fill waited %1 ms for background work").arg(took)));
        QCOMPARE(image.pixelColor(960, 540).blue(), 255);
        QVERIFY(image.pixelColor(960, 540).red() < 140);
    }

    void drainFinishesTheRunningJobAndDropsTheQueued()
    {
        QThreadPool& pool = ProcessPools::make({.name = "test.drain", .maxThreads = 1});
        QSemaphore started;
        std::atomic<bool> runningFinished = false;
        std::atomic<int> queuedRan = 0;
        pool.start([&] {
            started.release();
            QThread::msleep(150);
            runningFinished = true;
        });
        for (int i = 0; i < 5; ++i)
            pool.start([&] { ++queuedRan; });
        QVERIFY(started.tryAcquire(1, 5000));

        ProcessPools::drain();
        QVERIFY(runningFinished);
        QCOMPARE(queuedRan.load(), 0);
        QCOMPARE(pool.activeThreadCount(), 0);

        // Still usable afterwards.
        pool.start([&] { ++queuedRan; });
        QVERIFY(pool.waitForDone(5000));
        QCOMPARE(queuedRan.load(), 1);
    }

    void drainGivesUpOnAStuckJobAfterItsLimit()
    {
        QThreadPool& pool = ProcessPools::make({.name = "test.stuck", .maxThreads = 1, .endingWait = 100ms});
        QSemaphore started;
        QSemaphore release;
        pool.start([&] {
            started.release();
            release.acquire();
        });
        QVERIFY(started.tryAcquire(1, 5000));
        QElapsedTimer clock;
        clock.start();
        ProcessPools::drain();
        QVERIFY2(clock.elapsed() < 3000, "the drain waited for a job stuck past its limit");
        QCOMPARE(pool.activeThreadCount(), 1);
        release.release();
        QVERIFY(pool.waitForDone(5000));
    }
};

namespace {

// Set by a job still running while the first application object goes.
std::atomic<bool> lateJobFinished = false;

bool applicationEndWaitsForRunningJobs(int argc, char** argv)
{
    QThreadPool* pool = nullptr;
    {
        QCoreApplication app(argc, argv);
        pool = &ProcessPools::make({.name = "test.application-end", .maxThreads = 1});
        QSemaphore started;
        pool->start([&started] {
            started.release();
            QThread::msleep(200);
            lateJobFinished = true;
        });
        if (!started.tryAcquire(1, 5000))
            return false;
    }
    return lateJobFinished && pool->activeThreadCount() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Outside QtTest, which keeps one application object for all its cases.
    if (!applicationEndWaitsForRunningJobs(argc, argv)) {
        qCritical("FAIL: a job of a program-wide pool still ran after the application object went");
        return 1;
    }
    QCoreApplication app(argc, argv);
    tst_ProcessPools test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProcessPools.moc"
