/*
 * Checks the arithmetic behind showing, moving and resizing boxes on a zoomed slide, without
 * opening a window. A SlideTransform built from view size, zoom and document size links several
 * cases: it places rectangles in the view, gives the handles their press positions, and turns
 * snapped edges into guide positions. Resizing, axis locking and the zoom limits work on plain
 * numbers without it. Click counting is the one part that depends on earlier calls, since its
 * counter compares each press with those before it. Document points and view points are kept apart
 * throughout, and many expected values are conversions between the two.
 */
#include <ServiceKit/Editor/ClickCounter.h>
#include <ServiceKit/Editor/EditorGeometry.h>

#include <Support/SongFixtures.h>

#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;
using namespace vesperon::test;
using EditorGeometry::Handle;

Q_DECLARE_METATYPE(vesperon::EditorGeometry::Handle)

namespace {

// NaN makes every ordered comparison false, so a range check alone may let it through; the resize
// and zoom rows use it to demand explicit handling.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The tolerance is absolute because several expected values are 0, where QCOMPARE's relative
// comparison of doubles accepts nothing but 0 itself. A NaN on either side gives false, so it
// fails the test.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Text for failure messages. It puts z last, while the braces in the data rows put z third: x, y,
// z, width, height.
QString describe(const RVRect3D& r)
{
    return QStringLiteral("(%1, %2, %3, %4, z %5)").arg(r.x).arg(r.y).arg(r.width).arg(r.height).arg(r.z);
}

// Includes z, so a resize that loses the box's depth fails even when its outline is right.
bool same(const RVRect3D& a, const RVRect3D& b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && near(a.width, b.width) && near(a.height, b.height);
}

} // namespace

