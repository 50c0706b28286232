/*
 * Checks the thumbnail cache from request to landing, with pictures and clips written on the spot.
 * A request answers from memory, or returns a null image while a fetch runs in the background. The
 * result shows only after the event loop has run, as one step of the version in the item's box,
 * with a PNG copy on disk named by the hash of the item's key. So the tests ask, wait for the
 * version and ask again. The sandbox is shared by the whole run and reset before each test; a last
 * test holds a video grab on a FIFO to show that the GUI thread keeps running.
 */
#include "MediaTestSupport.h"

#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <MediaKit/Thumbnails/VideoFrameGrabber.h>

#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesperon;

namespace {

// Thumbnails are JPEG-decoded and scaled: colours within this of the original.
constexpr int kTolerance = 40;

// The item's key depends on the file's modification time, so an item has to be made after the file
// is written or touched. It keeps that key afterwards, even when the file is removed.
MediaItem itemFor(const QString& path)
{
    auto item = MediaItem::make(QUrl::fromLocalFile(path));
    // A refused path gives a default item, so the test fails at its own checks and not by
    // dereferencing an empty result.
    return item ? *item : MediaItem();
}

// A JPEG of the image with an EXIF orientation tag (6: turn a quarter clockwise to show).
QByteArray withOrientationTag(const QImage& image, quint8 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    QByteArray app1 = QByteArray::fromHex("ffe10022"
                                          "457869660000"
                                          "49492a0008000000"
                                          "0100"
                                          "120103000100000000000000"
                                          "00000000");
    // The index skips the marker and length (4), the EXIF identifier (6), the TIFF header (8), the
    // entry count (2) and the entry's tag, type and value count (8). That makes 28, the low byte
    // of the little-endian value.
    app1[4 + 6 + 8 + 2 + 8] = char(orientation);
    // The segment goes right behind the two-byte start marker, which has to stay first in a JPEG.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Rebuilds the path of an item's disk copy from the outside, so the tests can look at the file
// without asking the cache for it.
QString diskFile(const ThumbnailCache& cache, const MediaItem& item)
{
    return cache.directory().toLocalFile() + "/" + ThumbnailCache::hashName(item.cacheKey()) + ".png";
}

} // namespace

class tst_ThumbnailCache : public QObject {
    Q_OBJECT

private slots:
    // When initTestCase() fails, Qt Test runs none of the test functions, so no test starts on an
    // invalid sandbox.
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    // Runs before each test function and each data row. Disk copies outlive the cache object that
    // wrote them, so without the reset one test's copies could serve the next.
    void init() { m_sandbox.reset(); }

    void hashName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        // Published FNV-1a 64-bit test vectors.
        QTest::newRow("empty") << ""
                               << "cbf29ce484222325";
        QTest::newRow("a") << "a"
                           << "af63dc4c8601ec8c";
        QTest::newRow("foobar") << "foobar"
                                << "85944171f73967e8";
    }

