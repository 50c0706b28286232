// Slide resolutions and moving a song's layout to another slide size.
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Values/SlideResolution.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

// Lets RVRect3D be a column type in resize_data(). The macro has to stand at global scope, outside
// any namespace.
Q_DECLARE_METATYPE(vesperon::RVRect3D)

namespace {

// Line height 1.1, line spacing 4 and tracking 2 are the starting figures that resize() checks
// against; change them here and there together.
TextStyle style(double size)
{
    return test::textStyle(u"Noto Sans CJK KR"_s, size, RVColor{1, 1, 1, 1}, TextAlignment::center, 1.1, 4, 2);
}

// The shadow radius of 5 and the stroke width of 2 are checked again after a resize. There is a
// single run, so runs.first() speaks for the whole text.
TextElementPtr textBox(const RVRect3D& frame, double pointSize = 40)
{
    return std::make_shared<TextElement>(
        u"T"_s, frame, VerticalAlignment::middle, 1, false, false, RVShadow{5, RVColor::black, QSizeF(2, -2)},
        TextElement::Stroke{2, RVColor::black}, QList<StyledRun>{{u"주 사랑"_s, style(pointSize)}});
}

SongPtr songWith(const QSizeF& size, QList<SlideElement> elements)
{
    return test::songWith({test::groupWith({test::slideWith(std::move(elements))})}, size);
}

// Seventeen significant digits tell any two finite doubles apart, so a difference in the last bit
// still shows in the failure message.
QByteArray text(const RVRect3D& r)
{
    return QByteArray::number(r.x, 'g', 17) + ' ' + QByteArray::number(r.y, 'g', 17) + ' ' +
           QByteArray::number(r.z, 'g', 17) + ' ' + QByteArray::number(r.width, 'g', 17) + ' ' +
           QByteArray::number(r.height, 'g', 17);
}

// Exact: fractions are kept as the products give them.
void compareFrames(const RVRect3D& actual, const RVRect3D& expected)
{
    // A failed QVERIFY2 returns from this helper only: the test is marked as failed, but the
    // caller goes on with its next line.
    QVERIFY2(actual == expected, text(actual) + " != " + text(expected));
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". Renaming one
// without the other leaves QFETCH without its columns.
class TestSongResize : public QObject {
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void standardSizes();
    void resize_data();
    void resize();
    void refuses_data();
    void refuses();
    void onlyTextBoxesMove();
    void songWithoutSlides();
};

void TestSongResize::labels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("label");

    QTest::newRow("1920x1080") << 1920 << 1080 << u"1920\u00D71080 \u00B7 16:9"_s;
    QTest::newRow("1024x768") << 1024 << 768 << u"1024\u00D7768 \u00B7 4:3"_s;
    // 1366/768 is about 1.779 and 16/9 about 1.778: a near match still gets the named ratio.
    QTest::newRow("1366x768") << 1366 << 768 << u"1366\u00D7768 \u00B7 16:9"_s;
    // Without a named ratio the label shows width over height with two decimals: 1280/1024 gives
    // 1.25, and 1920/1200 gives 1.60 with its trailing zero.
    QTest::newRow("1280x1024") << 1280 << 1024 << u"1280\u00D71024 \u00B7 1.25:1"_s;
    QTest::newRow("1920x1200") << 1920 << 1200 << u"1920\u00D71200 \u00B7 1.60:1"_s;
    QTest::newRow("800x600") << 800 << 600 << u"800\u00D7600 \u00B7 4:3"_s;
}

void TestSongResize::labels()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, label);
    const SlideResolution r{width, height};
    QCOMPARE(r.label(), label);
    // The id uses a plain letter x, while the label has the multiplication sign U+00D7.
    QCOMPARE(r.id(), QString::number(width) + u'x' + QString::number(height));
    QCOMPARE(r.size(), QSizeF(width, height));
}

void TestSongResize::standardSizes()
{
    // The order of the list is part of the check.
    QCOMPARE(SlideResolution::standard(), (QList<SlideResolution>{{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}}));
    QCOMPARE((SlideResolution{800, 600}).id(), u"800x600"_s);
    // Width and height are not interchangeable, and equal resolutions must hash alike to work as
    // hash keys.
    QVERIFY(SlideResolution({1920, 1080}) != SlideResolution({1080, 1920}));
    QVERIFY(qHash(SlideResolution{1920, 1080}) == qHash(SlideResolution{1920, 1080}));
}

