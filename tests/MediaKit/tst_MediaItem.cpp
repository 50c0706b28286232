/*
 * Checks how a media item is made from a file URL and what it then reports: its cache key, a
 * timecode text and its duration. Tests that need a file write it into a temporary directory of
 * their own, so none relies on what another left behind. Duration comes back as a future, which a
 * test either expects to be finished at once or polls with a time limit while the event loop runs.
 */
#include "MediaTestSupport.h"

#include <MediaKit/MediaBin/MediaItem.h>

#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// only supplies rows for the slot of the same name, which then runs once for each row.
class tst_MediaItem : public QObject {
    Q_OBJECT

private slots:
    // A failure here ends the run before the first test, so no test works with an unusable
    // sandbox.
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }

    void make_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("name");
        QTest::addColumn<MediaCue::Kind>("kind");

        QTest::newRow("upper-case extension") << "Clip.MOV" << false << true << "Clip" << MediaCue::Kind::video;
        QTest::newRow("only the last extension goes")
            << "Intro.tar.mp4" << false << true << "Intro.tar" << MediaCue::Kind::video;
        QTest::newRow("picture") << "사진.JPG" << false << true << "사진" << MediaCue::Kind::image;
        QTest::newRow("sound") << "찬양.flac" << false << true << "찬양" << MediaCue::Kind::audio;
        // The rows that make no item carry filler for name and kind, because the test returns
        // before it fetches those columns.
        QTest::newRow("folder with a media name") << "Holiday.mov" << true << false << "" << MediaCue::Kind::video;
        QTest::newRow("no extension") << "README" << false << false << "" << MediaCue::Kind::video;
        QTest::newRow("unsupported extension") << "notes.txt" << false << false << "" << MediaCue::Kind::video;
    }

    void make()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, isFolder);
        QFETCH(bool, made);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // A real directory is created under the media name, so the extension alone cannot decide
        // whether an item is made.
        if (isFolder)
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(test::writeFile(path, "12345"));

        const auto item = MediaItem::make(QUrl::fromLocalFile(path));
        QCOMPARE(item.has_value(), made);
        if (!made)
            return;
        QFETCH(QString, name);
        QFETCH(MediaCue::Kind, kind);
        QCOMPARE(item->id, path);
        QCOMPARE(item->url, QUrl::fromLocalFile(path));
        QCOMPARE(item->name, name);
        QCOMPARE(item->kind, kind);
        // The file holds the five characters 12345 written above.
        QCOMPARE(item->fileSize, 5);
        QCOMPARE(item->modifiedAt, QFileInfo(path).lastModified().toUTC());
    }

    void makeMissingFile()
    {
        QTemporaryDir dir;
        // The extension is a supported one but the file was never written, so the file itself has
        // to be looked at.
        QVERIFY(!MediaItem::make(QUrl::fromLocalFile(dir.filePath("gone.mp4"))));
        QVERIFY(!MediaItem::make(QUrl(QStringLiteral("https://example.com/a.mp4"))));
    }

    void cacheKey_data()
    {
        QTest::addColumn<qint64>("msecsSinceEpoch");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("fraction is cut") << qint64(1700000000999) << "1700000000";
        // The fraction is cut toward zero: -500 ms gives 0 and -2500 ms gives -2, where rounding
        // down would give -1 and -3.
        QTest::newRow("half a second before 1970") << qint64(-500) << "0";
        QTest::newRow("before 1970") << qint64(-2500) << "-2";
    }

    void cacheKey()
    {
        QFETCH(qint64, msecsSinceEpoch);
        QFETCH(QString, seconds);
        QTemporaryDir dir;
        const QString path = dir.filePath("bg.png");
        QVERIFY(test::writeFile(path));
        auto item = MediaItem::make(QUrl::fromLocalFile(path));
        QVERIFY(item);
        // The time is set on the item and not on the file, so moments before 1970 do not depend on
        // what the file system can store.
        item->modifiedAt = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
        QCOMPARE(item->cacheKey(), path + "|" + seconds);
    }

    void itemOfChangedFileDiffers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bg.png");
        QVERIFY(test::writeFile(path));
        QFile file(path);
        // setFileTime() needs an open file, and ReadWrite opens it without truncating it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC), QFileDevice::FileModificationTime));
        file.close();
        const auto before = MediaItem::make(QUrl::fromLocalFile(path));

        // Only the modification time moves, by 100 seconds. Path, size and content stay the same,
        // so the time alone has to tell the two items apart.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000100, Qt::UTC), QFileDevice::FileModificationTime));
        file.close();
        const auto after = MediaItem::make(QUrl::fromLocalFile(path));

        QVERIFY(before && after);
        QVERIFY(*before != *after);
        QVERIFY(before->cacheKey() != after->cacheKey());
        // An unchanged file gives an equal item with an equal hash.
        const auto again = MediaItem::make(QUrl::fromLocalFile(path));
        QCOMPARE(*again, *after);
        QCOMPARE(qHash(*again), qHash(*after));
    }

    void timecode_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        // -0.0 is not less than zero, so it counts as a valid time, and its sign must not reach
        // the text.
        QTest::newRow("minus zero") << -0.0 << "0:00";
        QTest::newRow("rounds down") << 59.4 << "0:59";
        QTest::newRow("half rounds up") << 59.5 << "1:00";
        QTest::newRow("minutes unpadded") << 125.0 << "2:05";
        // Rounding comes before the split into fields: 3599.5 becomes 3600 and so 1:00:00.
        // Splitting first would give 59:60.
        QTest::newRow("hour less half a second") << 3599.5 << "1:00:00";
        QTest::newRow("hour and more") << 3725.0 << "1:02:05";
        QTest::newRow("ten hours") << 36000.0 << "10:00:00";
        QTest::newRow("negative") << -1.0 << "--:--";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "--:--";
        // Every ordering comparison with NaN is false, so a test for values below zero would not
        // catch it.
        QTest::newRow("not a number") << std::nan("") << "--:--";
    }

    void timecode()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(MediaItem::timecode(seconds), text);
    }

    void durationOfPictureIsNone()
    {
        // The file is not even there: a picture's duration never opens it.
        MediaItem item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/photo.png"));
        item.kind = MediaCue::Kind::image;
        auto future = item.duration();
        // Nothing runs the event loop before this check, so the future has to be finished when
        // duration() returns it.
        QVERIFY(future.isFinished());
        QVERIFY(!future.result().has_value());
    }

    void durationOfDamagedFileIsNone_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the data contains zero bytes; without it the array would end
        // after five bytes. The 20 counts the 19 characters and the closing zero.
        QTest::newRow("damaged video") << "broken.avi" << QByteArray("RIFF\x10\0\0\0AVI garbage", 20);
        QTest::newRow("empty sound") << "silence.wav" << QByteArray();
    }

    void durationOfDamagedFileIsNone()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QVERIFY(test::writeFile(path, bytes));
        const auto item = MediaItem::make(QUrl::fromLocalFile(path));
        // Damaged or empty content does not keep an item from being made; it shows only when the
        // duration is asked for.
        QVERIFY(item);
        auto future = item->duration();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000);
        QVERIFY(!future.result().has_value());
    }

    void durationOfVideo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.avi");
        QVERIFY(test::writeMjpegAvi(path, {Qt::red, Qt::green, Qt::blue, Qt::white}));
        const auto item = MediaItem::make(QUrl::fromLocalFile(path));
        QVERIFY(item);
        auto future = item->duration();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000);
        QVERIFY(future.result().has_value());
        // Four colours are expected to play for about four seconds. Anything strictly between 3.9
        // and 4.1 passes, and a failure prints the value found.
        QVERIFY2(std::abs(*future.result() - 4.0) < 0.1, qPrintable(QString::number(*future.result())));
    }

private:
    test::MediaSandbox m_sandbox;
};

// The class is declared in a source file, so the moc output has to be included below, after the
// complete class.
QTEST_MAIN(tst_MediaItem)
#include "tst_MediaItem.moc"
