// Soft shadows: the blur's spread, its colour and the reduced computation.
#include <RenderKit/Slides/ShadowBlur.h>

#include <QPainter>
#include <QTest>

using namespace vesperon;

namespace {

QImage square()
{
    // The fill is needed because a new QImage holds undefined pixels.
    QImage layer(120, 120, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so painting is over before
    // the layer is returned. The square covers pixels 40 to 79 both ways.
    QPainter(&layer).fillRect(40, 40, 40, 40, Qt::white);
    return layer;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

class tst_ShadowBlur : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void spreadsLikeAGaussian_data()
    {
        QTest::addColumn<int>("reduction");
        QTest::newRow("full size") << 1;
        QTest::newRow("half size") << 2;
        QTest::newRow("quarter size") << 4;
    }

    void spreadsLikeAGaussian()
    {
        QFETCH(int, reduction);
        const QImage shadow = ShadowBlur::shadowOf(square(), 6, QColor(255, 0, 0, 128), reduction);
        QCOMPARE(shadow.size(), QSize(120 / reduction, 120 / reduction));
        // Points are given at full size and divided as integers: x = 18 reads column 9 at half
        // size and 4 at quarter size.
        const auto sample = [&](int x, int y) { return alphaAt(shadow, x / reduction, y / reduction); };
        // The middle keeps the colour's alpha; the edge is about half; three
        // deviations out nothing is left.
        QVERIFY(std::abs(sample(60, 60) - 128) <= 2);
        // The tolerance is wide because a reduced pixel covers several columns: at quarter size
        // column 10 stands for 40 to 43, just inside the edge, so it reads above 64.
        QVERIFY2(std::abs(sample(40, 60) - 64) <= 24, qPrintable(QString::number(sample(40, 60))));
        QVERIFY(sample(18, 60) <= 3);
        QCOMPARE(sample(2, 2), 0);
        const QColor middle = shadow.convertToFormat(QImage::Format_ARGB32).pixelColor(60 / reduction, 60 / reduction);
        QCOMPARE(middle.red(), 255);
        QCOMPARE(middle.green(), 0);
    }

    void withoutBlurKeepsTheShape()
    {
        const QImage shadow = ShadowBlur::shadowOf(square(), 0.2, Qt::black);
        QCOMPARE(alphaAt(shadow, 40, 40), 255);
        QCOMPARE(alphaAt(shadow, 39, 40), 0);
        QCOMPARE(ShadowBlur::reductionFor(1.5), 1);
        QCOMPARE(ShadowBlur::reductionFor(3), 2);
        QCOMPARE(ShadowBlur::reductionFor(9), 4);
        // NaN fails every ordered comparison, so it has to end at full size.
        QCOMPARE(ShadowBlur::reductionFor(qQNaN()), 1);
    }
};

QTEST_MAIN(tst_ShadowBlur)
#include "tst_ShadowBlur.moc"
