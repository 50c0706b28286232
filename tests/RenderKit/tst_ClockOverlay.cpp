/*
 * Checks the clock and countdown overlay and the ticker that times its updates. ClockOverlay turns
 * a state, a picture size and a moment into placed texts, paints them, and remembers the text it
 * last drew so that it can tell whether a redraw is due. ClockTicker works out the wait to the
 * next second and re-arms itself after each beat. The overlay tests pass in a fixed moment, so
 * they do not depend on the real time; only the last ticker test runs against a live timer.
 */
#include "RenderFixtures.h"

#include <RenderKit/Clock/ClockOverlay.h>
#include <RenderKit/Clock/ClockTicker.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

Q_DECLARE_METATYPE(vesperon::ClockState::Corner)

namespace {

// Sits 250 ms into a second and 9 seconds into a minute, so adding seconds crosses a minute at 51,
// not at 60.
const QDateTime evening(QDate(2026, 12, 13), QTime(19, 5, 9, 250), Qt::LocalTime);

// Both texts are on, in 24-hour form with seconds, and the target is 300 seconds after the fixed
// moment. At that moment it reads 19:05:09 and 5:00.
ClockState clockAndCountdown()
{
    ClockState state;
    state.showsClock = true;
    state.uses24Hour = true;
    state.showsSeconds = true;
    state.showsCountdown = true;
    state.countdownTarget = evening.addSecs(300);
    return state;
}

// The pixels of a transparent picture that carry anything.
QRect opaqueBounds(const QImage& image)
{
    return inkBounds(image, QColor(0, 0, 0, 0), 10);
}

} // namespace

class TestClockOverlay : public QObject {
    Q_OBJECT

private slots:
    void placeAtCorners_data()
    {
        QTest::addColumn<ClockState::Corner>("corner");
        QTest::addColumn<QSizeF>("size");
        // Rows are generated from the list of corners, each at a wide and a narrower picture
        // shape, so a new corner is tested at once.
        for (ClockState::Corner corner : Corners::allCases()) {
            QTest::addRow("%s 1920x1080", qPrintable(Corners::table.word(corner))) << corner << QSizeF(1920, 1080);
            QTest::addRow("%s 1024x768", qPrintable(Corners::table.word(corner))) << corner << QSizeF(1024, 768);
        }
    }

    void placeAtCorners()
    {
        QFETCH(ClockState::Corner, corner);
        QFETCH(QSizeF, size);
        const ClockOverlay::Placement placed = ClockOverlay::place(QStringLiteral("7:05:09 PM"), corner, 0.06, size);
        // The margin follows the shorter side: 43.2 for 1920 × 1080 and 30.72 for 1024 × 768.
        const double margin = std::min(size.width(), size.height()) * 0.04;
        // Clock sizes round down, unlike caption sizes: 0.06 × 768 = 46.08 gives 46 and 64.8 gives
        // 64.
        QCOMPARE(placed.fontSize, std::floor(0.06 * size.height()));
        // The free space around the text is split by the corner's anchors.
        const double freeX = size.width() - placed.rect.width() - 2 * margin;
        const double freeY = size.height() - placed.rect.height() - 2 * margin;
        // An anchor of 0 puts the text at the near margin, 1 at the far one and 0.5 in the middle.
        // qFuzzyCompare compares relatively and is unreliable around zero, but the margin keeps
        // these values well above it.
        QVERIFY(qFuzzyCompare(placed.rect.left(), margin + Corners::anchorX(corner) * freeX));
        QVERIFY(qFuzzyCompare(placed.rect.top(), margin + Corners::anchorY(corner) * freeY));
        QVERIFY(QRectF(QPointF(margin, margin), size - QSizeF(2 * margin, 2 * margin))
                    .adjusted(-1e-6, -1e-6, 1e-6, 1e-6)
                    .contains(placed.rect));
        QVERIFY(placed.rect.height() > placed.fontSize);
    }

    void tooWideTextShrinksToTheMargins()
    {
        const QString text = QStringLiteral("예배 시작까지 남은 시간은 아주 길게 적어도 1:30:00");
        const QSizeF size(1280, 720);
        const ClockOverlay::Placement placed = ClockOverlay::place(text, ClockState::Corner::center, 0.12, size);
        const double margin = 720 * 0.04;
        // At full scale the font would be 86.4, too wide for the room between the margins, 1280 −
        // 57.6 = 1222.4.
        QVERIFY(placed.fontSize < 0.12 * 720);
        QVERIFY2(placed.rect.width() <= size.width() - 2 * margin + 1,
                 qPrintable(QString::number(placed.rect.width()) + " " + QString::number(placed.fontSize)));
        // It fills the room it shrank to, near enough for font hinting.
        QVERIFY(placed.rect.width() > (size.width() - 2 * margin) * 0.95);
    }

