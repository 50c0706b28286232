/*
 * Checks the broadcast view at two levels. The layout rules are tested by calling layoutText
 * directly, without a window; the other tests put a view in a window of their own, wait until it
 * is exposed, and then judge grabbed pictures, the draw count or the answer to a click. Rendering
 * lags behind the calls that change words, so checks on pixels are retried until they hold or time
 * out. main chooses the software scene before it creates the application.
 */
#include <OutputKit/Broadcast/BroadcastOutputView.h>

#include "OutputViewFixtures.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A shown window holding one broadcast view that fills it.
struct BroadcastWindow {
    explicit BroadcastWindow(QSize size = QSize(640, 360))
    {
        window.resize(size);
        view = new BroadcastOutputView(window.contentItem());
        // Sized by hand, as a child item does not take on its parent's size.
        view->setSize(size);
        // Without a fade new words stand in full at once; the fade test sets a duration of its
        // own.
        view->setCrossfadeDuration(0);
        window.show();
    }
    QImage grab() { return window.grabWindow(); }

    QQuickWindow window;
    BroadcastOutputView* view = nullptr;
};

} // namespace

// Each slot ending in _data supplies the rows for the slot named before the suffix, and the column
// names and types must match the QFETCH lines there.
class BroadcastOutputViewTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsTheBroadcastRules_data();
    void layoutFollowsTheBroadcastRules();
    void keyColourAndWordsShow_data();
    void keyColourAndWordsShow();
    void sameTextDrawsNothing();
    void aFadeEndsOnTheNewWords();
    void stopPlateAnswersNearItOnly_data();
    void stopPlateAnswersNearItOnly();
};

void BroadcastOutputViewTest::layoutFollowsTheBroadcastRules_data()
{
    QTest::addColumn<BroadcastStyle::Size>("size");
    QTest::addColumn<double>("nominal");
    QTest::newRow("small") << BroadcastStyle::Size::small << 49.0;
    QTest::newRow("medium") << BroadcastStyle::Size::medium << 65.0;
    QTest::newRow("large") << BroadcastStyle::Size::large << 86.0;
}

void BroadcastOutputViewTest::layoutFollowsTheBroadcastRules()
{
    QFETCH(BroadcastStyle::Size, size);
    QFETCH(double, nominal);
    // Mixes outer spaces, a tab and an empty line. Each line is expected trimmed and the empty one
    // dropped, while the space inside "주 예수" stays.
    const auto layout = BroadcastOutputView::layoutText(QStringLiteral("  주 예수  \n\n\t 찬양  "),
                                                        BroadcastStyle::Position::bottom, size, 1920, 1080);
    QVERIFY(layout);
    QCOMPARE(layout->text, QStringLiteral("주 예수\n찬양"));
    QCOMPARE(layout->fontSize, nominal);
    // 1080 × 0.08 = 86.4, whichever of the three sizes is used.
    QCOMPARE(layout->rect.y(), 1080 * 0.08);
    QVERIFY(
        !BroadcastOutputView::layoutText(QStringLiteral(" \n\t"), BroadcastStyle::Position::center, size, 1920, 1080));
}

void BroadcastOutputViewTest::keyColourAndWordsShow_data()
{
    QTest::addColumn<BroadcastStyle>("style");
    QTest::addColumn<QColor>("key");
    QTest::addColumn<bool>("wordsLow");
    // The default style is expected to key green with the words at the bottom.
    QTest::newRow("green, bottom") << BroadcastStyle{} << QColor(0, 255, 0) << true;
    QTest::newRow("black, centre") << BroadcastStyle{BroadcastStyle::Key::black, BroadcastStyle::Position::center,
                                                     BroadcastStyle::Size::large}
                                   << QColor(Qt::black) << false;
    QTest::newRow("transparent shows black")
        << BroadcastStyle{BroadcastStyle::Key::transparent, BroadcastStyle::Position::bottom,
                          BroadcastStyle::Size::small}
        << QColor(Qt::black) << true;
}