    void hashName()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(ThumbnailCache::hashName(key), name);
    }

    void hashNameHasNoLeadingZeros()
    {
        // Among many keys some hash below 2^60; their names are shorter, never zero-padded.
        int shorter = 0;
        // A 64-bit hash fills 16 hex digits, and about one in 16 starts with a zero digit. Of 2000
        // keys some 125 should give a shorter name, so finding none would point to padding.
        for (int i = 0; i < 2000; ++i) {
            const QString name = ThumbnailCache::hashName(QString("/m/배경/clip %1.mp4|1700000000").arg(i));
            QVERIFY(!name.startsWith('0'));
            QVERIFY(name.size() <= 16);
            shorter += name.size() < 16;
        }
        QVERIFY(shorter > 0);
    }

    void hashNameUsesExactBytes()
    {
        const QString composed = "/m/찬양.png|1";
        // Form D splits each Korean syllable into its letters: the text looks the same but its
        // bytes differ. Hashing must not normalise, as two such names can be two different files.
        QVERIFY(ThumbnailCache::hashName(composed) !=
                ThumbnailCache::hashName(composed.normalized(QString::NormalizationForm_D)));
    }

    void pictureThumbnailLandsOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("사진.jpg");
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(test::writeImage(path, picture));
        const MediaItem item = itemFor(path);

        ThumbnailCache cache(300);
        QCOMPARE(cache.directory().toLocalFile(), VesperonStore::support().toLocalFile() + "/Thumbnails");
        MediaThumbnail* box = cache.box(item);
        QCOMPARE(box->version(), 0u);
        // The spy is attached before the first request, so it sees each bump from the start.
        QSignalSpy bumped(box, &MediaThumbnail::versionChanged);
        QVERIFY(cache.thumbnail(item).isNull());
        QVERIFY(cache.thumbnail(item).isNull());
        // Never lands inside the request, however fast the work.
        QCOMPARE(box->version(), 0u);
        QTRY_COMPARE(box->version(), 1u);
        // The second request started no fetch of its own: with none running, no bump can follow.
        QVERIFY(!cache.isFetching(item));
        QCOMPARE(bumped.count(), 1);

        const QImage thumbnail = cache.thumbnail(item);
        // The longer side is brought down to 480: 4000 × 0.12 = 480 and 3000 × 0.12 = 360.
        QCOMPARE(thumbnail.size(), QSize(480, 360));
        QVERIFY(test::near(thumbnail.pixelColor(240, 180), Qt::red, kTolerance));
        QCOMPARE(cache.box(item), box);
        // Read without any further wait, so the disk copy has to be complete by the time the
        // version is bumped.
        QCOMPARE(QImage(diskFile(cache, item)).size(), QSize(480, 360));
    }

    void orientationIsApplied()
    {
        // Stored landscape, left half red and right half blue, tagged to be turned a
        // quarter clockwise: upright it is portrait, red on top.
        QTemporaryDir dir;
        const QString path = dir.filePath("portrait.jpg");
        QImage stored(4000, 3000, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 2000; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        QVERIFY(test::writeFile(path, withOrientationTag(stored, 6)));
        // Proves the fixture first: if Qt did not see the tag, the size and colour checks below
        // would fail for a reason outside the cache.
        QCOMPARE(QImageReader(path).transformation(), QImageIOHandler::TransformationRotate90);

        ThumbnailCache cache(10);
        const MediaItem item = itemFor(path);
        cache.thumbnail(item);
        QTRY_COMPARE(cache.box(item)->version(), 1u);
        const QImage thumbnail = cache.thumbnail(item);
        // Upright the picture is 3000 × 4000, so the limit of 480 now applies to the height. The
        // colours meet at row 240; rows 60 and 420 lie far from that border on either side.
        QCOMPARE(thumbnail.size(), QSize(360, 480));
        QVERIFY(test::near(thumbnail.pixelColor(180, 60), Qt::red, kTolerance));
        QVERIFY(test::near(thumbnail.pixelColor(180, 420), Qt::blue, kTolerance));
    }

    // Eviction goes by the order of storing, not of reading. With room for two, storing the third
    // picture drops the first, although it was the one read last.
    void evictsFirstStoredAndRefetchesFromDisk()
    {
        QTemporaryDir dir;
        QList<MediaItem> items;
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QString("p%1.png").arg(i));
            QVERIFY(test::writeImage(path, test::solidImage(64, 48, QColor::fromHsv(i * 100, 255, 255))));
            items << itemFor(path);
        }
        ThumbnailCache cache(2);
        for (const MediaItem& item : items) {
            cache.thumbnail(item);
            QTRY_COMPARE(cache.box(item)->version(), 1u);
            // Reading the first never protects it.
            cache.thumbnail(items[0]);
        }
        QCOMPARE(cache.memoryCount(), 2);
        // The loop's last read of the first item already missed and started its refetch. No event
        // loop has run since then, so that fetch cannot have landed and the answer is still null.
        QVERIFY(cache.thumbnail(items[0]).isNull());
        QVERIFY(!cache.thumbnail(items[2]).isNull());

        // Served from the disk copy: the media file is no longer needed.
        QVERIFY(QFile::remove(items[0].id));
        QTRY_COMPARE(cache.box(items[0])->version(), 2u);
        // A picture smaller than the limit keeps its size and is not scaled up. Version 2 stands
        // for the second landing; the eviction in between did not bump it.
        QCOMPARE(cache.thumbnail(items[0]).size(), QSize(64, 48));
        QCOMPARE(cache.memoryCount(), 2);
    }

    void diskCopyFromEarlierRunIsUsedAsIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bg.png");
        QVERIFY(test::writeImage(path, test::solidImage(100, 50, Qt::green)));
        const MediaItem item = itemFor(path);
        {
            // The inner scope ends this cache and its memory, so only the file on disk is left for
            // the next one.
            ThumbnailCache earlier(5);
            earlier.thumbnail(item);
            QTRY_COMPARE(earlier.box(item)->version(), 1u);
        }
        // The temporary cache serves only to learn the directory; it requests nothing.
        const QString file = diskFile(ThumbnailCache(1), item);
        // Dated well in the past, so that writing it again would show in its time.
        const QDateTime written = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QVERIFY(test::setModified(file, written));
        QVERIFY(QFile::remove(path));

        ThumbnailCache cache(5);
        cache.thumbnail(item);
        // Even a disk copy is not returned within the request: it lands later, like a fresh
        // thumbnail.
        QCOMPARE(cache.box(item)->version(), 0u);
        QTRY_COMPARE(cache.box(item)->version(), 1u);
        QVERIFY(test::near(cache.thumbnail(item).pixelColor(50, 25), Qt::green, kTolerance));
        QCOMPARE(QFileInfo(file).lastModified(), written);
    }

    // Both items name the same path and the same picture; only the modification time differs, by
    // 500 seconds. That alone must give a new key, and with it a new box and a new disk file.
    void touchedFileGetsNewKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bg.png");
        QVERIFY(test::writeImage(path, test::solidImage(10, 10, Qt::green)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC), QFileDevice::FileModificationTime));
        file.close();
        const MediaItem before = itemFor(path);
        ThumbnailCache cache(5);
        cache.thumbnail(before);
        QTRY_COMPARE(cache.box(before)->version(), 1u);

        // ReadWrite does not truncate, so the picture stays intact while its time is changed.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000500, Qt::UTC), QFileDevice::FileModificationTime));
        file.close();
        const MediaItem after = itemFor(path);
        QVERIFY(cache.thumbnail(after).isNull());
        QTRY_COMPARE(cache.box(after)->version(), 1u);
        // The copy under the old key stays on disk; a new key does not replace it.
        QVERIFY(QFileInfo::exists(diskFile(cache, before)));
        QVERIFY(QFileInfo::exists(diskFile(cache, after)));
        QVERIFY(cache.box(before) != cache.box(after));
    }

    void nothingForAudioOrUnreadable_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("audio") << "song.mp3" << QByteArray("ID3");
        QTest::newRow("broken picture") << "broken.png" << QByteArray("not a png");
        // A header that claims 60000 × 60000 pixels: never decoded.
        QTest::newRow("huge picture") << "huge.bmp"
                                      << QByteArray::fromHex("424d36000000000000003600000028000000"
                                                             "60ea000060ea00000100180000000000000000000000"
                                                             "0000000000000000000000000000");
    }

    // A fetch that yields nothing must still end, store nothing and leave the version alone. The
    // second round shows that the item can be asked for again after a failure without staying
    // marked as fetching.
    void nothingForAudioOrUnreadable()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath(fileName), bytes));
        const MediaItem item = itemFor(dir.filePath(fileName));
        ThumbnailCache cache(5);
        QSignalSpy stored(&cache, &ThumbnailCache::thumbnailStored);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(cache.thumbnail(item).isNull());
            QTRY_VERIFY(!cache.isFetching(item));
        }
        QCOMPARE(stored.count(), 0);
        QCOMPARE(cache.box(item)->version(), 0u);
        QVERIFY(!QFileInfo::exists(diskFile(cache, item)));
    }

    void clearEmptiesAndBumps()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bg.png");
        QVERIFY(test::writeImage(path, test::solidImage(10, 10, Qt::green)));
        const MediaItem item = itemFor(path);
        ThumbnailCache cache(5);
        // Made from a second, equal item before anything is requested. The comparison further down
        // shows that a box belongs to the key, not to the item object, and survives clear().
        MediaThumbnail* never = cache.box(itemFor(dir.filePath("bg.png")));
        cache.thumbnail(item);
        QTRY_COMPARE(cache.box(item)->version(), 1u);
        // A file the cache did not write itself: clear() has to empty the whole directory, not
        // just its own entries.
        QVERIFY(test::writeFile(cache.directory().toLocalFile() + "/stray.png"));

        cache.clear();
        QCOMPARE(cache.memoryCount(), 0);
        QVERIFY(QFileInfo(cache.directory().toLocalFile()).isDir());
        QVERIFY(QDir(cache.directory().toLocalFile()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        // One for the landing and one for clear(), which tells whoever watches the box to ask
        // again. The new fetch then makes it 3.
        QCOMPARE(cache.box(item)->version(), 2u);
        QCOMPARE(never, cache.box(item));
        QVERIFY(cache.thumbnail(item).isNull());
        QTRY_COMPARE(cache.box(item)->version(), 3u);
    }

    // The rows describe one second in, or half the duration for clips shorter than two seconds:
    // 1500 gives 750, and 2001 / 2 still gives 1000. An unknown duration of -1 must give 0, not a
    // negative time.
    void frameTime_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("frameMs");
        QTest::newRow("ten seconds") << qint64(10000) << qint64(1000);
        QTest::newRow("just over two") << qint64(2001) << qint64(1000);
        QTest::newRow("one and a half") << qint64(1500) << qint64(750);
        QTest::newRow("zero") << qint64(0) << qint64(0);
        QTest::newRow("unknown") << qint64(-1) << qint64(0);
    }

    void frameTime()
    {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, frameMs);
        QCOMPARE(VideoFrameGrabber::frameTimeMs(durationMs), frameMs);
    }

    void videoThumbnail()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("loop.avi");
        // Only the last entry is blue, so a blue thumbnail can come only from the clip's end. Red
        // and green are both accepted.
        QVERIFY(test::writeMjpegAvi(path, {Qt::red, Qt::green, Qt::green, Qt::green, Qt::blue}, 640, 360));
        const MediaItem item = itemFor(path);
        ThumbnailCache cache(5);
        QVERIFY(cache.thumbnail(item).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(cache.box(item)->version(), 1u, 15000);
        const QImage thumbnail = cache.thumbnail(item);
        // 640 × 0.75 = 480 and 360 × 0.75 = 270.
        QCOMPARE(thumbnail.size(), QSize(480, 270));
        // Taken near one second in: within a second of it, never the last frame.
        QVERIFY(!test::near(thumbnail.pixelColor(240, 135), Qt::blue, kTolerance));
        QVERIFY(QFileInfo::exists(diskFile(cache, item)));
    }

    void manyVideosAllLand()
    {
        QTemporaryDir dir;
        QList<MediaItem> items;
        for (int i = 0; i < 5; ++i) {
            const QString path = dir.filePath(QString("v%1.avi").arg(i));
            QVERIFY(test::writeMjpegAvi(path, {QColor::fromHsv(i * 60, 255, 255)}));
            items << itemFor(path);
        }
        ThumbnailCache cache(10);
        // All five are requested before any wait, so the grabs are pending together. They may land
        // in any order, since each item has its own box and a landed version stays at 1.
        for (const MediaItem& item : items)
            QVERIFY(cache.thumbnail(item).isNull());
        for (const MediaItem& item : items) {
            QTRY_COMPARE_WITH_TIMEOUT(cache.box(item)->version(), 1u, 20000);
            QCOMPARE(cache.thumbnail(item).size(), QSize(160, 120));
        }
    }

    void brokenVideoGivesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.mp4");
        QVERIFY(test::writeFile(path, "definitely not a video"));
        ThumbnailCache cache(5);
        QSignalSpy stored(&cache, &ThumbnailCache::thumbnailStored);
        const auto future = VideoFrameGrabber::grab(QUrl::fromLocalFile(path), 480);
        // result() blocks until there is one, so the wait is done first, with the event loop
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000);
        QVERIFY(future.result().isNull());
        QVERIFY(cache.thumbnail(itemFor(path)).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!cache.isFetching(itemFor(path)), 15000);
        QCOMPARE(stored.count(), 0);
        QCOMPARE(cache.box(itemFor(path))->version(), 0u);
    }

    void guiThreadRunsWhileAGrabIsStuck()
    {
        // A clip on a disk that stopped answering, stood in for by a FIFO: the
        // player's source blocks opening it until a writer comes.
        QTemporaryDir dir;
        const QString path = dir.filePath("stuck.webm");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const MediaItem item = itemFor(path);
        QCOMPARE(item.kind, MediaCue::Kind::video);

        std::mutex mutex;
        std::condition_variable wake;
        bool releaseAsked = false;
        std::atomic<bool> rescued = false;
        std::atomic<bool> finished = false;
        // Lets the grab go when the GUI thread asks; a GUI thread that never gets
        // to ask (held by the grab) is let go after a while, so the test ends.
        std::thread writer([&] {
            {
                std::unique_lock lock(mutex);
                // The predicate covers both a release asked before this wait began and a spurious
                // wake-up. Only ten seconds without a request set rescued.
                if (!wake.wait_for(lock, std::chrono::seconds(10), [&] { return releaseAsked; }))
                    rescued = true;
            }
            // Every open of the file for reading (the player may try more than
            // once) finds a writer that ends at once.
            const QByteArray name = QFile::encodeName(path);
            while (!finished) {
                // With O_NONBLOCK the open fails at once while nobody is reading, so this thread
                // cannot get stuck on the FIFO itself. When it succeeds, a blocked reader is let
                // go and finds the end of the file after the close.
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const auto release = [&] {
            std::lock_guard lock(mutex);
            releaseAsked = true;
            wake.notify_one();
        };

        ThumbnailCache cache(5);
        QSignalSpy stored(&cache, &ThumbnailCache::thumbnailStored);
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
        ticker.start();
        QVERIFY(cache.thumbnail(item).isNull());
        // Fifty ticks of 10 ms need about half a second of running event loop. If the grab held
        // the GUI thread, the ticks would still come after the rescue, so ticked alone proves
        // nothing and rescued is checked too.
        const bool ticked = QTest::qWaitFor([&] { return ticks >= 50; }, 30000);
        // Noted before the release, since afterwards the grab may end at any moment. The outcomes
        // are kept in variables and checked after the join: a failing QVERIFY returns at once, and
        // destroying a joinable std::thread ends the program.
        const bool stillFetching = cache.isFetching(item);
        release();
        // A file that ends before any picture gives nothing, and the grab gives up.
        const bool gaveUp = QTest::qWaitFor([&] { return !cache.isFetching(item); }, 20000);
        // Has to come before the join, or the writer's loop would never end.
        finished = true;
        writer.join();
        QVERIFY(ticked);
        // The GUI thread asked for the release itself, while the grab was still waiting.
        QVERIFY(!rescued);
        QVERIFY(stillFetching);
        QVERIFY(gaveUp);
        QCOMPARE(stored.count(), 0);
    }

private:
    test::MediaSandbox m_sandbox;
};

QTEST_MAIN(tst_ThumbnailCache)
#include "tst_ThumbnailCache.moc"