void TestSongResize::resize_data()
{
    QTest::addColumn<QSizeF>("from");
    QTest::addColumn<SlideResolution>("to");
    QTest::addColumn<RVRect3D>("frame");
    QTest::addColumn<RVRect3D>("expected");
    QTest::addColumn<double>("pointSize"); // of a 40-point run

    // The scale is the ratio of the heights, 1080/768 = 1.40625, for box, text and y. Across, the
    // distance from the slide's centre is scaled: (100 - 512) * 1.40625 + 960 = 380.625. The z
    // value of 3 stays.
    QTest::newRow("4:3 to HD, inner box")
        << QSizeF(1024, 768) << SlideResolution{1920, 1080} << RVRect3D{100, 200, 3, 500, 100}
        << RVRect3D{380.625, 281.25, 3, 703.125, 140.625} << 56.25;
    // A box from edge to edge stays so: its width becomes 1920, where the height ratio alone would
    // give 1440. Its text still grows by 1.40625.
    QTest::newRow("4:3 to HD, full width") << QSizeF(1024, 768) << SlideResolution{1920, 1080}
                                           << RVRect3D{0, 0, 0, 1024, 768} << RVRect3D{0, 0, 0, 1920, 1080} << 56.25;
    QTest::newRow("HD to 720p") << QSizeF(1920, 1080) << SlideResolution{1280, 720} << RVRect3D{96, 86, 0, 1728, 908}
                                << RVRect3D{64, 57.33333333333333, 0, 1152, 605.3333333333333} << 26.666666666666664;
    // The scale is 768/1080, about 0.711. It would leave the box 1365 wide on a slide of 1024, so
    // here too the width follows the slide.
    QTest::newRow("HD to 4:3, full width")
        << QSizeF(1920, 1080) << SlideResolution{1024, 768} << RVRect3D{0, 100, 0, 1920, 200}
        << RVRect3D{0, 71.11111111111111, 0, 1024, 142.22222222222223} << 28.444444444444446;
    QTest::newRow("HD to 4:3, centred box")
        << QSizeF(1920, 1080) << SlideResolution{1024, 768} << RVRect3D{480, 0, 0, 960, 100}
        << RVRect3D{170.66666666666663, 0, 0, 682.6666666666667, 71.11111111111111} << 28.444444444444446;
    // Equal heights give a scale of 1, so only x changes: 660 lies 300 left of the old centre 960,
    // and 720 - 300 = 420.
    QTest::newRow("same height, narrower")
        << QSizeF(1920, 1080) << SlideResolution{1440, 1080} << RVRect3D{660, 100, 0, 600, 200}
        << RVRect3D{420, 100, 0, 600, 200} << 40.0;
    // 1919.6 counts as 1919 whole pixels, which differs from 1920, so this is a real resize and
    // not the refused "same whole size" case.
    QTest::newRow("fractional size") << QSizeF(1919.6, 1080) << SlideResolution{1920, 1080}
                                     << RVRect3D{0, 0, 0, 1919.6, 1080} << RVRect3D{0, 0, 0, 1920, 1080} << 40.0;
}

void TestSongResize::resize()
{
    QFETCH(QSizeF, from);
    QFETCH(SlideResolution, to);
    QFETCH(RVRect3D, frame);
    QFETCH(RVRect3D, expected);
    QFETCH(double, pointSize);

    // The song shares this box, and resize() changes it in place, so the results can be read
    // through the same pointer.
    const TextElementPtr box = textBox(frame);
    const SongPtr song = songWith(from, {box});
    QVERIFY(song->resize(to));
    compareFrames(box->frame, expected);
    QCOMPARE(song->authoredSize, to.size());
    const TextStyle& resized = box->runs.first().style;
    // Compared with == because QCOMPARE accepts doubles that are only nearly equal.
    QVERIFY2(resized.pointSize == pointSize, QByteArray::number(resized.pointSize, 'g', 17));
    // The scale is taken back from the expected point size: 56.25 / 40 = 1.40625, so line spacing
    // becomes 5.625 and tracking 2.8125.
    const double s = pointSize / 40.0;
    QCOMPARE(resized.lineSpacing, 4 * s);
    QCOMPARE(resized.tracking, 2 * s);
    QCOMPARE(resized.lineHeightMultiple, 1.1); // a multiple does not scale
    QCOMPARE(box->shadow->radius, 5.0);        // nor do shadow and outline
    QCOMPARE(box->stroke->width, 2.0);
}

