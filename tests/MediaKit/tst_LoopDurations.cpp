/*
 * Checks the cache of clip durations, which is keyed by path and modification time and filled
 * through a replaceable reader. A fake reader takes the duration from the file's text and counts
 * its calls, so the tests tell a cache hit from a read by whether the count moved. The reader and
 * the count are shared by the whole process and set afresh before each test, while each test's own
 * temporary folder keeps its paths apart from the others. Later tests replace the reader with ones
 * that record their thread or block, and the last one uses the real media probe.
 */
#include <MediaKit/Playback/LoopDurations.h>
#include <MediaKit/Probe/MediaProbe.h>

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace vesperon;

namespace {

// Every read is counted; the duration a file "has" is written in the file itself.
QAtomicInt reads;

std::optional<double> readFromContents(const QUrl& url)
{
    // Counted before the file is opened, so a failed read of a missing file counts too. The
    // counter is atomic because prewarming calls this from pool threads.
    reads.fetchAndAddRelaxed(1);
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll().trimmed();
    if (text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf")
        return std::numeric_limits<double>::infinity();
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // A text such as "12.5" gives 12.5, and "not a video" gives none. Zero and negative numbers
    // pass through, leaving it to LoopDurations to reject them.
    return ok ? std::optional(seconds) : std::nullopt;
}

// Leaving the function closes the file, so its contents are flushed before the caller uses the
// URL. An empty URL means the file could not be created.
QUrl makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& contents)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(contents);
    return QUrl::fromLocalFile(file.fileName());
}

