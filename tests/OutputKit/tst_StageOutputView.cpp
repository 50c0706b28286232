// The stage monitor view: what each preset draws at 1920 × 1080, the video and
// the captured window in the first current-lyric cell, the fitted-text cache,
// what a lyric of megabytes costs,
// the countdown's colours, redraws and the stop button.
#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Stage/StageOutputView.h>
#include <OutputKit/Capture/WindowCaptureFeed.h>
#include <Support/LongLyric.h>
#include <Support/OffscreenScreens.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>
#include <QVideoSink>

using namespace vesperon;
using namespace vesperon::test;
using Kind = StageLayout::Kind;

namespace {

// Checks the stage view by its pixels, its rectangles and its own counters of redraws, text
// measurements and laid-out characters. Some tests paint the view straight into an image, which
// needs no window; others show it in a window and grab that, where capture, video and mouse clicks
// also play a part. The helpers sample every other pixel, so their counts are about a quarter of
// the real area. This one time is shared by the full feed and the expected colours, so a
// countdown's target and its expected ink are worked out from the same moment.
const QDateTime kNow = QDateTime::currentDateTime();

// Pixels in a region close to a colour (each channel within 60), every other pixel.
int pixelsLike(const QImage& image, const QRectF& region, const QColor& colour)
{
    int count = 0;
    // Rounds the region outward to whole pixels, then clips it to the image so that pixel() is
    // never asked for a point outside. A region that misses the image gives zero.
    const QRect r = region.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - colour.red()) < 60 && std::abs(qGreen(p) - colour.green()) < 60 &&
                std::abs(qBlue(p) - colour.blue()) < 60)
                ++count;
        }
    }
    return count;
}

// Ink is whatever is not near black, so a sampled pixel counts once one of its channels reaches
// 60, whatever its colour.
int inkIn(const QImage& image, const QRectF& region)
{
    // Must match the sampling in pixelsLike, which takes every second pixel: a width of 5 is read
    // at columns 0, 2 and 4, and (5 + 1) / 2 is 3. If one step changes without the other, black
    // areas stop giving zero.
    const int all = ((region.toAlignedRect().intersected(image.rect()).width() + 1) / 2) *
                    ((region.toAlignedRect().intersected(image.rect()).height() + 1) / 2);
    return all - pixelsLike(image, region, Qt::black);
}

// Everything a stage can show, with a countdown 45 seconds from kNow (orange).
StageFeed fullFeed(const StageLayout& layout)
{
    StageFeed feed;
    feed.layout = layout;
    feed.current = StagePanel::makeText(QStringLiteral("내 영혼아 찬양하라\n주님을 찬양하라"));
    feed.next = StagePanel::makeText(QStringLiteral("다음 가사 한 줄"));
    feed.notes = QStringLiteral("2절 다음 간주 8마디, 인도자 기도");
    feed.message = QStringLiteral("주차 안내");
    feed.clock.showsCountdown = true;
    feed.clock.countdownTarget = kNow.addSecs(45);
    return feed;
}

// The colour a kind's ink should have in the fullFeed.
QColor inkColour(Kind kind)
{
    switch (kind) {
    case Kind::countdown:
        // An empty layout will do, because only the feed's clock is read here.
        return StageOutputView::countdownColour(fullFeed({}).clock, kNow);
    case Kind::notes:
        return QColor(220, 220, 220);
    default:
        return StageLayoutKinds::textColour(kind);
    }
}

// Calls paint() directly, without a window or scene graph. The image starts magenta, which counts
// as ink, so an area the view fails to cover shows up in checks that expect black.
QImage painted(StageOutputView& view, const QSize& size)
{
    view.setSize(size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.paint(&painter);
    return image;
}

// Stands in for a window capture by delivering its frame at once, inside subscribe, so frame has
// to be set before the view turns capture on. It remembers a single owner, which is enough to see
// whether the view is subscribed.
class FakeCapture final : public WindowCaptureFeed {
public:
    QImage latestFrame() const override { return frame; }
    void subscribe(QObject* owner, Delivery delivery) override
    {
        subscribers = owner;
        delivery(frame);
    }
    void unsubscribe(QObject*) override { subscribers = nullptr; }
    QImage frame;
    // A QPointer, so it also turns null if the subscribed object is destroyed without
    // unsubscribing.
    QPointer<QObject> subscribers;
};

// A view filling a real window, for tests that grab or click. The view is created under the
// window's content item and the capture stays the caller's: the test that passes one declares it
// before the stage, so it outlives both window and view.
struct ShownStage {
    QQuickWindow window;
    StageOutputView* view = nullptr;

    explicit ShownStage(const QSize& size, WindowCaptureFeed* capture = nullptr)
    {
        window.resize(size);
        view = new StageOutputView(capture, window.contentItem());
        view->setSize(size);
        window.show();
    }
};

// Widget frames are column, row, width and height on a grid of 12 by 8. The list starts with a
// next-lyric widget, so code that took the first widget instead of the first current-lyric one
// would pick the wrong cell.
StageLayout twoCurrentCells()
{
    StageLayout layout = StageLayout::simple();
    layout.widgets = {StageLayout::Widget(QUuid::createUuid(), Kind::nextLyric, {0, 0, 4, 4}),
                      StageLayout::Widget(QUuid::createUuid(), Kind::currentLyric, {4, 0, 8, 4}),
                      StageLayout::Widget(QUuid::createUuid(), Kind::currentLyric, {0, 4, 12, 4})};
    return layout;
}

} // namespace