    void neverBelowTwelvePoints()
    {
        // The scale asks for 0.12 × 60 = 7.2, below the minimum.
        const ClockOverlay::Placement placed = ClockOverlay::place(QStringLiteral("예배 시작까지 4:59"),
                                                                   ClockState::Corner::topLeft, 0.12, QSizeF(80, 60));
        QCOMPARE(placed.fontSize, ClockOverlay::minimumFontSize);
        // Readability wins over fitting: at the minimum size the text is allowed to run wider than
        // the picture.
        QVERIFY(placed.rect.width() > 80);
        // The minimum also holds when there is plenty of room and only the scale is tiny, 0.001 ×
        // 1080 = 1.08.
        const ClockOverlay::Placement tiny =
            ClockOverlay::place(QStringLiteral("1:00"), ClockState::Corner::topLeft, 0.001, QSizeF(1920, 1080));
        QCOMPARE(tiny.fontSize, ClockOverlay::minimumFontSize);
    }

    void placementsClockThenCountdown()
    {
        ClockState state = clockAndCountdown();
        state.countdownLabel = QStringLiteral("예배 시작까지");
        const QList<ClockOverlay::Placement> placed = ClockOverlay::placements(state, QSizeF(1920, 1080), evening);
        QCOMPARE(placed.size(), 2);
        QCOMPARE(placed[0].text, QStringLiteral("19:05:09"));
        // The two texts have separate default scales: 0.06 × 1080 = 64.8 gives 64 for the clock,
        // and 0.12 × 1080 = 129.6 gives 129 for the countdown.
        QCOMPARE(placed[0].fontSize, 64.0);
        QCOMPARE(placed[1].text, QStringLiteral("예배 시작까지 5:00"));
        QCOMPARE(placed[1].fontSize, 129.0);
        // A default state shows neither text, so there is nothing to place.
        QVERIFY(ClockOverlay::placements(ClockState(), QSizeF(1920, 1080), evening).isEmpty());
    }

    void drawsTheTextsWhereTheyArePlaced()
    {
        ClockState state;
        state.showsClock = true;
        state.clockCorner = ClockState::Corner::bottomLeft;
        state.color = RVColor{1, 0.8, 0, 1};
        ClockOverlay overlay;
        overlay.setState(state);
        const QImage picture = overlay.picture(QSize(960, 540), evening);
        // Recomputes the expected placement independently; 0.06 matches the clock's default scale,
        // and the font comes to 32.
        const ClockOverlay::Placement placed =
            ClockOverlay::place(QStringLiteral("7:05 PM"), ClockState::Corner::bottomLeft, 0.06, QSizeF(960, 540));
        QVERIFY(pixelsNear(picture, QColor(255, 204, 0), 40) > 50);
        const QRect ink = opaqueBounds(picture);
        // Letters and their shadow stay near the placed text, in the bottom-left corner.
        const double spread = 0.12 * placed.fontSize * 2 + 2;
        QVERIFY(placed.rect.adjusted(-spread, -spread, spread, spread).contains(QRectF(ink)));
        QVERIFY(ink.left() < 960 / 4 && ink.top() > 540 / 2);
        // The drawn text joins clock and countdown with a bar; the bar stays when the countdown is
        // off.
        QCOMPARE(overlay.drawnText(), std::optional<QString>(QStringLiteral("7:05 PM|")));
    }

    void shadowFollowsItsSwitch()
    {
        ClockState state;
        state.showsClock = true;
        state.clockCorner = ClockState::Corner::center;
        ClockOverlay withShadow;
        withShadow.setState(state);
        // The first overlay already has its state, so this change reaches only the second one.
        state.drawsShadow = false;
        ClockOverlay without;
        without.setState(state);
        const QImage shadowed = withShadow.picture(QSize(640, 360), evening);
        const QImage plain = without.picture(QSize(640, 360), evening);
        const QColor darkShadow(0, 0, 0, 160);
        QVERIFY(pixelsNear(shadowed, darkShadow, 90) > pixelsNear(plain, darkShadow, 90));
        // The shadow reaches past the letters, so the inked area must also be taller with it.
        QVERIFY(opaqueBounds(shadowed).height() > opaqueBounds(plain).height());
    }

    void defaultStateDrawsNothing()
    {
        ClockOverlay overlay;
        const QImage picture = overlay.picture(QSize(640, 360), evening);
        QVERIFY(opaqueBounds(picture).isEmpty());
        // Drawing nothing still counts as drawn: the text is a lone bar, not an empty optional,
        // which means never drawn.
        QCOMPARE(overlay.drawnText(), std::optional<QString>(QStringLiteral("|")));
    }