// A failing QVERIFY here returns only from this helper; the test is marked as failed but its
// remaining lines still run.
void setModified(const QUrl& url, const QDateTime& when)
{
    QFile file(url.toLocalFile());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestLoopDurations : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        LoopDurations::setReader(readFromContents);
        reads.storeRelaxed(0);
    }

    // A null reader selects the built-in one, so no fake stays installed after the tests.
    void cleanupTestCase() { LoopDurations::setReader(nullptr); }

    void secondLookUpDoesNotOpenTheFile()
    {
        QTemporaryDir dir;
        const QUrl clip = makeFile(dir, "loop.mp4", "12.5");
        QCOMPARE(LoopDurations::duration(clip), std::optional(12.5));
        QCOMPARE(reads.loadRelaxed(), 1);
        QCOMPARE(LoopDurations::duration(clip), std::optional(12.5));
        QCOMPARE(reads.loadRelaxed(), 1);
    }

    void changedFileIsReadAgain()
    {
        QTemporaryDir dir;
        const QUrl clip = makeFile(dir, "loop.mov", "30");
        setModified(clip, QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
        const QString firstKey = LoopDurations::cacheKey(clip);
        QCOMPARE(LoopDurations::duration(clip), std::optional(30.0));

        // A new version of the file: new contents, new modification time.
        QFile file(clip.toLocalFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("45");
        file.close();
        // Set after closing, since writing changes the modification time itself. The key's ending
        // goes from 1767258000 to 1767258001.5, so the old entry no longer matches and the file is
        // read a second time.
        setModified(clip, QDateTime(QDate(2026, 1, 1), QTime(9, 0, 1, 500), Qt::UTC));
        QVERIFY(LoopDurations::cacheKey(clip) != firstKey);
        QCOMPARE(LoopDurations::duration(clip), std::optional(45.0));
        QCOMPARE(reads.loadRelaxed(), 2);
        QCOMPARE(LoopDurations::duration(clip), std::optional(45.0));
        QCOMPARE(reads.loadRelaxed(), 2);
    }

    void cacheKeys_data()
    {
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("whole second") << QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) << "|1767225600";
        // The fraction is written without trailing zeros: 250 ms after 1767225600 ends the key in
        // .25, not .250.
        QTest::newRow("milliseconds") << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 250), Qt::UTC) << "|1767225600.25";
    }

    void cacheKeys()
    {
        QFETCH(QDateTime, modified);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QUrl clip = makeFile(dir, "key.mp4", "1");
        setModified(clip, modified);
        QCOMPARE(LoopDurations::cacheKey(clip), clip.toLocalFile() + suffix);
        // Two URLs of one path share the key.
        QCOMPARE(LoopDurations::cacheKey(QUrl::fromLocalFile(clip.toLocalFile())), LoopDurations::cacheKey(clip));
    }

    void unusableDurationsAreNotKept_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-3");
        QTest::newRow("NaN") << QByteArray("nan");
        QTest::newRow("infinite") << QByteArray("inf");
        QTest::newRow("unreadable") << QByteArray("not a video");
    }

    void unusableDurationsAreNotKept()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QUrl clip = makeFile(dir, "broken.mp4", contents);
        QVERIFY(!LoopDurations::duration(clip));
        QVERIFY(!LoopDurations::duration(clip));
        // Nothing was stored, so every request reads the file again.
        QCOMPARE(reads.loadRelaxed(), 2);
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QUrl gone = QUrl::fromLocalFile(dir.filePath("gone.mp4"));
        // A file that does not exist has no modification time, and the key uses 0 in its place.
        QCOMPARE(LoopDurations::cacheKey(gone), gone.toLocalFile() + "|0");
        QVERIFY(!LoopDurations::duration(gone));
        QVERIFY(!LoopDurations::duration(gone));
        QCOMPARE(reads.loadRelaxed(), 2);
    }

    void prewarmFillsTheCache()
    {
        QTemporaryDir dir;
        const QUrl first = makeFile(dir, "a.mp4", "12.5");
        const QUrl second = makeFile(dir, "b.mp4", "7");
        // One repeated file in the list: three entries must cost only two reads.
        QFuture<void> warming = LoopDurations::prewarm({first, second, first});
        warming.waitForFinished();
        // The repeated file was found in the cache the second time.
        QCOMPARE(reads.loadRelaxed(), 2);
        QCOMPARE(LoopDurations::duration(first), std::optional(12.5));
        QCOMPARE(LoopDurations::duration(second), std::optional(7.0));
        QCOMPARE(reads.loadRelaxed(), 2);

        // With nothing to read the future comes back already finished, so callers can wait on it
        // without a special case.
        QFuture<void> nothing = LoopDurations::prewarm({});
        QVERIFY(nothing.isFinished());
        QCOMPARE(reads.loadRelaxed(), 2);
    }

    // The main thread asks without opening the file: an unknown file answers
    // none at once and is read on the probe's pool for the next time.
    void knownNeverReadsOnTheCallingThread()
    {
        QTemporaryDir dir;
        const QUrl clip = makeFile(dir, "loop.mp4", "9.5");
        QThread* readOn = nullptr;
        QMutex lock;
        // The lambda refers to locals of this test and runs on a pool thread, hence the lock
        // around readOn. It has to be replaced before the test returns.
        LoopDurations::setReader([&](const QUrl& url) {
            {
                QMutexLocker locker(&lock);
                readOn = QThread::currentThread();
            }
            return readFromContents(url);
        });
        QCOMPARE(LoopDurations::known(clip), std::nullopt);
        QTRY_COMPARE(reads.loadRelaxed(), 1);
        // The count rises at the start of the read, before the duration is stored. Without waiting
        // for the pool, the next known() could still find nothing.
        MediaProbe::pool()->waitForDone();
        {
            QMutexLocker locker(&lock);
            QVERIFY(readOn);
            QVERIFY(readOn != QThread::currentThread());
        }
        QCOMPARE(LoopDurations::known(clip), std::optional(9.5));
        QCOMPARE(reads.loadRelaxed(), 1);
        LoopDurations::setReader(readFromContents);
    }

    // Durations warmed ahead of need, as many as Qt's global pool has threads
    // and all slow to read, leave that pool free for drawing.
    void slowPrewarmsLeaveTheGlobalPoolFree()
    {
        QTemporaryDir dir;
        QSemaphore release;
        QSemaphore started;
        // Each read first reports that it has begun and then blocks until the test hands out a
        // permit, which stands in for a very slow file.
        LoopDurations::setReader([&](const QUrl& url) {
            started.release();
            release.acquire();
            return readFromContents(url);
        });
        // At least 8, or more on larger machines: 4 threads give 8 reads, 16 threads give 16. That
        // would fill the global pool if the reads ran there.
        const int slow = std::max(8, QThreadPool::globalInstance()->maxThreadCount());
        QList<QFuture<void>> warming;
        for (int index = 0; index < slow; ++index)
            warming << LoopDurations::prewarm({makeFile(dir, QStringLiteral("slow%1.mp4").arg(index), "3")});
        // One started read is enough to go on; how many run at once depends on the pool that
        // carries them.
        QVERIFY(started.tryAcquire(1, 10000));

        QSemaphore ran;
        // tryStart refuses instead of queueing when no thread is free, so a global pool filled by
        // the reads fails here at once.
        QVERIFY(QThreadPool::globalInstance()->tryStart([&ran] { ran.release(); }));
        QVERIFY(ran.tryAcquire(1, 10000));

        // One permit for each read, including those still queued; with fewer, the waits below
        // would never end. They must finish before the semaphores they use go out of scope.
        release.release(slow);
        for (QFuture<void>& future : warming)
            future.waitForFinished();
        QCOMPARE(reads.loadRelaxed(), slow);
        LoopDurations::setReader(readFromContents);
    }

    void realClipThroughTheMediaProbe()
    {
        const QString gst = QStandardPaths::findExecutable("gst-launch-1.0");
        if (gst.isEmpty())
            QSKIP("gst-launch-1.0 is not installed; it makes the test clip");
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.webm");
        QProcess maker;
        // 60 frames at 30 per second make a clip of 2.0 seconds, the length expected below to
        // within 0.1.
        maker.start(gst, {"-q", "videotestsrc", "num-buffers=60", "!", "video/x-raw,width=160,height=90,framerate=30/1",
                          "!", "vp8enc", "deadline=1", "!", "webmmux", "!", "filesink", "location=" + path});
        QVERIFY(maker.waitForFinished(60000));
        QCOMPARE(maker.exitCode(), 0);
        // Removes the fake reader that init installed, so this look-up measures the real clip
        // through the built-in reader.
        LoopDurations::setReader(nullptr);
        const std::optional<double> seconds = LoopDurations::duration(QUrl::fromLocalFile(path));
        QVERIFY(seconds);
        QVERIFY(qAbs(*seconds - 2.0) < 0.1);
    }
};

QTEST_GUILESS_MAIN(TestLoopDurations)
#include "tst_LoopDurations.moc"