void TestSongResize::refuses_data()
{
    QTest::addColumn<QSizeF>("from");
    QTest::addColumn<SlideResolution>("to");

    QTest::newRow("same size") << QSizeF(1920, 1080) << SlideResolution{1920, 1080};
    // Fractions are cut off, not rounded: 1920.7 by 1080.2 counts as 1920 by 1080, so there is
    // nothing to change.
    QTest::newRow("same whole size") << QSizeF(1920.7, 1080.2) << SlideResolution{1920, 1080};
    QTest::newRow("zero size") << QSizeF(0, 0) << SlideResolution{1280, 720};
    QTest::newRow("negative height") << QSizeF(1920, -1080) << SlideResolution{1280, 720};
    QTest::newRow("infinite width") << QSizeF(qInf(), 1080) << SlideResolution{1280, 720};
    QTest::newRow("not a number") << QSizeF(qQNaN(), 1080) << SlideResolution{1280, 720};
    // A target without area would collapse every box to nothing.
    QTest::newRow("zero target") << QSizeF(1920, 1080) << SlideResolution{0, 0};
    QTest::newRow("zero target height") << QSizeF(1920, 1080) << SlideResolution{1920, 0};
    QTest::newRow("negative target") << QSizeF(1920, 1080) << SlideResolution{-1280, 720};
}

void TestSongResize::refuses()
{
    QFETCH(QSizeF, from);
    QFETCH(SlideResolution, to);

    // A refusal must leave no trace: frame, text style and authored size are all compared with
    // their values from before the call.
    const RVRect3D frame{100, 100, 0, 800, 300};
    const TextElementPtr box = textBox(frame);
    const SongPtr song = songWith(from, {box});
    const QSizeF before = song->authoredSize;
    QVERIFY(!song->resize(to));
    compareFrames(box->frame, frame);
    QCOMPARE(box->runs.first().style, style(40));
    // NaN never equals itself, so the "not a number" row needs the second condition; an infinite
    // width does compare equal. The heights are finite in every row.
    QVERIFY(song->authoredSize.width() == before.width() || std::isnan(before.width()));
    QCOMPARE(song->authoredSize.height(), before.height());
}

void TestSongResize::onlyTextBoxesMove()
{
    // All three elements get the same frame, so only their type can explain why one moves and the
    // others don't.
    const RVRect3D frame{10, 20, 0, 300, 200};
    auto shape = std::make_shared<Shape>(u"R"_s, frame, RVColor::black, 1);
    auto picture =
        std::make_shared<Picture>(u"P"_s, frame, QUrl::fromLocalFile(u"/tmp/x.png"_s), MediaCue::Fit::fit, 1);
    const TextElementPtr box = textBox(frame);
    const SongPtr song = songWith(QSizeF(1920, 1080), {shape, picture, box});
    QVERIFY(song->resize({1280, 720}));
    compareFrames(shape->frame, frame);
    compareFrames(picture->frame, frame);
    QVERIFY(box->frame != frame);
}

void TestSongResize::songWithoutSlides()
{
    // Built directly because songWith() puts in a slide. The result is true even with no box to
    // move: it tells that the song's size changed.
    Song song(u"U"_s, u"빈 곡"_s, std::nullopt, std::nullopt, QSizeF(1024, 768), CCLIInfo{}, {}, {}, std::nullopt);
    QVERIFY(song.resize({1920, 1080}));
    QCOMPARE(song.authoredSize, QSizeF(1920, 1080));
}

QTEST_GUILESS_MAIN(TestSongResize)
#include "tst_SongResize.moc"
