// Picture previews keep to the program's one picture limit: a picture that
// can go on air gets a thumbnail, and one over the limit is refused and said so.
#include <MediaKit/Thumbnails/PictureThumbnailer.h>

#include <Platform/Log/FailureNotices.h>

#include <Support/TestFiles.h>

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

class tst_PictureThumbnailer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // 65.6 megapixels, 262 MB decoded: PNG cannot be decoded at reduced size.
        QImage big(8100, 8100, QImage::Format_RGB32);
        big.fill(Qt::blue);
        QVERIFY(big.save(m_dir.filePath("big.png"), "PNG"));
        // A header claiming 11600 × 11600 (538 MB decoded) over a few bytes.
        QFile file(m_dir.filePath("over.bmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("BM", 2);
        out << quint32(54 + 16) << quint32(0) << quint32(54);
        out << quint32(40) << qint32(11600) << qint32(11600) << quint16(1) << quint16(32) << quint32(0) << quint32(0)
            << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
        out << quint32(0) << quint32(0) << quint32(0) << quint32(0);
    }

    void withinTheLimitGetsAThumbnail()
    {
        const QImage thumbnail = PictureThumbnailer::make(m_dir.filePath("big.png"), 256);
        QCOMPARE(thumbnail.size(), QSize(256, 256));
        QVERIFY(test::near(thumbnail.pixelColor(128, 128), Qt::blue, 8));
    }

    void overTheLimitIsRefusedAndSaidSo()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "picture refused, over the 512 MB picture limit: .*over\\.bmp 11600 x 11600")));
        QVERIFY(PictureThumbnailer::make(m_dir.filePath("over.bmp"), 256).isNull());
        QTRY_VERIFY(FailureNotices::instance().announced().contains(
            FailureNotices::text(FailureNotices::Kind::pictureTooLarge)));
    }
};

QTEST_MAIN(tst_PictureThumbnailer)
#include "tst_PictureThumbnailer.moc"