class TestEditorGeometry : public QObject {
    Q_OBJECT

private slots:
    // The slide is fitted to the view multiplied by the zoom and centred in that larger area, not
    // in the view. At zoom 2 the area is 2000 by 1200 and the slide 2000 by 1125, so offsetY is
    // (1200 - 1125) / 2 = 37.5.
    void slideTransformFitsTheZoomedArea_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSizeF>("document");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offsetX");
        QTest::addColumn<double>("offsetY");
        QTest::newRow("zoom 1 fits and centres")
            << QSizeF(1000, 600) << 1.0 << QSizeF(1920, 1080) << 1000.0 / 1920 << 0.0 << 18.75;
        QTest::newRow("zoom 2 grows from the top-left corner")
            << QSizeF(1000, 600) << 2.0 << QSizeF(1920, 1080) << 2000.0 / 1920 << 0.0 << 37.5;
        QTest::newRow("zoom 0.25") << QSizeF(1000, 600) << 0.25 << QSizeF(1920, 1080) << 250.0 / 1920 << 0.0 << 4.6875;
        QTest::newRow("tall view centres across")
            << QSizeF(400, 1000) << 1.0 << QSizeF(1920, 1080) << 400.0 / 1920 << 0.0 << (1000 - 225) / 2.0;
        // An empty view gets the scale of a view one point wide, which keeps it above zero, while
        // centring still uses the real size 0: (0 - 1) / 2 = -0.5 across and (0 - 0.5625) / 2
        // down.
        QTest::newRow("empty view still maps")
            << QSizeF(0, 0) << 1.0 << QSizeF(1920, 1080) << 1.0 / 1920 << -0.5 << -1080.0 / 1920 / 2;
        // A document side of zero or less gives the identity, scale 1 without offsets, whatever
        // the zoom; the next row shows this at zoom 2.
        QTest::newRow("zero document width") << QSizeF(1000, 600) << 1.0 << QSizeF(0, 1080) << 1.0 << 0.0 << 0.0;
        QTest::newRow("negative document height") << QSizeF(1000, 600) << 2.0 << QSizeF(1920, -5) << 1.0 << 0.0 << 0.0;
    }

    void slideTransformFitsTheZoomedArea()
    {
        QFETCH(QSizeF, view);
        QFETCH(double, zoom);
        QFETCH(QSizeF, document);
        QFETCH(double, scale);
        QFETCH(double, offsetX);
        QFETCH(double, offsetY);
        const SlideTransform transform = EditorGeometry::slideTransform(view, zoom, document);
        QVERIFY2(near(transform.scale, scale), qPrintable(QString::number(transform.scale)));
        QVERIFY2(near(transform.offsetX, offsetX), qPrintable(QString::number(transform.offsetX)));
        QVERIFY2(near(transform.offsetY, offsetY), qPrintable(QString::number(transform.offsetY)));
    }

    // A document coordinate is multiplied by the scale, then the offset and the pan are added. The
    // pan is in view points, so the zoom does not enlarge it: at zoom 2 the panned box starts at
    // 100 × 2000 / 1920 + 10, about 114.17.
    void viewRectScalesThenPans_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<QRectF>("document");
        QTest::addColumn<QRectF>("expected");
        const double s2 = 2000.0 / 1920;
        QTest::newRow("whole slide at zoom 2")
            << 2.0 << QPointF() << QRectF(0, 0, 1920, 1080) << QRectF(0, 37.5, 2000, 1125);
        QTest::newRow("box at zoom 2, panned") << 2.0 << QPointF(10, -20) << QRectF(100, 100, 200, 100)
                                               << QRectF(100 * s2 + 10, 100 * s2 + 37.5 - 20, 200 * s2, 100 * s2);
        QTest::newRow("box at zoom 1") << 1.0 << QPointF() << QRectF(960, 540, 192, 108)
                                       << QRectF(500, 281.25 + 18.75, 100, 56.25);
    }

    void viewRectScalesThenPans()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        QFETCH(QRectF, document);
        QFETCH(QRectF, expected);
        const SlideTransform transform = EditorGeometry::slideTransform(QSizeF(1000, 600), zoom, QSizeF(1920, 1080));
        const QRectF rect = EditorGeometry::viewRect(transform, pan, document);
        QVERIFY2(
            near(rect.x(), expected.x()) && near(rect.y(), expected.y()) && near(rect.width(), expected.width()) &&
                near(rect.height(), expected.height()),
            qPrintable(QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
        // viewPoint() and viewRect() must agree on the same corner, or points and boxes drawn
        // through them would drift apart.
        const QPointF corner = EditorGeometry::viewPoint(transform, pan, document.topLeft());
        QVERIFY(near(corner.x(), expected.x()) && near(corner.y(), expected.y()));
    }

    // The template's box is used only when the template has one and the element is neither placed
    // by hand nor scaled as a caption; either of those keeps the element's own frame.
    void displayFrameFollowsTheTemplateBoxUnlessTheBoxKeepsItsPlace_data()
    {
        QTest::addColumn<bool>("boxedTemplate");
        QTest::addColumn<bool>("placedByHand");
        QTest::addColumn<bool>("captionScale");
        QTest::addColumn<QRectF>("expected");
        // Repeats the frame given to the element in the test below, without its z of 3; change the
        // two together.
        const QRectF own(10, 20, 300, 200);
        const QRectF box(96, 86, 1728, 908);
        QTest::newRow("no template") << false << false << false << own;
        QTest::newRow("boxed template") << true << false << false << box;
        QTest::newRow("boxed, placed by hand") << true << true << false << own;
        QTest::newRow("boxed, caption") << true << false << true << own;
        QTest::newRow("no template, placed by hand") << false << true << false << own;
    }

    void displayFrameFollowsTheTemplateBoxUnlessTheBoxKeepsItsPlace()
    {
        QFETCH(bool, boxedTemplate);
        QFETCH(bool, placedByHand);
        QFETCH(bool, captionScale);
        QFETCH(QRectF, expected);
        const TextElementPtr element =
            textBox({StyledRun{QStringLiteral("가사"), textStyle(QStringLiteral("Noto Sans CJK KR"))}},
                    RVRect3D{10, 20, 3, 300, 200});
        if (placedByHand)
            element->setPlacedByHand(true);
        // Setting the scale is enough to keep the element's own frame, and the 0.5 does not shrink
        // that frame: the caption row still expects 300 by 200.
        if (captionScale)
            element->captionScale = 0.5;
        // The rows without a template rely on this theme bringing no template box of its own.
        SlideTheme theme = SlideTheme::sanctuary();
        if (boxedTemplate)
            theme.textTemplate = standardBoxTemplate();
        QCOMPARE(EditorGeometry::displayFrame(*element, theme, QSizeF(1920, 1080)), expected);
    }

    // A press within 8 view points of a handle takes it at every zoom; where
    // the squares of a small box overlap, the first handle in order wins.
    void handleHits_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRectF>("document");
        QTest::addColumn<QPointF>("fromHandle");
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("expected");
        // Large enough that the handles' reaches stay apart even at zoom 0.25, where the box is
        // about 146 by 73 view points and neighbouring handles are at least 36 apart.
        const QRectF box(400, 300, 800, 400);
        for (const double zoom : {0.25, 8.0}) {
            const QByteArray z = QByteArray::number(zoom);
            QTest::newRow(z + " on top-left")
                << zoom << box << QPointF(0, 0) << int(Handle::topLeft) << int(Handle::topLeft);
            // The reach is a square, not a circle: 7 points off on both axes is about 9.9 away in
            // a straight line and still hits. The next row shows that exactly 8 still counts.
            QTest::newRow(z + " 7 points off right")
                << zoom << box << QPointF(7, -7) << int(Handle::right) << int(Handle::right);
            QTest::newRow(z + " 8 points off bottom")
                << zoom << box << QPointF(-8, 8) << int(Handle::bottom) << int(Handle::bottom);
            QTest::newRow(z + " 9 points off left") << zoom << box << QPointF(-9, 0) << int(Handle::left) << -1;
        }
        // 40 by 40 document points at zoom 0.25 is about 5 view points.
        QTest::newRow("small box: top-left wins over bottom-right")
            << 0.25 << QRectF(400, 300, 40, 40) << QPointF(0, 0) << int(Handle::bottomRight) << int(Handle::topLeft);
    }

    void handleHits()
    {
        QFETCH(double, zoom);
        QFETCH(QRectF, document);
        QFETCH(QPointF, fromHandle);
        QFETCH(int, handle);
        QFETCH(int, expected);
        const SlideTransform transform = EditorGeometry::slideTransform(QSizeF(1400, 900), zoom, QSizeF(1920, 1080));
        const QRectF view = EditorGeometry::viewRect(transform, QPointF(), document);
        // The offset is added after conversion to the view, so it means view points at either
        // zoom.
        const QPointF press = EditorGeometry::handlePoint(view, Handle(handle)) + fromHandle;
        const std::optional<Handle> hit = EditorGeometry::handleAt(view, press);
        QCOMPARE(hit ? int(*hit) : -1, expected);
    }

    // A handle moves only the edges it names and the opposite edges stay put. Top-left by (10, 20)
    // adds to x and y and takes the same from width and height, while top ignores the 10 across.
    // The z of 7 is carried over.
    void resizeMovesTheHandlesEdges_data()
    {
        QTest::addColumn<RVRect3D>("start");
        QTest::addColumn<int>("handle");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<RVRect3D>("expected");
        const RVRect3D start{100, 100, 7, 400, 200};
        QTest::newRow("top-left") << start << int(Handle::topLeft) << 10.0 << 20.0 << false
                                  << RVRect3D{110, 120, 7, 390, 180};
        QTest::newRow("top") << start << int(Handle::top) << 10.0 << 20.0 << false << RVRect3D{100, 120, 7, 400, 180};
        QTest::newRow("top-right") << start << int(Handle::topRight) << 10.0 << 20.0 << false
                                   << RVRect3D{100, 120, 7, 410, 180};
        QTest::newRow("right") << start << int(Handle::right) << 10.0 << 20.0 << false
                               << RVRect3D{100, 100, 7, 410, 200};
        QTest::newRow("bottom-right") << start << int(Handle::bottomRight) << 10.0 << 20.0 << false
                                      << RVRect3D{100, 100, 7, 410, 220};
        QTest::newRow("bottom") << start << int(Handle::bottom) << 10.0 << 20.0 << false
                                << RVRect3D{100, 100, 7, 400, 220};
        QTest::newRow("bottom-left") << start << int(Handle::bottomLeft) << 10.0 << 20.0 << false
                                     << RVRect3D{110, 100, 7, 390, 220};
        QTest::newRow("left") << start << int(Handle::left) << 10.0 << 20.0 << false << RVRect3D{110, 100, 7, 390, 200};
        // The ratio 400 / 200 = 2 is kept by deriving the height from the new width: 500 / 2 =
        // 250, growing downwards from the unchanged top.
        QTest::newRow("right, keeping the aspect")
            << start << int(Handle::right) << 100.0 << 0.0 << true << RVRect3D{100, 100, 7, 500, 250};
        // The height again follows the width, which a drag on top leaves at 400. The height
        // therefore returns to 200 and only y changes, from 100 to 50.
        QTest::newRow("top, keeping the aspect, moves the box")
            << start << int(Handle::top) << 0.0 << -50.0 << true << RVRect3D{100, 50, 7, 400, 200};
        // The left edge goes to 600, past the right edge at 500, and the width of -100 is raised
        // to the minimum of 20. The box begins where the pointer left the edge instead of stopping
        // at the old right side.
        QTest::newRow("past the opposite edge: 20 wide, shifted")
            << start << int(Handle::left) << 500.0 << 0.0 << false << RVRect3D{600, 100, 7, 20, 200};
        QTest::newRow("past the bottom: 20 high")
            << start << int(Handle::top) << 0.0 << 300.0 << false << RVRect3D{100, 400, 7, 400, 20};
        QTest::newRow("keep-aspect of a box without width is 1:1")
            << RVRect3D{0, 0, 0, 0, 100} << int(Handle::right) << 50.0 << 0.0 << true << RVRect3D{0, 0, 0, 50, 50};
        // No 1:1 fallback here, unlike the box without width: that would give a height of 200, but
        // the result is the 20 minimum.
        QTest::newRow("keep-aspect of a box without height keeps the floor")
            << RVRect3D{0, 0, 0, 100, 0} << int(Handle::right) << 100.0 << 0.0 << true << RVRect3D{0, 0, 0, 200, 20};
        // One bad delta cancels the whole drag; the valid 10 downwards is not applied either.
        QTest::newRow("a delta that is not a number changes nothing")
            << start << int(Handle::bottomRight) << notANumber << 10.0 << false << start;
        QTest::newRow("an infinite delta changes nothing")
            << start << int(Handle::right) << std::numeric_limits<double>::infinity() << 0.0 << true << start;
    }

    void resizeMovesTheHandlesEdges()
    {
        QFETCH(RVRect3D, start);
        QFETCH(int, handle);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, keepAspect);
        QFETCH(RVRect3D, expected);
        const RVRect3D resized = EditorGeometry::resize(start, Handle(handle), dx, dy, keepAspect);
        QVERIFY2(same(resized, expected), qPrintable(describe(resized)));
        // The comparison above already fails on NaN or infinity, so this line chiefly checks that
        // isFinite() accepts ordinary boxes.
        QVERIFY(EditorGeometry::isFinite(resized));
    }

    // At scale 0.5 (a 960 by 540 view of 1920 by 1080) the threshold is 12
    // document points.
    void snapByAnchorOrderWithinTheThreshold_data()
    {
        QTest::addColumn<RVRect3D>("frame");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("guides");
        // The frame is in document points, the guide in view points. Here both read 0, but a snap
        // to the slide's centre at 960 is drawn at 960 × 0.5 = 480.
        QTest::newRow("left edge 11 away snaps to 0") << RVRect3D{11, 300, 0, 200, 100} << 0.0 << 300.0 << "V0";
        QTest::newRow("left edge 13 away stays") << RVRect3D{13, 300, 0, 200, 100} << 13.0 << 300.0 << "";
        // The centre at 10 is also within 12 of the edge; had it won, x would be -5.
        QTest::newRow("left edge before centre") << RVRect3D{5, 300, 0, 10, 100} << 0.0 << 300.0 << "V0";
        QTest::newRow("centre to the slide's centre") << RVRect3D{855, 300, 0, 200, 100} << 860.0 << 300.0 << "V480";
        QTest::newRow("right edge to the slide's edge")
            << RVRect3D{1717, 300, 0, 200, 100} << 1720.0 << 300.0 << "V960";
        QTest::newRow("middle to the slide's middle, horizontal guide")
            << RVRect3D{300, 495, 0, 200, 100} << 300.0 << 490.0 << "H270";
        // Top 1085, middle 1087.5 and bottom 1090 are all within reach of 1080. The top is taken,
        // so the box ends just below the slide. The vertical guide is listed before the horizontal
        // one.
        QTest::newRow("both axes, top edge first") << RVRect3D{-8, 1085, 0, 200, 5} << 0.0 << 1080.0 << "V0 H540";
        QTest::newRow("bottom edge beats nothing further")
            << RVRect3D{300, 700, 0, 200, 371} << 300.0 << 709.0 << "H540";
    }

    void snapByAnchorOrderWithinTheThreshold()
    {
        QFETCH(RVRect3D, frame);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, guides);
        const SlideTransform transform = EditorGeometry::slideTransform(QSizeF(960, 540), 1, QSizeF(1920, 1080));
        // The rows' distances and guide positions hold only at this scale, so a change in the fit
        // is reported here first.
        QCOMPARE(transform.scale, 0.5);
        // Starts with a leftover guide: the row that expects no guides passes only if snap()
        // empties the list before adding its own.
        QList<EditorGeometry::Guide> drawn{EditorGeometry::Guide{true, 1}};
        const RVRect3D snapped = EditorGeometry::snap(frame, QSizeF(1920, 1080), transform, QPointF(), drawn);
        QVERIFY2(near(snapped.x, x) && near(snapped.y, y), qPrintable(describe(snapped)));
        QCOMPARE(snapped.width, frame.width);
        QStringList names;
        for (const EditorGeometry::Guide& guide : drawn)
            names << (guide.isVertical ? QStringLiteral("V") : QStringLiteral("H")) + QString::number(guide.position);
        QCOMPARE(names.join(u' '), guides);
    }

    // Zoom 2 on a 960-wide view gives scale 1 and no offset, so the corner snaps to (0, 0) and the
    // guides land exactly on the pan, -30 and 40.
    void snapGuidesFollowThePan()
    {
        const SlideTransform transform = EditorGeometry::slideTransform(QSizeF(960, 540), 2, QSizeF(1920, 1080));
        QList<EditorGeometry::Guide> guides;
        EditorGeometry::snap(RVRect3D{2, 2, 0, 100, 100}, QSizeF(1920, 1080), transform, QPointF(-30, 40), guides);
        QCOMPARE(guides, (QList<EditorGeometry::Guide>{{true, -30}, {false, 40}}));
    }

    // The axis with the larger absolute movement stays and the other becomes 0. Sideways must be
    // strictly larger, so a tie goes to vertical; comparing signed values would lose the (-30, 10)
    // row.
    void axisLock_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("locked");
        QTest::newRow("mostly across") << QPointF(30, 10) << QPointF(30, 0);
        QTest::newRow("equal: vertical") << QPointF(10, 10) << QPointF(0, 10);
        QTest::newRow("mostly down") << QPointF(-3, 12) << QPointF(0, 12);
        QTest::newRow("left, negative") << QPointF(-30, 10) << QPointF(-30, 0);
    }

    void axisLock()
    {
        QFETCH(QPointF, delta);
        QFETCH(QPointF, locked);
        QCOMPARE(EditorGeometry::lockedToAxis(delta.x(), delta.y()), locked);
    }

    // Limits are 0.25 and 8. Infinity still has a direction and is clamped to 8, but NaN has none,
    // so the current zoom passed as the second argument comes back.
    void zoomIsClamped_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.1") << 0.1 << 0.25;
        QTest::newRow("10") << 10.0 << 8.0;
        QTest::newRow("inside") << 3.0 << 3.0;
        QTest::newRow("not a number keeps the current") << notANumber << 1.5;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 8.0;
    }

    void zoomIsClamped()
    {
        QFETCH(double, zoom);
        QFETCH(double, expected);
        // 1.5 lies inside the limits and is expected by no row but the NaN one, so returning the
        // current zoom by mistake would show.
        QCOMPARE(EditorGeometry::clampZoom(zoom, 1.5), expected);
    }

    // Presses as (milliseconds, x): the interval is 400 ms and the distance 4.
    void clickCounts_data()
    {
        QTest::addColumn<QList<QPointF>>("presses");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("double") << QList<QPointF>{{0, 10}, {200, 12}} << QList<int>{1, 2};
        // A double click ends the sequence, so the next press starts again at 1 rather than
        // counting to 3, even when it follows closely.
        QTest::newRow("third press is a single")
            << QList<QPointF>{{0, 10}, {100, 10}, {200, 10}} << QList<int>{1, 2, 1};
        QTest::newRow("fourth press doubles again")
            << QList<QPointF>{{0, 10}, {100, 10}, {200, 10}, {300, 10}} << QList<int>{1, 2, 1, 2};
        QTest::newRow("too slow") << QList<QPointF>{{0, 10}, {401, 10}} << QList<int>{1, 1};
        QTest::newRow("too far") << QList<QPointF>{{0, 10}, {100, 15}} << QList<int>{1, 1};
    }

    void clickCounts()
    {
        QFETCH(QList<QPointF>, presses);
        QFETCH(QList<int>, counts);
        // A new counter for each row, so the last press of one row cannot pair with the first of
        // the next.
        ClickCounter counter(400, 4);
        QList<int> seen;
        // The pair is unpacked crosswise: x holds the time and y the horizontal position, while
        // the vertical position stays at 50. The distance rows therefore test sideways movement
        // only.
        for (const QPointF& press : presses)
            seen << counter.press(QPointF(press.y(), 50), quint64(press.x()));
        QCOMPARE(seen, counts);
    }
};

// QPointF, QSizeF and QRectF belong to QtCore, so these checks run under a QCoreApplication
// without a display.
QTEST_GUILESS_MAIN(TestEditorGeometry)
#include "tst_EditorGeometry.moc"