class tst_StageOutputView : public QObject {
    Q_OBJECT

private slots:
    // Steps are "name:value" pairs parted by spaces, applied in order to one feed that keeps its
    // earlier changes. The count expected is the number of steps that alter what is drawn.
    void redrawsOnlyOnChange_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("redraws");
        QTest::newRow("new content") << "content:a" << 1;
        QTest::newRow("same content twice") << "content:a content:a" << 1;
        QTest::newRow("other content") << "content:a content:b" << 2;
        QTest::newRow("capture on, on, off") << "capture:1 capture:1 capture:0" << 2;
        QTest::newRow("clock changed, then the same") << "clock:24 clock:24" << 1;
        QTest::newRow("another layout, then the same") << "layout:deck layout:deck" << 1;
        // The cue of the video on air is part of the feed but not of what the view paints, so
        // changing it alone must not cause a redraw.
        QTest::newRow("only the video on air changed") << "video:1" << 0;
    }
    void redrawsOnlyOnChange()
    {
        QFETCH(QString, steps);
        QFETCH(int, redraws);
        StageOutputView view;
        // Starting from the view's own feed means a step differs from what is shown just in the
        // field it sets, and nothing else can cause a redraw.
        StageFeed feed = view.feed();
        // Made once, so that repeating the layout step passes an equal layout.
        const StageLayout deck = StageLayout::deck();
        for (const QString& step : steps.split(u' ')) {
            const QString arg = step.section(u':', 1);
            if (step.startsWith(u"content"))
                feed.current = StagePanel::makeText(arg);
            else if (step.startsWith(u"capture"))
                feed.showsCapture = arg == u"1";
            else if (step.startsWith(u"layout"))
                feed.layout = deck;
            else if (step.startsWith(u"video"))
                feed.videoOnAir = MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/clip.mp4")));
            else
                feed.clock.uses24Hour = arg == u"24";
            view.show(feed);
        }
        QCOMPARE(view.redrawCount(), redraws);
    }

    // Every preset grabbed at 1920 × 1080: ink of its kind's colour in each
    // widget's cell, and nothing in the 20-point gutters between cells.
    void presetsAt1080p_data()
    {
        QTest::addColumn<int>("preset");
        const QList<StageLayout> presets = StageLayout::presets();
        // The row holds an index and the test asks for the presets again, so the list must come in
        // the same order on both calls.
        for (int i = 0; i < presets.size(); ++i)
            QTest::newRow(qPrintable(presets[i].name)) << i;
    }
    void presetsAt1080p()
    {
        QFETCH(int, preset);
        const StageLayout layout = StageLayout::presets().at(preset);
        ShownStage stage(QSize(1920, 1080));
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.view->show(fullFeed(layout));
        QImage grab;
        // The first widget's cell without its 10-point margin, used to tell when the stage has
        // been drawn.
        const QRectF first = layout.widgets[0].frame.rect(QRectF(0, 0, 1920, 1080)).adjusted(10, 10, -10, -10);
        // The comma expression grabs the window anew at each poll, so grab ends up holding the
        // picture that passed, and the checks below all read that one.
        QTRY_VERIFY_WITH_TIMEOUT((grab = stage.window.grabWindow(), inkIn(grab, first) > 50), 20000);
        QCOMPARE(grab.size(), QSize(1920, 1080));
        for (const StageLayout::Widget& widget : layout.widgets) {
            const QRectF cell = widget.frame.rect(QRectF(0, 0, 1920, 1080));
            const QRectF inner = cell.adjusted(10, 10, -10, -10);
            // Looks for the kind's own colour, not just for ink, so a widget drawn in another
            // kind's colour fails.
            QVERIFY2(pixelsLike(grab, inner, inkColour(widget.kind())) > 20,
                     qPrintable(StageLayoutKinds::toString(widget.kind())));
            // The ten points inside each cell's edge stay black.
            QCOMPARE(inkIn(grab, QRectF(cell.left(), cell.top(), cell.width(), 8)), 0);
        }
    }

    // The captured window, or else the relayed video, takes the inset cell of
    // the first current-lyric widget only, and only while nothing is current.
    void videoAndCaptureOnlyInTheFirstCurrentCell()
    {
        FakeCapture capture;
        capture.frame = QImage(64, 36, QImage::Format_RGB32);
        capture.frame.fill(Qt::blue);
        ShownStage stage(QSize(1200, 800), &capture);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // The player is given a sink but no media; attaching it is enough for the relay to have a
        // source and for the view to show its preview.
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        const auto relay = std::make_shared<FrameRelay>();
        stage.view->setFrameRelay(relay);

        StageFeed feed;
        feed.layout = twoCurrentCells();
        stage.view->show(feed);
        // Nothing is current, but the relay has no source yet, so there is no preview.
        QCOMPARE(stage.view->previewRect(), std::nullopt);
        // A source appears: the preview goes to the first current-lyric cell (inset 10, its frame 4).
        relay->attach(&player);
        // The widget at column 4, 8 wide and 4 high, covers 400, 0, 800 × 400 in a 1200 × 800
        // window. Taking 14 from each side leaves 414, 14, 772 × 372.
        const QRectF firstCell = QRectF(400, 0, 800, 400).adjusted(14, 14, -14, -14);
        QCOMPARE(stage.view->previewRect(), std::optional<QRectF>(firstCell));
        QCOMPARE(relay->subscriberCount(), 1);

        // Text current: hidden, and the relay no longer hands it frames.
        feed.current = StagePanel::makeText(QStringLiteral("가사"));
        stage.view->show(feed);
        QCOMPARE(stage.view->previewRect(), std::nullopt);
        QCOMPARE(relay->subscriberCount(), 0);

        // The captured window wins over the video, in the same cell.
        feed.current = {};
        // The current panel is empty again, so the video could come back; capture must take the
        // cell instead.
        feed.showsCapture = true;
        stage.view->show(feed);
        QCOMPARE(stage.view->captureRect(), std::optional<QRectF>(firstCell));
        QCOMPARE(stage.view->previewRect(), std::nullopt);
        // Showing the capture is what subscribes the view. The fake delivers its blue frame during
        // that call, and the grab below looks for it.
        QVERIFY(capture.subscribers);
        QImage grab;
        QTRY_VERIFY_WITH_TIMEOUT((grab = stage.window.grabWindow(), pixelsLike(grab, firstCell, Qt::blue) > 1000),
                                 20000);
        // The lower half of the window is the second current-lyric widget, which must stay free of
        // the captured picture.
        QCOMPARE(pixelsLike(grab, QRectF(0, 400, 1200, 400), Qt::blue), 0);

        feed.showsCapture = false;
        stage.view->show(feed);
        // Turning capture off must also end the subscription, not merely hide the picture.
        QVERIFY(!capture.subscribers);
        QCOMPARE(stage.view->captureRect(), std::nullopt);
    }

    void fittedSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Noto's lines are about 1.45 of its size: one line fills the cell's height at about 0.69 of it.
        QTest::newRow("short: as large as its line fits") << "주"
                                                          << "large";
        QTest::newRow("long: between") << QString(QStringLiteral("주 하나님 지으신 모든 세계 ")).repeated(3)
                                       << "between";
        // So much text cannot fit even at the smallest size, so the search must stop there rather
        // than go lower.
        QTest::newRow("far too long: the smallest size")
            << QString(QStringLiteral("은혜 ")).repeated(400) << "smallest";
    }
    void fittedSizes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        StageOutputView view;
        // The 24 is the smallest size allowed, the value the "smallest" row expects back exactly.
        const StageOutputView::TextStyle style{QFont::Bold, 24, true, false, false};
        const QSizeF cell(880, 380);
        const double size = view.fittedSize(text, cell, style);
        // With a cell 380 high, 0.6 of it is 228, and a single line should reach about 0.69, or
        // 262. "Large" therefore means above 228 and "between" means from above 24 to below 228.
        if (expected == u"large")
            QVERIFY2(size > 0.6 * 380 && size <= 380, qPrintable(QString::number(size)));
        else if (expected == u"smallest")
            QCOMPARE(size, 24.0);
        else
            QVERIFY2(size > 24 && size < 0.6 * 380, qPrintable(QString::number(size)));
        // A search costs at most 13 measurements; the same text again costs none.
        QVERIFY(view.measurements() <= 13);
        const quint64 measured = view.measurements();
        QCOMPARE(view.fittedSize(text, cell, style), size);
        // An unchanged counter shows that the second answer came from the cache and not from a new
        // search that reached the same size.
        QCOMPARE(view.measurements(), measured);
    }

    // The same feed is painted twice, and the second paint must find all its sizes already known.
    void aRepeatedTextIsSearchedOnceAcrossPaints()
    {
        StageOutputView view;
        // A fixed time: a clock that turned a second between the paints would be new text.
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 30, 0));
        view.setTimeSource([now] { return now; });
        view.show(fullFeed(StageLayout::deck()));
        painted(view, QSize(1920, 1080));
        // Without this check the test would also pass if nothing had been measured at all.
        const quint64 measured = view.measurements();
        QVERIFY(measured > 0);
        painted(view, QSize(1920, 1080));
        QCOMPARE(view.measurements(), measured);
    }

    void theCacheIsEmptiedAt257()
    {
        StageOutputView view;
        const StageOutputView::TextStyle style;
        // Texts "0" to "256" are all different, which makes 257 entries, the most the cache holds.
        for (int i = 0; i < 257; ++i)
            view.fittedSize(QString::number(i), QSizeF(100, 40), style);
        QCOMPARE(view.fittedSizeCount(), 257);
        // A text already in the cache is only looked up, so a full cache is not emptied by it.
        view.fittedSize(QStringLiteral("0"), QSizeF(100, 40), style);
        QCOMPARE(view.fittedSizeCount(), 257);
        // The 258th distinct text finds the cache full: the old entries go and the new one is
        // stored, which leaves 1.
        view.fittedSize(QStringLiteral("new"), QSizeF(100, 40), style);
        QCOMPARE(view.fittedSizeCount(), 1);
    }

    // The kind travels as an int and is cast back in the test. Zero words per line stands for a
    // single paragraph without breaks.
    void aVeryLongLyricCostsWhatItsCellShows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("wordsPerLine");
        QTest::newRow("current, one paragraph") << int(Kind::currentLyric) << 0;
        QTest::newRow("current, short lines") << int(Kind::currentLyric) << 8;
        QTest::newRow("next, one paragraph") << int(Kind::nextLyric) << 0;
        QTest::newRow("next, short lines") << int(Kind::nextLyric) << 8;
    }
    // A whole book pasted into one slide: the stage searches its size, lays
    // it out and draws it for what its cell can show, current and next alike,
    // and shows its beginning, as the slides do.
    void aVeryLongLyricCostsWhatItsCellShows()
    {
        QFETCH(int, kind);
        QFETCH(int, wordsPerLine);
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 30, 0));
        // The conditional picks the panel itself, not a copy, so the long lyric replaces either
        // current or next while the other keeps its short text.
        const auto feedWith = [&](const QString& lyric) {
            StageFeed feed = fullFeed(StageLayout::leader());
            (Kind(kind) == Kind::currentLyric ? feed.current : feed.next) = StagePanel::makeText(lyric);
            return feed;
        };
        // Each call uses a new view, so no cached size or earlier count can make a later lyric
        // look cheaper. The caller passes null when it wants just the picture.
        const auto paint = [&](const QString& lyric, quint64* work) {
            StageOutputView view;
            view.setTimeSource([now] { return now; });
            view.show(feedWith(lyric));
            const QImage image = painted(view, QSize(1920, 1080));
            if (work)
                *work = view.laidOutCharacters();
            return image;
        };
        const auto workFor = [&](qsizetype characters) {
            quint64 work = 0;
            paint(longLyric(characters, wordsPerLine), &work);
            return work;
        };
        // Past what the cell can show, more text costs nothing more: a
        // quarter of a book costs what three megabytes of UTF-8 Korean do,
        // a bounded number of characters.
        const quint64 quarter = workFor(256 * 1024);
        const quint64 book = workFor(1024 * 1024);
        // Exact equality, not a tolerance: the text is four times as long and may not add one
        // character of layout work.
        QCOMPARE(book, quarter);
        // The limit is well below the 1,048,576 characters of the lyric, so laying out the whole
        // text even once would fail.
        QVERIFY2(book < 400000, qPrintable(QString::number(book)));
        // What it shows is what its first screens show on their own.
        const QString lyric = longLyric(1024 * 1024, wordsPerLine);
        // Compares whole images pixel for pixel. The fixed time keeps the clock and countdown
        // identical in both, so a difference can come just from the lyric.
        QCOMPARE(paint(lyric, nullptr), paint(lyric.left(40000), nullptr));
    }

    void tinyCellsAreSkipped_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("drawn");
        // One grid cell less its margins: 1280 / 12 - 20 is 86.7 and 720 / 8 - 20 is 70.
        QTest::newRow("1280 × 720: a cell of 86.7 × 70") << QSize(1280, 720) << true;
        // Here 240 / 12 - 20 and 160 / 8 - 20 are both 0, so there is no room for text and nothing
        // may be drawn.
        QTest::newRow("240 × 160: no cell left") << QSize(240, 160) << false;
    }
    void tinyCellsAreSkipped()
    {
        QFETCH(QSize, size);
        QFETCH(bool, drawn);
        StageOutputView view;
        StageFeed feed = fullFeed(StageLayout::simple());
        feed.layout.widgets = {StageLayout::Widget(QUuid::createUuid(), Kind::currentLyric, {0, 0, 1, 1})};
        feed.current = StagePanel::makeText(QStringLiteral("주"));
        view.show(feed);
        const QImage image = painted(view, size);
        // Measures the whole grid cell, margins included, so that ink spilling over the edge of a
        // cell without room would be noticed.
        QCOMPARE(inkIn(image, QRectF(0, 0, size.width() / 12.0, size.height() / 8.0)) > 0, drawn);
    }

    void countdownColours_data()
    {
        QTest::addColumn<std::optional<int>>("secondsLeft");
        QTest::addColumn<std::optional<double>>("paused");
        QTest::addColumn<QColor>("colour");
        const QColor orange(255, 149, 0);
        const QColor red(255, 59, 48);
        QTest::newRow("45 s left") << std::optional<int>(45) << std::optional<double>() << orange;
        // Zero seconds left already counts as over, so the change from orange to red happens at
        // the target and not after it.
        QTest::newRow("at zero") << std::optional<int>(0) << std::optional<double>() << red;
        QTest::newRow("past its target") << std::optional<int>(-2) << std::optional<double>() << red;
        QTest::newRow("two minutes left") << std::optional<int>(120) << std::optional<double>() << QColor(Qt::white);
        // A paused countdown has no target here; the remaining time alone decides the colour.
        QTest::newRow("paused at 30 s") << std::optional<int>() << std::optional<double>(30) << orange;
        QTest::newRow("no target") << std::optional<int>() << std::optional<double>() << QColor(Qt::white);
    }
    void countdownColours()
    {
        QFETCH(std::optional<int>, secondsLeft);
        QFETCH(std::optional<double>, paused);
        QFETCH(QColor, colour);
        ClockState clock;
        if (secondsLeft)
            clock.countdownTarget = kNow.addSecs(*secondsLeft);
        clock.pausedRemaining = paused;
        // The time is passed in, so the seconds left are exactly those of the row, however long
        // the test has been running.
        QCOMPARE(StageOutputView::countdownColour(clock, kNow), colour);
    }

    // Works from plain geometry: in a window 960 wide the plate covers x from 810 to 942 and y
    // from 18 to 52, and the first clicks land at its centre, 876, 35.
    void stopButtonRequestsStop()
    {
        ShownStage stage(QSize(960, 540));
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        int requests = 0;
        stage.view->onRequestStop = [&requests] { ++requests; };
        // The plate sits 18 in from the top right, 132 by 34.
        const QPoint plate(960 - 18 - 66, 18 + 17);

        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, plate);
        // Until the button is enabled, a click on its place must do nothing, even though a handler
        // is set.
        QCOMPARE(requests, 0);
        stage.view->setEscapeButtonEnabled(true);
        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, plate);
        QCOMPARE(requests, 1);
        // Ten points left of the plate still counts; twenty do not.
        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, QPoint(960 - 18 - 132 - 10, 35));
        QCOMPARE(requests, 2);
        // This click is at x 790, twenty points outside the plate's left edge at 810, whereas the
        // one before it at 800 still counted.
        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, QPoint(960 - 18 - 132 - 20, 35));
        QCOMPARE(requests, 2);
    }
};

// Written out instead of using QTEST_MAIN because the screens and the rendering backend have to be
// set up before the application object exists.
int main(int argc, char** argv)
{
    // A single screen of 1920 × 1080, the size at which the presets are grabbed.
    useOffscreenScreens({{QStringLiteral("stage"), QRect(0, 0, 1920, 1080)}});
    // Has Qt Quick draw with its software renderer, so grabbing a window needs no GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    tst_StageOutputView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StageOutputView.moc"