void BroadcastOutputViewTest::keyColourAndWordsShow()
{
    QFETCH(BroadcastStyle, style);
    QFETCH(QColor, key);
    QFETCH(bool, wordsLow);
    BroadcastWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.view->setStyle(style);
    w.view->setText(QStringLiteral("은혜 아니면"));
    QImage picture;
    // The comma expression stores each grab before testing it, so the checks below look at the
    // very picture that passed.
    QTRY_VERIFY((picture = w.grab(), !whiteFractions(picture).isEmpty()));
    // The corner lies clear of the words. A plain fill allows a tolerance of 8 instead of the
    // default 48.
    QVERIFY(isNear(colorAt(picture, 0.02, 0.02), key, 8));
    const QRectF words = whiteFractions(picture);
    QVERIFY2(std::abs(words.center().x() - 0.5) < 0.05, qPrintable(QString::number(words.center().x())));
    // Picture fractions run downwards, so a top above 0.6 puts the words wholly in the lowest 40
    // percent.
    if (wordsLow)
        QVERIFY(words.top() > 0.6);
    else
        QVERIFY(std::abs(words.center().y() - 0.5) < 0.1);
}

void BroadcastOutputViewTest::sameTextDrawsNothing()
{
    BroadcastWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.view->setText(QStringLiteral("아멘"));
    // Read after the first text has been set, so only the repeated text and style could raise it.
    const int draws = w.view->drawCount();
    w.view->setText(QStringLiteral("아멘"));
    w.view->setStyle(w.view->style());
    QCOMPARE(w.view->drawCount(), draws);
}

void BroadcastOutputViewTest::aFadeEndsOnTheNewWords()
{
    BroadcastWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.view->setText(QStringLiteral("첫째 줄이 길게 이어지는 자막입니다"));
    QTRY_VERIFY(!whiteFractions(w.grab()).isEmpty());
    // The width of the long words is the measure for the short ones below.
    const QRectF longWords = whiteFractions(w.grab());
    // Set only now, so the long words came without a fade and this change is the first to have
    // one.
    w.view->setCrossfadeDuration(0.2);
    w.view->setText(QStringLiteral("짧게"));
    // When the fade is over only the short words remain.
    QTRY_VERIFY_WITH_TIMEOUT(whiteFractions(w.grab()).width() < longWords.width() * 0.6, 10000);
    w.view->setText(QString());
    QTRY_VERIFY_WITH_TIMEOUT(whiteFractions(w.grab()).isEmpty(), 10000);
}

void BroadcastOutputViewTest::stopPlateAnswersNearItOnly_data()
{
    QTest::addColumn<bool>("shown");
    // Distance of the click to the left of the plate's edge; -5 means 5 points inside it.
    QTest::addColumn<double>("outside");
    QTest::addColumn<bool>("stops");
    QTest::newRow("on the plate") << true << -5.0 << true;
    QTest::newRow("10 points outside") << true << 10.0 << true;
    // Together with the row before, this places the limit of the reach between 10 and 20 points.
    QTest::newRow("20 points outside") << true << 20.0 << false;
    QTest::newRow("hidden") << false << -5.0 << false;
}

void BroadcastOutputViewTest::stopPlateAnswersNearItOnly()
{
    QFETCH(bool, shown);
    QFETCH(double, outside);
    QFETCH(bool, stops);
    BroadcastWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    int requests = 0;
    w.view->onRequestStop = [&requests] { ++requests; };
    // Shown at first in every row, so that the frame can be read; the "hidden" row turns it off
    // afterwards and clicks where it was.
    w.view->setShowsEscapeControl(true);
    const QRectF plate = w.view->escapeControlFrame();
    // Bottom right: 18 points in from the right and the bottom.
    QCOMPARE(plate.right(), 640.0 - 18);
    // In the 640 × 360 window the plate ends at 622 across and 342 down.
    QCOMPARE(plate.bottom(), 360.0 - 18);
    w.view->setShowsEscapeControl(shown);
    // Left of the plate, level with its middle.
    const QPoint click(int(plate.left() - outside), int(plate.center().y()));
    QTest::mouseClick(&w.window, Qt::LeftButton, {}, click);
    // The count also catches a click that asks twice, which a flag would not.
    QCOMPARE(requests, stops ? 1 : 0);
}

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    BroadcastOutputViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BroadcastOutputView.moc"
