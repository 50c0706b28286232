// Colours, frames, shadows and the small enumerations shared by every subsystem.
#include <SongKit/PlaybackBehavior.h>
#include <SongKit/RVColor.h>
#include <SongKit/RVRect3D.h>
#include <SongKit/RVShadow.h>
#include <SongKit/ScaleBehavior.h>
#include <SongKit/VerticalAlignment.h>

#include <QTest>

#include <cmath>

using namespace vesperon;

class tst_ValueTypes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colourEqualityAndHash()
    {
        QCOMPARE((RVColor{0, 0.5, -0.0, 1}), (RVColor{-0.0, 0.5, 0, 1}));
        QCOMPARE(qHash(RVColor{0, 0.5, -0.0, 1}), qHash(RVColor{-0.0, 0.5, 0, 1}));
        const RVColor nan{std::nan(""), 0, 0, 1};
        QVERIFY(!(nan == nan));
        QCOMPARE(RVColor::clear, (RVColor{0, 0, 0, 0}));
        QCOMPARE(RVColor::black, (RVColor{0, 0, 0, 1}));
    }

    void colourThroughThePlatformColour()
    {
        const RVColor c{0.25, 0.5, 0.75, 0.5};
        const RVColor back = RVColor::fromQColor(c.qColor());
        QVERIFY(std::abs(back.red - c.red) < 1e-3);
        QVERIFY(std::abs(back.green - c.green) < 1e-3);
        QVERIFY(std::abs(back.blue - c.blue) < 1e-3);
        QVERIFY(std::abs(back.alpha - c.alpha) < 1e-3);

        // A colour of another model comes back as its sRGB components.
        const RVColor grey = RVColor::fromQColor(QColor::fromCmykF(0, 0, 0, 0.5));
        QVERIFY(std::abs(grey.red - 0.5) < 1e-2);
        QCOMPARE(grey.red, grey.green);
        // No colour at all has no sRGB form: opaque black.
        QCOMPARE(RVColor::fromQColor(QColor()), RVColor::black);
    }

    void rectDropsZ()
    {
        QCOMPARE((RVRect3D{10, 20, 5, 300, 40}).rect(), QRectF(10, 20, 300, 40));
    }

    void shadows()
    {
        QCOMPARE(RVShadow::standard, (RVShadow{5, RVColor{0, 0, 0, 1}, QSizeF(2, -2)}));
        QCOMPARE((RVShadow{1, RVColor::black, QSizeF(0.0, -0.0)}), (RVShadow{1, RVColor::black, QSizeF(-0.0, 0.0)}));
    }

    void enumerationsFromRawValues()
    {
        QCOMPARE(VerticalAlignments::fromRawValue(2), std::optional(VerticalAlignment::bottom));
        QVERIFY(!VerticalAlignments::fromRawValue(3));
        QVERIFY(!VerticalAlignments::fromRawValue(-1));
        QCOMPARE(VerticalAlignments::allCases(),
                 (QList<VerticalAlignment>{VerticalAlignment::top, VerticalAlignment::middle, VerticalAlignment::bottom}));
        QCOMPARE(VerticalAlignments::label(VerticalAlignment::middle), QStringLiteral("가운데"));

        QCOMPARE(ScaleBehaviors::fromRawValue(3), std::optional(ScaleBehavior::fill));
        QCOMPARE(ScaleBehaviors::fromRawValue(1), std::optional(ScaleBehavior::stretch));
        QVERIFY(!ScaleBehaviors::fromRawValue(2));
        QCOMPARE(ScaleBehaviors::rawValue(ScaleBehavior::stretch), 1);

        QCOMPARE(PlaybackBehaviors::fromRawValue(2), std::optional(PlaybackBehavior::stopAtEnd));
        QVERIFY(!PlaybackBehaviors::fromRawValue(3));
    }
};

QTEST_GUILESS_MAIN(tst_ValueTypes)
#include "tst_ValueTypes.moc"
