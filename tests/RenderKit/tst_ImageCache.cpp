// The decoded-image caches: size classes, bounds under many pictures, failed
// files, changed files, orientation, the allocation limit, and decoding ahead.
#include <RenderKit/Pictures/ImageCache.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Pictures/StillImageCache.h>

#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>

#include <Platform/Log/FailureNotices.h>

#include <Support/TestFiles.h>

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using SlideRenderer::ImageCache;

namespace {

// Ends the program if the file cannot be written: QVERIFY returns without a value, so it cannot be
// used in a function that returns a path.
QString writePicture(const QString& folder, const QString& name, QSize size = QSize(64, 32), QColor color = Qt::red)
{
    const QString path = folder + u'/' + name;
    if (!test::writeImage(path, test::solidImage(size.width(), size.height(), color)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A BMP header claiming a picture of that size over a few bytes of pixels.
bool writeBmpHeader(const QString& path, qint32 width, qint32 height)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    // BMP fields are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw bytes are needed here, because streaming a C string with << would put its length in
    // front.
    out.writeRawData("BM", 2);
    // The file size is 54 bytes of headers plus 16 of pixels, followed by a reserved field and the
    // offset of 54 at which the pixels start.
    out << quint32(54 + 16) << quint32(0) << quint32(54);
    out << quint32(40) << width << height << quint16(1) << quint16(32) << quint32(0) << quint32(0) << qint32(2835)
        << qint32(2835) << quint32(0) << quint32(0);
    // These four values are the 16 pixel bytes counted above, far fewer than the stated width and
    // height call for.
    out << quint32(0) << quint32(0) << quint32(0) << quint32(0);
    return out.status() == QDataStream::Ok;
}

QUrl fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

// StillImageCache is used through static calls, so its content carries over from one slot to the
// next. The ImageCache objects are locals and start empty in their slot.
class tst_ImageCache : public QObject {
    Q_OBJECT

    // Pictures for the limit's tests, made once: the large one takes seconds.
    std::unique_ptr<QTemporaryDir> m_limitDir;

private Q_SLOTS:
    void slidePictureSizeClasses_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("sizeClass");
        // Zero and negative sizes fall into the smallest class and are not treated as errors.
        QTest::newRow("0") << 0 << "256";
        QTest::newRow("negative") << -5 << "256";
        QTest::newRow("100") << 100 << "256";
        // Each limit belongs to its own class: 256 stays in 256, and one pixel more moves up to
        // 512.
        QTest::newRow("256") << 256 << "256";
        QTest::newRow("257") << 257 << "512";
        QTest::newRow("1000") << 1000 << "1024";
        QTest::newRow("2048") << 2048 << "2048";
        // Above 2048 there are no further steps; the picture is kept at its own size.
        QTest::newRow("2049") << 2049 << "full";
        QTest::newRow("5000") << 5000 << "full";
    }

    void slidePictureSizeClasses()
    {
        QFETCH(int, size);
        QFETCH(QString, sizeClass);
        QCOMPARE(ImageCache::sizeClass(size), sizeClass);
    }

    void stillSizeClasses_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("sizeClass");
        QTest::newRow("0") << 0.0 << "512";
        QTest::newRow("512") << 512.0 << "512";
        QTest::newRow("513") << 513.0 << "1024";
        // Stills step by 512 where slide pictures double: 1500 needs three steps and gives 1536,
        // while a slide picture would go to 2048.
        QTest::newRow("1500") << 1500.0 << "1536";
        // There is no jump to full size at 2049 either, as five steps of 512 make 2560.
        QTest::newRow("2049") << 2049.0 << "2560";
    }

    void stillSizeClasses()
    {
        QFETCH(double, size);
        QFETCH(QString, sizeClass);
        QCOMPARE(StillImageCache::sizeClass(size), sizeClass);
    }

    void decodesDownToTheSizeClass()
    {
        QTemporaryDir dir;
        const QUrl url = fileUrl(writePicture(dir.path(), "wide.png", QSize(1000, 400)));
        ImageCache cache;
        const std::optional<QImage> small = cache.image(url, 100);
        QVERIFY(small);
        // The longer side is brought down to the class, 256, and the other follows in proportion:
        // 400 × 256 / 1000 = 102.4, stored as 102.
        QCOMPARE(small->size(), QSize(256, 102));
        // 700 and 900 share the 1024 class: one decode, the full picture (never enlarged).
        const std::optional<QImage> large = cache.image(url, 700);
        QVERIFY(large);
        QCOMPARE(large->size(), QSize(1000, 400));
        // Equal cache keys mean that both images share the same pixel data, so the second request
        // was answered from the cache.
        QCOMPARE(cache.image(url, 900)->cacheKey(), large->cacheKey());
        // One entry for the 256 class and one for the 1024 class: the same file is stored once per
        // class.
        QCOMPARE(cache.imageCount(), 2);
    }

    void staysWithinItsBoundFirstInFirstOut()
    {
        QTemporaryDir dir;
        ImageCache cache;
        QList<QUrl> urls;
        // One picture more than the 200 the cache holds, so that the last one has to push
        // something out.
        for (int i = 0; i < 201; ++i)
            urls.append(fileUrl(writePicture(dir.path(), QStringLiteral("p%1.png").arg(i), QSize(8, 8))));
        for (int i = 0; i < 200; ++i)
            QVERIFY(cache.image(urls.at(i), 100));
        QCOMPARE(cache.imageCount(), 200);
        // Using the first picture again does not keep it: eviction follows storing order.
        QVERIFY(cache.isKnown(urls.first(), 100));
        QVERIFY(cache.image(urls.first(), 100));
        QVERIFY(cache.image(urls.at(200), 100));
        QCOMPARE(cache.imageCount(), 200);
        // Storing picture 200 drops picture 0 although it was used just before, while picture 1
        // stays. Under a least-recently-used rule it would be the other way round.
        QVERIFY(!cache.isKnown(urls.first(), 100));
        QVERIFY(cache.isKnown(urls.at(1), 100));
        QVERIFY(cache.isKnown(urls.at(200), 100));
    }

    void brokenFilesAreRememberedWithinBounds()
    {
        QTemporaryDir dir;
        ImageCache cache;
        const QString path = dir.filePath("broken.png");
        QVERIFY(test::writeFile(path, "not a picture at all"));
        // The time is pinned so that the file put in its place below can carry the very same one.
        // The cache tells versions of a file apart by it.
        QVERIFY(test::setModified(path, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)));
        QVERIFY(!cache.image(fileUrl(path), 300));
        // Known means that the outcome is settled, not that there is a picture: a remembered
        // failure counts as well.
        QVERIFY(cache.isKnown(fileUrl(path), 300));
        QCOMPARE(cache.failureCount(), 1);

        // A good picture under the same name and time is still taken for the
        // broken one: the failure is not tried again.
        QFile::remove(path);
        writePicture(dir.path(), "broken.png");
        QVERIFY(test::setModified(path, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)));
        QVERIFY(!cache.image(fileUrl(path), 300));

