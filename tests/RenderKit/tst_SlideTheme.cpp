// The slide theme's standard values and equality, and fitting a document into
// outputs of other sizes with a safe-area margin.
#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Slides/SlideTransform.h>

#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;

// Compares themes field by field, then checks SlideTransform against results worked out by hand.
class tst_SlideTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each block starts again from b = a, so exactly one change separates the two themes and a
    // field left out of the comparison shows up.
    void equalityCoversEveryField()
    {
        SlideTheme a = SlideTheme::sanctuary();
        a.textTemplate = TextTemplate::empty(QStringLiteral("예배"));
        SlideTheme b = a;
        QCOMPARE(a, b);
        b.textTemplate->name = QStringLiteral("예배 2");
        QVERIFY(a != b);

        b = a;
        b.textTemplate.reset();
        QVERIFY(a != b);

        b = a;
        b.fallbackBackgroundColor.alpha = 0;
        QVERIFY(a != b);

        b = a;
        // NaN is unequal to itself, so a theme holding it must not even equal itself; this shows
        // that the inset takes part in the comparison.
        b.safeAreaInset = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!(b == b));
    }

    void transform_data()
    {
        QTest::addColumn<QSizeF>("document");
        QTest::addColumn<QSizeF>("output");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offsetX");
        QTest::addColumn<double>("offsetY");

        // The margin is 2 × 0.05 × 1080 = 108 on both axes, leaving 1812 × 972. Height decides:
        // 972 / 1080 = 0.9, and centring the 1728 × 972 result gives 96 and 54.
        QTest::newRow("same size, 5% inset") << QSizeF(1920, 1080) << QSizeF(1920, 1080) << 0.05 << 0.9 << 96.0 << 54.0;
        QTest::newRow("letter-boxed 5:4")
            << QSizeF(1920, 1080) << QSizeF(1280, 1024) << 0.0 << 2.0 / 3.0 << 0.0 << 152.0;
        QTest::newRow("square output") << QSizeF(1920, 1080) << QSizeF(1080, 1080) << 0.0 << 0.5625 << 0.0 << 236.25;
        // A side of zero would mean dividing by it, so scale 1 without offsets is expected, and
        // the inset is ignored too.
        QTest::newRow("document without width") << QSizeF(0, 1080) << QSizeF(1920, 1080) << 0.1 << 1.0 << 0.0 << 0.0;
        QTest::newRow("document without height") << QSizeF(1920, 0) << QSizeF(1920, 1080) << 0.0 << 1.0 << 0.0 << 0.0;
        // Margin 1296 exceeds the height: the available height clamps to 1.
        QTest::newRow("inset beyond the output") << QSizeF(1920, 1080) << QSizeF(1920, 1080) << 0.6 << 1.0 / 1080
                                                 << (1920 - 1920.0 / 1080) / 2 << (1080 - 1.0) / 2;
    }

    void transform()
    {
        QFETCH(QSizeF, document);
        QFETCH(QSizeF, output);
        QFETCH(double, inset);
        QFETCH(double, scale);
        QFETCH(double, offsetX);
        QFETCH(double, offsetY);
        const SlideTransform fit = SlideTransform::make(document, output, inset);
        // An absolute tolerance is used because QCOMPARE's relative one is of no use next to an
        // expected 0.
        QVERIFY2(std::abs(fit.scale - scale) < 1e-9, qPrintable(QString::number(fit.scale)));
        QVERIFY2(std::abs(fit.offsetX - offsetX) < 1e-9, qPrintable(QString::number(fit.offsetX)));
        QVERIFY2(std::abs(fit.offsetY - offsetY) < 1e-9, qPrintable(QString::number(fit.offsetY)));
    }

    void applyMapsRectangles()
    {
        const SlideTransform fit = SlideTransform::make(QSizeF(1920, 1080), QSizeF(1920, 1080), 0.05);
        QCOMPARE(fit.apply(QRectF(0, 0, 1920, 1080)), QRectF(96, 54, 1728, 972));
        // 100 × 0.9 + 96 = 186 and 200 × 0.9 + 54 = 234; sizes are only scaled.
        QCOMPARE(fit.apply(QRectF(100, 200, 10, 20)), QRectF(186, 234, 9, 18));
        QCOMPARE(fit.transform().mapRect(QRectF(100, 200, 10, 20)), QRectF(186, 234, 9, 18));
    }
};

QTEST_MAIN(tst_SlideTheme)
#include "tst_SlideTheme.moc"
