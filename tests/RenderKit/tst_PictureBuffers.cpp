#include <RenderKit/Pictures/PictureBuffers.h>

#include <QTest>

#include <thread>
#include <vector>

using namespace vesperon;

class tst_PictureBuffers : public QObject {
    Q_OBJECT

private slots:
    void releasedMemoryServesTheNextPictureOfItsSize();
    void sparesAreBounded();
    void picturesOutliveTheirPoolAndMayEndOnAnyThread();
};

// A picture in use is never drawn over: only memory whose every copy is gone
// is used again, and only for a picture of the same size.
void tst_PictureBuffers::releasedMemoryServesTheNextPictureOfItsSize()
{
    PictureBuffers buffers;
    QImage first = buffers.take(QSize(64, 36));
    QVERIFY(!first.isNull());
    QCOMPARE(first.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(first.size(), QSize(64, 36));
    first.fill(Qt::red);
    const uchar* firstBytes = first.constBits();

    // Still held by a copy: the next picture gets memory of its own.
    QImage copy = first;
    first = QImage();
    QCOMPARE(buffers.spareCount(), 0);
    QImage second = buffers.take(QSize(64, 36));
    QVERIFY(second.constBits() != firstBytes);
    second.fill(Qt::green);
    QCOMPARE(copy.pixelColor(10, 10), QColor(Qt::red));

    // The last copy gone, the memory waits for a picture of its size.
    copy = QImage();
    QCOMPARE(buffers.spareCount(), 1);
    const QImage wider = buffers.take(QSize(65, 36));
    QVERIFY(wider.constBits() != firstBytes);
    QCOMPARE(buffers.spareCount(), 1);
    const quint64 reusedBefore = buffers.reusedCount();
    const QImage again = buffers.take(QSize(64, 36));
    QCOMPARE(again.constBits(), firstBytes);
    QCOMPARE(buffers.reusedCount(), reusedBefore + 1);
    QCOMPARE(buffers.spareCount(), 0);

    QVERIFY(buffers.take(QSize(0, 36)).isNull());
}

void tst_PictureBuffers::sparesAreBounded()
{
    PictureBuffers buffers;
    {
        std::vector<QImage> pictures;
        for (int i = 0; i < PictureBuffers::spareLimit + 3; ++i)
            pictures.push_back(buffers.take(QSize(32, 32 + i)));
    }
    QCOMPARE(buffers.spareCount(), PictureBuffers::spareLimit);
}

void tst_PictureBuffers::picturesOutliveTheirPoolAndMayEndOnAnyThread()
{
    QImage kept;
    QImage elsewhere;
    {
        PictureBuffers buffers;
        kept = buffers.take(QSize(16, 16));
        elsewhere = buffers.take(QSize(16, 16));
        kept.fill(Qt::blue);
    }
    QCOMPARE(kept.pixelColor(3, 3), QColor(Qt::blue));
    std::thread ending([picture = std::move(elsewhere)]() mutable { picture = QImage(); });
    ending.join();
    kept = QImage();
}

QTEST_GUILESS_MAIN(tst_PictureBuffers)

#include "tst_PictureBuffers.moc"