        // A repaired file has a new modification time and so a new key.
        QVERIFY(test::setModified(path, QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC)));
        // The file's content is the same as in the refused call above; the later date alone makes
        // the cache read it.
        QVERIFY(cache.image(fileUrl(path), 300));

        // Files that do not exist are remembered as failures too. With the broken file that makes
        // 251, of which 200 are kept.
        for (int i = 0; i < 250; ++i)
            QVERIFY(!cache.image(fileUrl(dir.filePath(QStringLiteral("missing%1.png").arg(i))), 100));
        QCOMPARE(cache.failureCount(), 200);
    }

    void readsFileUrlsOnly()
    {
        ImageCache cache;
        QVERIFY(!cache.image(QUrl("https://example.com/picture.png"), 100));
        // A web address is turned away before anything is recorded, so it neither becomes known
        // nor takes a place among the remembered failures.
        QVERIFY(!cache.isKnown(QUrl("https://example.com/picture.png"), 100));
        QCOMPARE(cache.failureCount(), 0);
        QVERIFY(!StillImageCache::image(QUrl("https://example.com/picture.png"), 100));
    }

    void photosStandUpright()
    {
        QTemporaryDir dir;
        QImage landscape(80, 40, QImage::Format_RGB32);
        landscape.fill(Qt::blue);
        QImageWriter writer(dir.filePath("turned.jpg"));
        // Support for writing an orientation depends on the installed image plugin, so without it
        // the test is skipped and does not fail.
        if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
            QSKIP("this JPEG writer cannot record an orientation");
        // The turn is recorded as a note in the file, to be applied on reading, so a reader that
        // ignores it would return 80 by 40.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(landscape));
        ImageCache cache;
        const std::optional<QImage> slidePicture = cache.image(fileUrl(dir.filePath("turned.jpg")), 100);
        QVERIFY(slidePicture);
        // Both sides are below the smallest class, so no scaling takes place and the swapped sides
        // come from the turn alone.
        QCOMPARE(slidePicture->size(), QSize(40, 80));
        const std::optional<QImage> still = StillImageCache::image(fileUrl(dir.filePath("turned.jpg")), 100);
        QVERIFY(still);
        QCOMPARE(still->size(), QSize(40, 80));
    }

    void refusesPicturesBeyondTheAllocationLimit()
    {
        // A BMP header claiming 40000 by 40000 pixels (6.4 GB decoded) over a few bytes.
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("BM", 2);
        out << quint32(54 + 16) << quint32(0) << quint32(54);
        out << quint32(40) << qint32(40000) << qint32(40000) << quint16(1) << quint16(32) << quint32(0) << quint32(0)
            << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
        out << quint32(0) << quint32(0) << quint32(0) << quint32(0);
        // Closing flushes the buffered bytes to disk. The file object lives until the end of the
        // slot, so without this the caches could read an incomplete file.
        file.close();
        ImageCache cache;
        QVERIFY(!cache.image(fileUrl(path), 5000));
        // Asking for a small size does not get around the refusal; the size claimed in the header
        // counts, not the size wanted.
        QVERIFY(!cache.image(fileUrl(path), 100));
        QVERIFY(!StillImageCache::image(fileUrl(path), 100));
    }

    // One limit for every picture: Qt's readers would refuse an 8100 × 8100
    // picture (262 MB decoded) that the program's 512 MB limit accepts. A
    // picture over the program's limit is refused, and the operator is told.
    void oneLimitForEveryPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("still");
        QTest::addColumn<int>("maxPixelSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("8100 square, slide picture at full size") << "big.png" << false << 5000 << QSize(8100, 8100);
        QTest::newRow("8100 square, slide picture at 2048") << "big.png" << false << 2000 << QSize(2048, 2048);
        // 1920 rounds up to four steps of 512, so the still ends up the same size as the slide
        // picture in the 2048 class.
        QTest::newRow("8100 square, still at 1920") << "big.png" << true << 1920 << QSize(2048, 2048);
        // An invalid size marks the rows in which the picture must be refused.
        QTest::newRow("over the limit, slide picture") << "over.bmp" << false << 1000 << QSize();
        QTest::newRow("over the limit, still") << "over.bmp" << true << 1000 << QSize();
    }

    void oneLimitForEveryPicture()
    {
        QFETCH(QString, file);
        QFETCH(bool, still);
        QFETCH(int, maxPixelSize);
        QFETCH(QSize, expected);
        // The first row makes the files and the later rows reuse them. The directory is a member
        // because a local one would be deleted at the end of that row.
        if (!m_limitDir) {
            m_limitDir = std::make_unique<QTemporaryDir>();
            QImage big(8100, 8100, QImage::Format_RGB32);
            big.fill(Qt::blue);
            big.setPixelColor(4050, 4050, Qt::red);
            QVERIFY(big.save(m_limitDir->filePath("big.png"), "PNG"));
            // 11600 × 11600 at four bytes a pixel is 538 MB, just over 512 MB.
            QVERIFY(writeBmpHeader(m_limitDir->filePath("over.bmp"), 11600, 11600));
        }
        const QUrl url = fileUrl(m_limitDir->filePath(file));
        // The expected warning has to be announced before the decode that logs it. Qt Test also
        // fails the row if the warning does not arrive, so this checks the log text as well.
        if (!expected.isValid())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("picture refused, over the 512 MB picture limit: "
                                                                   ".*over\\.bmp 11600 x 11600")));
        ImageCache cache;
        // The local cache is fresh for each row, so no slide picture or failure from an earlier
        // row can answer the request.
        const std::optional<QImage> image =
            still ? StillImageCache::image(url, maxPixelSize) : cache.image(url, maxPixelSize);
        if (expected.isValid()) {
            QVERIFY(image);
            QCOMPARE(image->size(), expected);
            QVERIFY(test::near(image->pixelColor(0, 0), Qt::blue, 8));
        } else {
            QVERIFY(!image);
            const QString notice = FailureNotices::text(FailureNotices::Kind::pictureTooLarge);
            QVERIFY(notice.contains(QStringLiteral("512MB")));
            // QTRY_VERIFY keeps the event loop running and checks again until a timeout, so the
            // notice may be announced some time after the refusal.
            QTRY_VERIFY(FailureNotices::instance().announced().contains(notice));
        }
    }

    void stillsKeepTwentyFourAndRetryFailures()
    {
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < 25; ++i)
            urls.append(fileUrl(writePicture(dir.path(), QStringLiteral("s%1.png").arg(i), QSize(700, 300))));
        for (const QUrl& url : urls) {
            const std::optional<QImage> image = StillImageCache::image(url, 600);
            QVERIFY(image);
            // A request for 600 falls in the 1024 class, and the smaller picture keeps its size
            // instead of being enlarged.
            QCOMPARE(image->size(), QSize(700, 300));
        }
        // The count is exact even if earlier tests left stills behind, since 25 new pictures are
        // enough to fill the cache on their own.
        QCOMPARE(StillImageCache::count(), 24);
        QVERIFY(!StillImageCache::contains(urls.first(), 600));
        QVERIFY(StillImageCache::contains(urls.last(), 600));

        // Undecodable stills are not remembered: the same name and time decode once the file is good.
        const QString path = dir.filePath("late.png");
        QVERIFY(test::writeFile(path, "garbage"));
        const QDateTime time(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
        QVERIFY(test::setModified(path, time));
        QVERIFY(!StillImageCache::image(fileUrl(path), 600));
        QFile::remove(path);
        writePicture(dir.path(), "late.png");
        QVERIFY(test::setModified(path, time));
        // The same swap under the same time leaves a slide picture refused; here the file is read
        // again because a failed still leaves no entry.
        QVERIFY(StillImageCache::image(fileUrl(path), 600));
        QCOMPARE(StillImageCache::count(), 24);
    }

    void undecodedImagesAndWarming()
    {
        QTemporaryDir dir;
        const QUrl picture = fileUrl(writePicture(dir.path(), "full.png", QSize(1920, 1080)));
        const QUrl web("https://example.com/a.png");
        QList<SlideElement> elements;
        elements.append(std::make_shared<Picture>("P1", RVRect3D{}, picture, MediaCue::Fit::fill, 1));
        // This picture has a web address, so it must be missing from the pending list: there is no
        // file to decode.
        elements.append(std::make_shared<Picture>("P2", RVRect3D{0, 0, 0, 400, 300}, web, MediaCue::Fit::fill, 1));
        const Slide slide("S", {}, {}, {}, true, RVColor::black, std::nullopt, elements);

        const QList<SlideRenderer::PendingImage> pending =
            SlideRenderer::undecodedImages(slide, QSizeF(1920, 1080), QSizeF(320, 180));
        // The local picture has an empty frame and is still requested at 320, the longer side of
        // the 320 by 180 output.
        QCOMPARE(pending, (QList<SlideRenderer::PendingImage>{{picture, 320}}));
        // Decodes into the same cache that undecodedImages consults, which is why the list is
        // empty on the next call.
        SlideRenderer::warmImage(picture, 320);
        QVERIFY(SlideRenderer::undecodedImages(slide, QSizeF(1920, 1080), QSizeF(320, 180)).isEmpty());
        // 400 pixels is the same size class (512).
        QVERIFY(SlideRenderer::undecodedImages(slide, QSizeF(1920, 1080), QSizeF(400, 225)).isEmpty());
        // 1920 belongs to the 2048 class, so the copy warmed for 512 does not serve it and the
        // picture is pending again.
        QCOMPARE(SlideRenderer::undecodedImages(slide, QSizeF(1920, 1080), QSizeF(1920, 1080)).size(), 1);
    }
};

QTEST_MAIN(tst_ImageCache)
#include "tst_ImageCache.moc"
