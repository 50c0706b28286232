// The drag ghost's stores, its shape and what it draws; the drop feedback of
// file and slide drags.
#include <ServiceKit/SlideGrid/SlideDragGhost.h>
#include <ServiceKit/SlideGrid/SlideDragGhostView.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

namespace {

// Channels within `tolerance` of the expected colour.
bool near(QRgb pixel, const QColor& expected, int tolerance = 24)
{
    // Alpha is not looked at. The limit is inclusive, so a tolerance of 0 asks for exactly the
    // expected colour.
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Paints over opaque white at one pixel per unit, so a translucent ghost blends with a known
// colour and pixel positions are the ghost's own coordinates.
QImage drawn(const SlideDragGhostView& ghost, const QColor& accent)
{
    QImage canvas(240, 240, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    ghost.paint(painter, accent);
    painter.end();
    return canvas;
}

} // namespace

// Holds no fixture state: each slot builds its own ghost or store, so slots can run alone or in
// another order.
class tst_SlideDragGhost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("one slide: a single card") << 1 << 2.0 << 50.0 << false;
        QTest::newRow("two slides: back card and badge") << 2 << 2.0 << 50.0 << true;
        QTest::newRow("aspect 0 is clamped at 0.1") << 3 << 0.0 << 1000.0 << true;
        QTest::newRow("negative aspect is clamped") << 1 << -4.0 << 1000.0 << false;
    }

    // The front card's height is its width divided by the clamped aspect: 100 / 2 = 50, and 100 /
    // 0.1 = 1000. The back card lies 6 right of and 6 below the front one. The badge's top right
    // corner lies 8 beyond the front card's (120, 40), at (128, 32).
    void geometry()
    {
        QFETCH(int, count);
        QFETCH(double, aspect);
        QFETCH(double, height);
        QFETCH(bool, stacked);
        const SlideDragGhostView ghost{std::nullopt, aspect, count, QPointF(20, 40), 100};
        const SlideDragGhostView::Geometry shape = ghost.geometry(QSizeF(22, 16));
        QCOMPARE(shape.front, QRectF(20, 40, 100, height));
        QCOMPARE(shape.back.has_value(), stacked);
        QCOMPARE(shape.badge.has_value(), stacked);
        if (stacked) {
            QCOMPARE(*shape.back, QRectF(26, 46, 100, height));
            QCOMPARE(shape.badge->topRight(), QPointF(128, 32));
            QCOMPARE(shape.badge->size(), QSizeF(22, 16));
        }
    }

    void drawing()
    {
        // With aspect 2 and width 100 the front card covers x 20 to 120, y 40 to 90, and the back
        // card 26 to 126, 46 to 96. So (124, 93) meets the back card alone, and (118, 34) lies
        // above both.
        const QColor accent(220, 0, 0);
        SlideDragGhostView ghost{std::nullopt, 2.0, 3, QPointF(20, 40), 100};
        const QImage three = drawn(ghost, accent);
        // No image: a black card, seen at 85 % over white.
        QVERIFY(near(three.pixel(70, 65), QColor(38, 38, 38)));
        // The accent border inside the card's edge.
        QVERIFY(near(three.pixel(21, 65), QColor(225, 38, 38), 40));
        // The back card shows right of and below the front card.
        QVERIFY(qGray(three.pixel(124, 93)) < 200);
        // The badge, in the accent colour, over the top-trailing corner.
        const QRgb badge = three.pixel(118, 34);
        QVERIFY(qRed(badge) > 150 && qGreen(badge) < 120);

        // A single slide has neither back card nor badge, so the same two pixels must fall back to
        // the white canvas.
        ghost.count = 1;
        const QImage one = drawn(ghost, accent);
        QVERIFY(near(one.pixel(124, 93), Qt::white, 4));
        QVERIFY(near(one.pixel(118, 34), Qt::white, 4));

        QImage green(8, 8, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        // An image takes the place of the black card at the same opacity: green 200 * 0.85 + 38 =
        // 208, while red and blue stay at 38.
        ghost.image = green;
        QVERIFY(near(drawn(ghost, accent).pixel(70, 65), QColor(38, 208, 38), 30));

        ghost.width = 0; // nothing to draw
        QVERIFY(near(drawn(ghost, accent).pixel(70, 65), Qt::white, 0));
    }

    // Each setter is called twice with an equal value, and the second call must stay silent.
    // Clearing drops the location, the indices and the song key but keeps the grab point and the
    // width. It signals the lost location once, which brings that count to 2.
    void ghostStore()
    {
        SlideDragGhost ghost;
        QSignalSpy locations(&ghost, &SlideDragGhost::locationChanged);
        QSignalSpy indices(&ghost, &SlideDragGhost::indicesChanged);
        ghost.setLocation(QPointF(3, 4));
        ghost.setLocation(QPointF(3, 4));
        ghost.setIndices({2, 5});
        ghost.setIndices({2, 5});
        ghost.songKey = QStringLiteral("1");
        ghost.grab = QPointF(7, 8);
        ghost.width = 220;
        QCOMPARE(locations.count(), 1);
        QCOMPARE(indices.count(), 1);
        ghost.clear();
        QCOMPARE(ghost.location(), std::optional<QPointF>());
        QVERIFY(ghost.indices().isEmpty());
        QVERIFY(!ghost.songKey);
        QCOMPARE(ghost.grab, QPointF(7, 8));
        QCOMPARE(ghost.width, 220.0);
        QCOMPARE(locations.count(), 2);
    }

    // File target and slide gap exclude each other: setting one clears the other. A target of
    // nullopt means a hover without a slide under it and turns the wide frame on, and repeating it
    // emits nothing.
    void dropFeedback()
    {
        SlideDropFeedback feedback;
        QSignalSpy spy(&feedback, &SlideDropFeedback::changed);
        feedback.setTarget(std::nullopt); // hovering over empty grid space
        QVERIFY(feedback.isWide());
        feedback.setTarget(std::nullopt);
        QCOMPARE(spy.count(), 1);
        feedback.setTarget(3);
        QCOMPARE(feedback.target(), std::optional<int>(3));
        QVERIFY(!feedback.isWide());
        feedback.setGap(2); // a slide drag clears the file hover
        QCOMPARE(feedback.target(), std::optional<int>());
        QCOMPARE(feedback.gap(), std::optional<int>(2));
        QVERIFY(!feedback.isWide());
        feedback.setTarget(4); // and a file hover clears the gap
        QCOMPARE(feedback.gap(), std::optional<int>());
        QVERIFY(!feedback.groupGap());
    }

    // The wide frame of a file drag over empty space goes when the drag ends.
    void endOfAFileDragClearsTheWideFrame()
    {
        SlideDropFeedback feedback;
        feedback.setTarget(std::nullopt);
        QVERIFY(feedback.isWide());
        // Passing nullopt to setTarget would turn the wide frame on, so the end of a drag needs
        // this call of its own to clear both target and frame.
        feedback.endFileDrag();
        QVERIFY(!feedback.isWide());
        QCOMPARE(feedback.target(), std::optional<int>());
        feedback.setTarget(6);
        feedback.endFileDrag();
        QCOMPARE(feedback.target(), std::optional<int>());
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included here, after
// the class, for its slots to be found.
QTEST_MAIN(tst_SlideDragGhost)
#include "tst_SlideDragGhost.moc"