    void redrawOnlyWhenTheTextMoves()
    {
        ClockOverlay overlay;
        ClockState state;
        state.showsClock = true;
        // setState reports whether anything changed, so setting an equal state asks for no new
        // drawing.
        QVERIFY(overlay.setState(state));
        QVERIFY(!overlay.setState(state));
        QVERIFY(overlay.needsRedraw(evening));
        // Drawing clears the pending flag; from here on only a change in the text asks for a
        // redraw.
        overlay.picture(QSize(320, 180), evening);
        QVERIFY(!overlay.needsDisplay());
        // Without seconds, the next change is at the next minute.
        QVERIFY(!overlay.needsRedraw(evening.addSecs(30)));
        // 19:05:09 plus 51 seconds is 19:06:00, so the shown minute changes; plus 30 it was still
        // 19:05.
        QVERIFY(overlay.needsRedraw(evening.addSecs(51)));

        // A frozen countdown never asks again.
        ClockState paused;
        paused.showsCountdown = true;
        // The remaining seconds round up: 125.2 becomes 126, shown as 2:06.
        paused.pausedRemaining = 125.2;
        QVERIFY(overlay.setState(paused));
        overlay.picture(QSize(320, 180), evening);
        QCOMPARE(overlay.drawnText(), std::optional<QString>(QStringLiteral("|2:06")));
        QVERIFY(!overlay.needsRedraw(evening.addSecs(3600)));
        // An explicit request forces a redraw even though the text is the same.
        overlay.setNeedsDisplay();
        QVERIFY(overlay.needsRedraw(evening));
    }

    void tooSmallKeepsTheLastDrawnText()
    {
        ClockOverlay overlay;
        overlay.setState(clockAndCountdown());
        QVERIFY(!overlay.drawnText());
        // A picture one pixel wide is too small to draw, so it must not be recorded as drawn.
        overlay.picture(QSize(1, 100), evening);
        QVERIFY(!overlay.drawnText());
        overlay.picture(QSize(400, 200), evening);
        const std::optional<QString> drawn = overlay.drawnText();
        QCOMPARE(drawn, std::optional<QString>(QStringLiteral("19:05:09|5:00")));
        // Seven seconds later the text would differ, but the sliver is not drawn and the record
        // keeps the earlier text. Otherwise the overlay would believe it had shown a text nobody
        // saw.
        const QImage sliver = overlay.picture(QSize(100, 1), evening.addSecs(7));
        QCOMPARE(overlay.drawnText(), drawn);
        QVERIFY(opaqueBounds(sliver).isEmpty());
    }

    void nonFiniteScaleStaysDrawable()
    {
        ClockState state;
        state.showsClock = true;
        state.scale = std::numeric_limits<double>::quiet_NaN();
        const QList<ClockOverlay::Placement> placed = ClockOverlay::placements(state, QSizeF(640, 360), evening);
        QCOMPARE(placed.size(), 1);
        QCOMPARE(placed[0].fontSize, ClockOverlay::minimumFontSize);
        state.scale = std::numeric_limits<double>::infinity();
        // An infinite scale must be capped too, here at no more than the picture height.
        QVERIFY(ClockOverlay::placements(state, QSizeF(640, 360), evening)[0].fontSize <= 360);
    }

    void tickerAlignsToSecondBoundaries_data()
    {
        QTest::addColumn<int>("msec");
        QTest::addColumn<int>("expected");
        QTest::newRow("on the boundary") << 0 << 1005;
        QTest::newRow("a quarter in") << 250 << 755;
        QTest::newRow("just before the next") << 999 << 6;
        // The wait is the rest of the second plus 5 ms: 1000 − 3 + 5 = 1002. Waiting only 2 ms,
        // until the 5 ms point, would beat twice within the same second.
        QTest::newRow("within the margin") << 3 << 1002;
    }

    void tickerAlignsToSecondBoundaries()
    {
        QFETCH(int, msec);
        QFETCH(int, expected);
        const QDateTime now(QDate(2026, 12, 13), QTime(19, 5, 9, msec), Qt::LocalTime);
        const int wait = ClockTicker::msecsToNextBeat(now);
        QCOMPARE(wait, expected);
        // The beat lands just after the next second begins: never a second late, never skipping one.
        const QDateTime beat = now.addMSecs(wait);
        QCOMPARE(beat.time().second(), 10);
        QVERIFY(beat.time().msec() <= ClockTicker::boundaryMarginMs);
    }

    void tickerBeatsAfterEachSecond()
    {
        ClockTicker ticker;
        QSignalSpy ticks(&ticker, &ClockTicker::tick);
        ticker.start();
        QVERIFY(ticker.isRunning());
        // Two beats are needed, since one would also pass with a timer that fires once and stops.
        // The macro runs the event loop while it waits, which the timer depends on.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 5000);
        // Each beat re-arms itself for the next boundary.
        QVERIFY(ticker.isRunning());
        ticker.stop();
        QVERIFY(!ticker.isRunning());
    }
};

// Supplies main and the application object that fonts need. The moc include that follows is
// required because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestClockOverlay)
#include "tst_ClockOverlay.moc"
