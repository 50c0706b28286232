/*
 * Puts a SlideOutputView into a shown window and checks what reaches the screen, how much work
 * that took and how its media players behave. A typical test hands the view an OutputState through
 * apply(), then reads back pixels from grabWindow(), the view's counters or the player from
 * frameSourcePlayer(). Decoding, fading and much of the drawing finish after apply() returns, so
 * such results are polled with the QTRY macros, while a plain QCOMPARE right after a call demands
 * that the effect is already there. initTestCase() makes the clips once for the whole run, and
 * tests that play them are guarded by VESPERON_REQUIRE_CLIP_TOOL(). The slide render counters and
 * the cursor concealer are shared by the whole process, so tests compare differences or look for
 * an entry of their own.
 */
#include "OutputViewFixtures.h"

#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Media/MediaPlayback.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>

#include <Platform/Processes/ProcessUsage.h>

#include <RenderKit/Slides/SlideRenderer.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Long enough for a decoder to start on a loaded machine.
constexpr int mediaTimeoutMs = 30000;

} // namespace

// Qt Test runs the private slots in the order declared here, with initTestCase() first, and one
// object serves them all. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestSlideOutputView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void slideShowsOverLoopingBackground();
    void slideChangeCrossfadesToNewSlide();
    void layersAppearWhereTheyBelong_data();
    void layersAppearWhereTheyBelong();
    void overlayTakenDownLeavesNothing_data();
    void overlayTakenDownLeavesNothing();
    void unchangedStateDoesNoWork();
    void editedSlideAndThemeRedraw();
    void resizeRendersOnceForNewSize();
    void slideIsDrawnOnceOffTheMainThreadForViewsOfOneSize();
    void nextSlideIsReadyWhenItGoesOnAir();

    void supersededMediaIsRetired();
    void endBehaviourBlackReportsOnce();
    void supersededClipNeverRequestsBlack();
    void sameFileUpdateChangesEndBehaviourAndVolume();
    void leavingBlackKeepsPausedMediaPaused();
    void leavingBlackKeepsFinishedClipOnLastFrame();
    void transportActsOnForeground();
    void transportBeforeTheClipHasLoaded_data();
    void transportBeforeTheClipHasLoaded();
    void onlyAudioOutputIsHeard_data();
    void onlyAudioOutputIsHeard();
    void aPlayerThatComesWithoutAStateIsAnnounced();
    void aNewAudienceWindowShowsItsSlideBeforeItsClip_data();
    void aNewAudienceWindowShowsItsSlideBeforeItsClip();

    void stopButtonClickArea_data();
    void stopButtonClickArea();
    void enablingStopButtonShowsPointer();

private:
    // Removes the clips from disk when the test object is destroyed, so the paths below stay valid
    // for the whole run.
    QTemporaryDir m_dir;
    // The four paths stay empty when there is no clip tool, so a test that uses one must ask for
    // the tool first.
    QString m_blueLoop;
    QString m_redLoop;
    QString m_shortClip;
    QString m_longClip;
};

// Whoever relays the view's frames (the output host's mirror frames) follows
// its player: it is told of one the view makes on its own, as when its media
// are built anew for another source, and not of one it already has.
void TestSlideOutputView::aPlayerThatComesWithoutAStateIsAnnounced()
{
    // Stands before any use of the clip paths, which are empty without the tool.
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    QList<QMediaPlayer*> told;
    // Set before the first apply(), so that the first player is recorded too. It asks the view for
    // its player from inside the callback, so the new player must already be in place when the
    // view tells of it.
    view.onFrameSourceChanged = [&] { told.append(view.frameSourcePlayer()); };

    OutputState state;
    state.backgroundMedia = clipCue(m_longClip, MediaCue::EndBehavior::holdLastFrame);
    view.apply(state, false);
    // Read without waiting: the player must exist when apply() returns, even though its clip has
    // not loaded yet.
    QMediaPlayer* first = view.frameSourcePlayer();
    QVERIFY(first);
    // Exactly one entry: a view that told twice of the same player would fail here.
    QCOMPARE(told, QList<QMediaPlayer*>{first});

    // No state comes; the media are built as a poster, then decoded again.
    view.setMediaSource(SlideOutputView::MediaSource::poster());
    // A poster is shown without a player, so there is nothing to relay frames from until decoding
    // is asked for again.
    QVERIFY(!view.frameSourcePlayer());
    view.setMediaSource(SlideOutputView::MediaSource::decoding());
    QMediaPlayer* second = view.frameSourcePlayer();
    QVERIFY(second);
    // Only the last entry is pinned, not how many there are, because losing the first player may
    // be told as well.
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last(), second);

    // A state that keeps the medium brings no new player, and no word of one.
    const qsizetype tells = told.size();
    // The caption makes this state differ from the last one, so the view has a change to handle
    // and must still see that the medium is the same.
    OutputState same = state;
    same.liveCaption = QStringLiteral("자막");
    view.apply(same, false);
    QCOMPARE(view.frameSourcePlayer(), second);
    QCOMPARE(told.size(), tells);
    // The list is declared after the window and so is destroyed before it; clearing the callback
    // keeps the view from writing to it while it is torn down.
    view.onFrameSourceChanged = nullptr;
}

// Qt Test calls this once before the first test, and a failure here keeps the tests from running
// at all.
void TestSlideOutputView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Leaves without failing, so the tests that need no clip still run on a machine without the
    // tool.
    if (!clipToolAvailable())
        return;
    // The last argument is the clip's length at 30 to the second: 15 gives half a second and 180
    // gives six, so these 60 give two seconds.
    m_blueLoop = makeClip(QDir(m_dir.path()), QStringLiteral("blue.webm"), QStringLiteral("blue"), 60);
    m_redLoop = makeClip(QDir(m_dir.path()), QStringLiteral("red.webm"), QStringLiteral("red"), 60);
    // Half a second.
    m_shortClip = makeClip(QDir(m_dir.path()), QStringLiteral("short.webm"), QStringLiteral("white"), 15);
    // Six seconds, room for a seek.
    m_longClip = makeClip(QDir(m_dir.path()), QStringLiteral("long.webm"), QStringLiteral("ball"), 180);
    // An empty path stands for a clip that could not be made; stopping here is clearer than a
    // timeout in a later test.
    QVERIFY(!m_longClip.isEmpty());
    QVERIFY(!m_blueLoop.isEmpty());
    QVERIFY(!m_redLoop.isEmpty());
    QVERIFY(!m_shortClip.isEmpty());
}

void TestSlideOutputView::slideShowsOverLoopingBackground()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // Settles which video layer the grabs below exercise before any pixel is looked at.
    QCOMPARE(view.videoLayerKind(), VideoLayer::Kind::software);

    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("A"), white);
    state.backgroundMedia = clipCue(m_blueLoop);
    view.apply(state, false);

    // The corner lies outside the slide's rectangle, so it turns blue only when a decoded frame is
    // on screen. This is the slow step, hence the long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(window->grabWindow(), 0.05, 0.05), Qt::blue), mediaTimeoutMs);
    // Both checks read one grab, so slide and video are proven to share a frame.
    const QImage grab = window->grabWindow();
    QVERIFY(isNear(colorAt(grab, 0.5, 0.5), Qt::white));
    QVERIFY(isNear(colorAt(grab, 0.95, 0.9), Qt::blue));

    // The two-second clip loops: its position comes back to the start.
    QMediaPlayer* player = view.frameSourcePlayer();
    QVERIFY(player);
    qint64 furthest = 0;
    bool wrapped = false;
    // A fall of more than 500 ms below the furthest position counts as a loop, so small steps back
    // do not. With the furthest at 1900, a position of 40 gives 540 < 1900 and counts; 1850 gives
    // 2350 and does not.
    connect(player, &QMediaPlayer::positionChanged, this, [&](qint64 position) {
        if (position + 500 < furthest)
            wrapped = true;
        furthest = std::max(furthest, position);
    });
    QTRY_VERIFY_WITH_TIMEOUT(wrapped, mediaTimeoutMs);
    // After the wrap the clip must still play and still cover the corner, so a loop that stops or
    // leaves the screen black is caught.
    QVERIFY(view.isMediaPlaying());
    QVERIFY(isNear(colorAt(window->grabWindow(), 0.05, 0.05), Qt::blue));
}

void TestSlideOutputView::slideChangeCrossfadesToNewSlide()
{
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // A long fade gives the polling below time to grab a frame from the middle of it.
    view.setCrossfadeDuration(4);

    OutputState first;
    first.slide = rectangleSlide(QStringLiteral("A"), red);
    view.apply(first, false);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::red));

    // Taken after the first slide is on screen, so the difference below belongs to the change
    // alone.
    const quint64 renders = view.contentRenderCount();
    OutputState second = first;
    second.slide = rectangleSlide(QStringLiteral("B"), green);
    view.apply(second, true);
    // The view counts the render during apply(), so this needs no wait. One render is allowed: the
    // old slide's picture must be reused for the fade, not drawn again.
    QCOMPARE(view.contentRenderCount(), renders + 1);
    // Some frame during the fade mixes both slides.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Red alone has almost no green and green alone almost no red, so both can pass 50
            // only while the two are blended; an even mix would have about 128 of each.
            const QColor mixed = colorAt(window->grabWindow(), 0.5, 0.5);
            return mixed.red() > 50 && mixed.green() > 50;
        }(),
        20000);
    // The fade must also finish: red has to be gone to within the tolerance of 16, not just be
    // outweighed.
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::green, 16), 20000);
}

// Picks the case in the two table-driven layer tests below. The first two values are states that
// hide things; the other four are overlays that draw something.
enum class Layer { black, cleared, overlayNotice, lowerThirdNotice, caption, clock };

// The rectangles are fractions of the window, the same measure inkFractions() returns, so the rows
// do not depend on the window's size.
void TestSlideOutputView::layersAppearWhereTheyBelong_data()
{
    QTest::addColumn<Layer>("layer");
    // Where something other than black must be, and the area everything drawn stays in.
    QTest::addColumn<QRectF>("mustCover");
    QTest::addColumn<QRectF>("staysWithin");

    // A null mustCover sends the row down the short branch of the test, where black and cleared
    // must leave no ink at all.
    QTest::newRow("black hides everything") << Layer::black << QRectF() << QRectF();
    QTest::newRow("cleared hides the slide") << Layer::cleared << QRectF() << QRectF();
    // The ink must cover at least 0.3 to 0.7 across and 0.45 to 0.55 down, and must not pass 0.05
    // to 0.95 across or 0.1 to 0.9 down.
    QTest::newRow("overlay notice in the middle")
        << Layer::overlayNotice << QRectF(0.3, 0.45, 0.4, 0.1) << QRectF(0.05, 0.1, 0.9, 0.8);
    QTest::newRow("lower-third notice at the bottom")
        << Layer::lowerThirdNotice << QRectF(0.1, 0.84, 0.1, 0.03) << QRectF(0, 0.6, 1, 0.4);
    QTest::newRow("caption near the bottom")
        << Layer::caption << QRectF(0.45, 0.86, 0.1, 0.03) << QRectF(0, 0.6, 1, 0.4);
    // The clock's exact place is left open; it has only to draw something and keep it inside the
    // corner area.
    QTest::newRow("clock in the top-left corner") << Layer::clock << QRectF() << QRectF(0, 0, 0.5, 0.3);
}

void TestSlideOutputView::layersAppearWhereTheyBelong()
{
    QFETCH(Layer, layer);
    QFETCH(QRectF, mustCover);
    QFETCH(QRectF, staysWithin);

    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();

    // Every layer starts from a state with a slide in the middle; the notice
    // and caption tests take the slide away so only their own picture shows.
    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("A"), red, RVRect3D{800, 450, 0, 320, 180});
    switch (layer) {
    case Layer::black:
        // The clock and the caption are switched on as well, so this row proves that black wins
        // over the overlays and not only over the slide.
        state.isBlack = true;
        state.clock.showsClock = true;
        state.liveCaption = QStringLiteral("은혜로운 말씀");
        state.captionsOnAudience = true;
        break;
    case Layer::cleared:
        // No overlay is set here, so the slide is the only thing that could leave ink.
        state.isCleared = true;
        break;
    case Layer::overlayNotice:
    case Layer::lowerThirdNotice:
        state.slide = nullptr;
        state.message =
            MessageState{QStringLiteral("주차장 안내"),
                         layer == Layer::overlayNotice ? MessageState::Style::overlay : MessageState::Style::lowerThird,
                         true, MessageState::Destination::audience};
        break;
    case Layer::caption:
        state.slide = nullptr;
        state.liveCaption = QStringLiteral("은혜로운 말씀");
        state.captionsOnAudience = true;
        break;
    case Layer::clock:
        state.slide = nullptr;
        // The corner is named outright, so the row does not lean on the default one.
        state.clock.showsClock = true;
        state.clock.clockCorner = ClockState::Corner::topLeft;
        break;
    }
    view.apply(state, false);

    if (mustCover.isNull()) {
        // Black and cleared draw nothing; the clock draws somewhere in its corner.
        if (layer == Layer::clock) {
            QTRY_VERIFY(!inkFractions(window->grabWindow()).isEmpty());
            QVERIFY(staysWithin.contains(inkFractions(window->grabWindow())));
        } else {
            QTRY_VERIFY(inkFractions(window->grabWindow()).isEmpty());
        }
        return;
    }
    // Waits for the first ink before measuring, since the overlay may reach the screen some frames
    // after apply().
    QTRY_VERIFY(!inkFractions(window->grabWindow()).isEmpty());
    const QRectF ink = inkFractions(window->grabWindow());
    // The two checks bound the ink from both sides: covering mustCover shows that the layer is
    // there and large enough, and staying inside staysWithin shows that it does not spill into the
    // rest of the picture.
    QVERIFY2(
        ink.contains(mustCover),
        qPrintable(QStringLiteral("ink %1,%2 %3×%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    QVERIFY(staysWithin.contains(ink));
}

void TestSlideOutputView::overlayTakenDownLeavesNothing_data()
{
    QTest::addColumn<Layer>("layer");
    QTest::newRow("notice") << Layer::overlayNotice;
    QTest::newRow("caption") << Layer::caption;
    QTest::newRow("clock") << Layer::clock;
}

// An overlay that shows nothing holds no picture: the one it showed must not stay behind.
void TestSlideOutputView::overlayTakenDownLeavesNothing()
{
    // The rows use only the three layers handled below; a caption is what the last branch builds.
    QFETCH(Layer, layer);
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // There is no slide, so whatever ink appears comes from the overlay alone.
    OutputState shown;
    if (layer == Layer::overlayNotice)
        shown.message = MessageState{QStringLiteral("주차장 안내"), MessageState::Style::overlay, true,
                                     MessageState::Destination::audience};
    else if (layer == Layer::clock)
        shown.clock.showsClock = true;
    else {
        shown.liveCaption = QStringLiteral("은혜로운 말씀");
        shown.captionsOnAudience = true;
    }
    view.apply(shown, false);
    // The overlay must have been on screen first, or the empty picture at the end would prove
    // nothing.
    QTRY_VERIFY(!inkFractions(window->grabWindow()).isEmpty());

    // A default state carries no slide, notice, caption or clock, so the view has to drop what it
    // drew before.
    view.apply(OutputState(), false);
    QTRY_VERIFY(inkFractions(window->grabWindow()).isEmpty());
}

void TestSlideOutputView::unchangedStateDoesNoWork()
{
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("A"), red);
    state.clock.showsClock = true;
    state.message =
        MessageState{QStringLiteral("안내"), MessageState::Style::overlay, true, MessageState::Destination::audience};
    view.setLogoImage(QImage(64, 64, QImage::Format_ARGB32_Premultiplied));
    view.apply(state, false);
    // The three counters are read after the first apply(), which is allowed to do work; from here
    // on they should stand still.
    const quint64 renders = view.contentRenderCount();
    const quint64 overlays = view.overlayDrawCount();
    const quint64 media = view.mediaGeneration();

    // A copy must count as unchanged, so the view has to compare what states hold and not which
    // object it is given. It is applied both with and without the fade, as asking for a fade is no
    // reason to redraw either.
    const OutputState again = state;
    view.apply(again, true);
    view.apply(again, false);
    QCOMPARE(view.contentRenderCount(), renders);
    QCOMPARE(view.mediaGeneration(), media);
    // The clock may tick over a second meanwhile; the notice and caption never redraw.
    QVERIFY(view.overlayDrawCount() <= overlays + 1);
}

void TestSlideOutputView::editedSlideAndThemeRedraw()
{
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("A"), red);
    view.apply(state, false);
    // The first slide's render is already counted when apply() returns, so both edits below are
    // measured from here.
    const quint64 renders = view.contentRenderCount();

    // Same uuid, new content: the edit shows.
    OutputState edited = state;
    edited.slide = rectangleSlide(QStringLiteral("A"), green);
    view.apply(edited, false);
    // A view that compared slides by uuid alone would still be at the old count and show red.
    QCOMPARE(view.contentRenderCount(), renders + 1);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::green));

    // Setting a theme equal to the current one must cost nothing. The changed inset further down
    // moves the slide's contents, so it adds exactly one render, two in all since the baseline.
    view.setTheme(view.theme());
    QCOMPARE(view.contentRenderCount(), renders + 1);
    SlideTheme inset = view.theme();
    inset.safeAreaInset = 0.1;
    view.setTheme(inset);
    QCOMPARE(view.contentRenderCount(), renders + 2);
}

void TestSlideOutputView::resizeRendersOnceForNewSize()
{
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("A"), red);
    view.apply(state, false);
    const quint64 renders = view.contentRenderCount();
    // The new size reaches the view through window events, so the test waits for renderedSize()
    // before it reads the counter.
    window->resize(800, 450);
    QTRY_COMPARE(view.renderedSize(), QSizeF(800, 450));
    // A resize that drew the slide for a passing size as well, or twice for the final one, would
    // show as more than one.
    QCOMPARE(view.contentRenderCount(), renders + 1);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::red));
}

// Two outputs of one size and a smaller monitor: each slide change draws one
// picture for the two outputs and one for the monitor, none on the main thread,
// and every view shows its slide.
void TestSlideOutputView::slideIsDrawnOnceOffTheMainThreadForViewsOfOneSize()
{
    std::vector<std::unique_ptr<OutputQuickWindow>> windows;
    // The first two sizes are equal and may share a picture. The third needs its own, which is why
    // three windows should cost two drawings.
    for (const QSize size : {QSize(640, 360), QSize(640, 360), QSize(320, 180)}) {
        windows.push_back(shownWindow(size));
        QVERIFY(windows.back());
    }
    // Slides no earlier test showed: their pictures are not held yet.
    const QList<std::pair<QString, RVColor>> slides{
        {QStringLiteral("shared-A"), red}, {QStringLiteral("shared-B"), green}, {QStringLiteral("shared-C"), red}};
    for (const auto& [uuid, color] : slides) {
        // The counts cover the whole process, so only the difference over this slide change means
        // anything.
        const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
        OutputState state;
        // Each output's state holds a slide object of its own, as after a state is copied and decoded again.
        for (const auto& window : windows) {
            // The picture has to be shared by what the slide holds, since no two windows are given
            // the same object.
            state.slide = rectangleSlide(uuid, color);
            window->view().apply(state, true);
        }
        const QColor expected = color == red ? QColor(Qt::red) : QColor(Qt::green);
        // The pictures are drawn on other threads, so the counts are read only after the new
        // colour is seen in all three windows.
        for (const auto& window : windows)
            QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), expected));
        const SlideRenderer::RenderCounts after = SlideRenderer::renderCounts();
        // Two is one drawing at 640×360 plus one at 320×180. Three would mean that the equal
        // outputs did not share. No state names a next slide, so nothing drawn ahead is counted
        // in.
        QCOMPARE(after.total - before.total, quint64(2));
        QCOMPARE(after.onMainThread - before.onMainThread, quint64(0));
    }
}

// The next slide's picture is drawn while the current one shows: its change
// hands the picture over within apply(), drawing nothing then. After a theme
// change the picture drawn ahead under the old theme is not used.
void TestSlideOutputView::nextSlideIsReadyWhenItGoesOnAir()
{
    auto window = shownWindow(QSize(480, 270));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // Counts the pictures that reach the view: one for each slide change and one for the theme
    // change, four by the end.
    QSignalSpy arrived(&view, &SlideOutputView::contentRendered);
    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("ahead-A"), red);
    state.nextSlide = rectangleSlide(QStringLiteral("ahead-B"), green);
    const RVColor blue{0, 0, 1, 1};
    view.apply(state, false);
    QTRY_COMPARE(arrived.count(), 1);
    // The second slide must be fully drawn ahead before it goes on air; without this wait the
    // change could find the picture missing or half done.
    QTRY_VERIFY(!ProgramRenderer::shared().isBusy());

    OutputState next;
    // Built anew with the same uuid and colour, so the picture drawn ahead has to be found by
    // content and not by object.
    next.slide = rectangleSlide(QStringLiteral("ahead-B"), green);
    next.nextSlide = rectangleSlide(QStringLiteral("ahead-C"), blue);
    const quint64 before = SlideRenderer::renderCounts().total;
    view.apply(next, false);
    // Not polled on purpose: the signal must have come before apply() returned. A picture fetched
    // later would arrive too late for this line.
    QCOMPARE(arrived.count(), 2);
    QCOMPARE(SlideRenderer::renderCounts().total, before);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::green));
    // Lets the third slide be drawn ahead under the old theme, so that there is an outdated
    // picture to reject when the theme changes.
    QTRY_VERIFY(!ProgramRenderer::shared().isBusy());

    // The picture drawn ahead without an inset would fill x = 0.35; drawn
    // again with the new theme's inset, the slide's rectangle starts further in.
    SlideTheme inset = view.theme();
    inset.safeAreaInset = 0.1;
    // Redraws the slide on air, which is the third arrival, and makes the one waiting behind it
    // due again under the new theme.
    view.setTheme(inset);
    QTRY_VERIFY(!ProgramRenderer::shared().isBusy());
    OutputState third;
    third.slide = rectangleSlide(QStringLiteral("ahead-C"), blue);
    const quint64 themed = SlideRenderer::renderCounts().total;
    view.apply(third, false);
    // The four are the first slide, the second, the second again under the new theme, and now the
    // third, once more within apply().
    QCOMPARE(arrived.count(), 4);
    // An unchanged total shows that the third slide was already redrawn with the inset while it
    // waited, so going on air cost no drawing.
    QCOMPARE(SlideRenderer::renderCounts().total, themed);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::blue));
    QVERIFY(!isNear(colorAt(window->grabWindow(), 0.35, 0.5), Qt::blue));
}

void TestSlideOutputView::supersededMediaIsRetired()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // A short fade lets the old players go soon, so the count can settle quickly once the changes
    // stop.
    view.setCrossfadeDuration(0.05);

    const QList<MediaCue> backgrounds{clipCue(m_blueLoop), clipCue(m_redLoop)};
    const QList<MediaCue> foregrounds{clipCue(m_shortClip, MediaCue::EndBehavior::holdLastFrame), clipCue(m_redLoop)};
    OutputState state;
    std::optional<std::uint64_t> residentAfterWarmUp;
    // Even changes swap the background, odd ones the foreground. The background goes blue, red,
    // blue. With (change / 2) running 0, 1, 2, 3, 4, 5 the foreground goes short clip, red, none,
    // red, short clip, none, so replacing, adding and removing a foreground all occur.
    for (int change = 0; change < 200; ++change) {
        if (change % 2 == 0)
            state.backgroundMedia = backgrounds[(change / 2) % 2];
        else
            state.foregroundMedia =
                (change / 2) % 3 == 2 ? std::nullopt : std::optional<MediaCue>(foregrounds[(change / 2) % 2]);
        view.apply(state, true);
        // Never more than the live player and the one fading out, per pair.
        QVERIFY(view.playerCount() <= 4);
        // Gives queued events a turn between changes, so loading, fading and clean-up overlap with
        // the next change as they would in use.
        QCoreApplication::processEvents();
        // Index 49 is the fiftieth change. By then first-time costs have been paid, and memory is
        // compared from here.
        if (change == 49) {
            QCoreApplication::processEvents();
            if (std::optional<ProcessUsage::Reading> reading = ProcessUsage::read())
                residentAfterWarmUp = reading->residentBytes;
        }
    }
    // One player for the background, which is never taken away, and one for a foreground if the
    // last state has it. The loop ends on change 199, where 99 % 3 is 0, so a foreground is set
    // and two are expected.
    const int expected = 1 + (state.foregroundMedia ? 1 : 0);
    QTRY_COMPARE(view.playerCount(), expected);
    QVERIFY(residentAfterWarmUp);
    const std::optional<ProcessUsage::Reading> end = ProcessUsage::read();
    QVERIFY(end);
    // Flat: 150 more changes may not hold on to what they built.
    const double growthMB = (double(end->residentBytes) - double(*residentAfterWarmUp)) / (1024 * 1024);
    QVERIFY2(growthMB < 64, qPrintable(QStringLiteral("grew %1 MB").arg(growthMB)));
}

void TestSlideOutputView::endBehaviourBlackReportsOnce()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    int requests = 0;
    // Counts the reports instead of setting a flag, so that a second one would be noticed.
    view.onMediaEndedRequestingBlack = [&] { ++requests; };
    OutputState state;
    state.foregroundMedia = clipCue(m_shortClip, MediaCue::EndBehavior::black);
    view.apply(state, false);
    QTRY_COMPARE_WITH_TIMEOUT(requests, 1, mediaTimeoutMs);
    QTRY_VERIFY(!view.isMediaPlaying());
    // Checked again once playback has stopped, in case the end of the clip was reported a second
    // time on the way.
    QCOMPARE(requests, 1);
}

void TestSlideOutputView::supersededClipNeverRequestsBlack()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // The fade outlasts the half-second clip, so the old player reaches its end while it is still
    // alive and could still report.
    view.setCrossfadeDuration(2);
    int requests = 0;
    view.onMediaEndedRequestingBlack = [&] { ++requests; };
    OutputState state;
    state.foregroundMedia = clipCue(m_shortClip, MediaCue::EndBehavior::black);
    view.apply(state, false);
    // The clip must really be under way when it is replaced, or it might never reach its end
    // during the fade.
    QTRY_VERIFY_WITH_TIMEOUT(view.isMediaPlaying(), mediaTimeoutMs);
    // Replaced while it plays; the old clip ends during the fade, unheard and unreported.
    state.foregroundMedia = clipCue(m_blueLoop);
    view.apply(state, true);
    // The new player and the one fading out are both alive right after the change.
    QCOMPARE(view.playerCount(), 2);
    // Back to one player means that the fade is over and the old one is gone, so
    // frameSourcePlayer() below is the new clip's.
    QTRY_COMPARE_WITH_TIMEOUT(view.playerCount(), 1, mediaTimeoutMs);
    QMediaPlayer* live = view.frameSourcePlayer();
    QVERIFY(live);
    // Well past the end of the half-second clip.
    QTRY_VERIFY_WITH_TIMEOUT(live->position() > 1000, mediaTimeoutMs);
    QCOMPARE(requests, 0);
}

void TestSlideOutputView::sameFileUpdateChangesEndBehaviourAndVolume()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    OutputState state;
    state.backgroundMedia = clipCue(m_shortClip);
    view.apply(state, false);
    QTRY_VERIFY_WITH_TIMEOUT(view.isMediaPlaying(), mediaTimeoutMs);
    // Kept to prove that both edits of the cue act on this player; a replacement would start the
    // clip over.
    QMediaPlayer* player = view.frameSourcePlayer();

    state.backgroundMedia->endBehavior = MediaCue::EndBehavior::holdLastFrame;
    state.backgroundMedia->volume = 0.3;
    view.apply(state, false);
    // The same player, no longer looping: it stops at its end.
    QCOMPARE(view.frameSourcePlayer(), player);
    // The cue holds its volume as a double and the audio state as a float, hence 0.3f.
    QCOMPARE(view.audioState()->volume, 0.3f);
    QTRY_COMPARE_WITH_TIMEOUT(player->mediaStatus(), QMediaPlayer::EndOfMedia, mediaTimeoutMs);
    QVERIFY(!view.isMediaPlaying());

    // The clip has already ended here, so switching to looping must also start it again and not
    // only change what happens at the next end.
    state.backgroundMedia->endBehavior = MediaCue::EndBehavior::loop;
    view.apply(state, false);
    QCOMPARE(view.frameSourcePlayer(), player);
    QTRY_VERIFY_WITH_TIMEOUT(view.isMediaPlaying(), mediaTimeoutMs);
}

void TestSlideOutputView::leavingBlackKeepsPausedMediaPaused()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    OutputState state;
    state.backgroundMedia = clipCue(m_blueLoop);
    view.apply(state, false);
    // Under way, not only asked to play.
    QTRY_VERIFY_WITH_TIMEOUT(view.playbackPosition() && view.playbackPosition()->currentSeconds > 0, mediaTimeoutMs);
    QVERIFY(view.isMediaPlaying());

    view.pauseBackground();
    // From here a pause is in force that black must not forget: entering and leaving it may not
    // turn into a fresh start.
    QTRY_VERIFY(!view.isMediaPlaying());
    state.isBlack = true;
    view.apply(state, false);
    state.isBlack = false;
    view.apply(state, false);
    QVERIFY(!view.isMediaPlaying());
    // Asks the player itself as well, so the view's answer cannot hide a player that runs on.
    QVERIFY(view.frameSourcePlayer()->playbackState() != QMediaPlayer::PlayingState);

    // Playing before black: playing after it.
    view.resumeBackground();
    QTRY_VERIFY(view.isMediaPlaying());
    state.isBlack = true;
    view.apply(state, false);
    QVERIFY(!view.isMediaPlaying());
    // Asking to resume while black is on must not start the clip behind it; the line after next
    // shows that black still holds it.
    view.resumeBackground();
    QVERIFY(!view.isMediaPlaying());
    state.isBlack = false;
    view.apply(state, false);
    // The clip was playing when black came, so leaving black sets it going again, unlike the
    // paused round above.
    QTRY_VERIFY(view.isMediaPlaying());
}

void TestSlideOutputView::leavingBlackKeepsFinishedClipOnLastFrame()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    OutputState state;
    state.foregroundMedia = clipCue(m_shortClip, MediaCue::EndBehavior::holdLastFrame);
    view.apply(state, false);
    // Black is tested only once the clip has truly finished, which is the state it must come back
    // to.
    QTRY_COMPARE_WITH_TIMEOUT(view.frameSourcePlayer()->mediaStatus(), QMediaPlayer::EndOfMedia, mediaTimeoutMs);
    // The last (white) frame stays on screen.
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::white));

    state.isBlack = true;
    view.apply(state, false);
    QTRY_VERIFY(inkFractions(window->grabWindow()).isEmpty());
    state.isBlack = false;
    view.apply(state, false);
    QVERIFY(!view.isMediaPlaying());
    // Playing a finished clip again would begin it from the start and change this status, so it
    // shows that leaving black did not do so.
    QCOMPARE(view.frameSourcePlayer()->mediaStatus(), QMediaPlayer::EndOfMedia);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::white));
}

void TestSlideOutputView::transportActsOnForeground()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    // The view has to be the audio output, or it would be silent whatever the cues say.
    view.setIsAudioOutput(true);
    OutputState state;
    state.backgroundMedia = clipCue(m_blueLoop);
    // Starts unmuted at full volume, so the values set below are visibly the operator's and not
    // the cue's.
    state.foregroundMedia = clipCue(m_redLoop, MediaCue::EndBehavior::loop, MediaCue::Fit::fit, false, 1.0);
    view.apply(state, false);

    view.setVolume(0.25);
    view.setMuted(true);
    QCOMPARE(view.foregroundCue()->volume, 0.25);
    QCOMPARE(view.foregroundCue()->isMuted, true);
    // The background cue keeps its volume, which proves that the change went to the foreground
    // alone.
    QCOMPARE(view.currentCue()->volume, 1.0);
    QCOMPARE(view.audioState(), (SlideOutputView::AudioState{true, 0.25f, true}));
    QCOMPARE(view.currentMediaCue(), view.foregroundCue());
    QVERIFY(view.hasPlayableMedia());

    // A later state with the same cues keeps what the operator set.
    view.apply(state, false);
    // The state applied again still says 1.0 for this cue. The view must see that the cue itself
    // has not changed and leave 0.25 in place.
    QCOMPARE(view.foregroundCue()->volume, 0.25);

    // Without the foreground the background is what is heard.
    state.foregroundMedia.reset();
    view.apply(state, false);
    // With the foreground gone the same call acts on the background cue, as the next two lines
    // check.
    view.setMuted(false);
    QCOMPARE(view.currentCue()->isMuted, false);
    QCOMPARE(view.audioState()->isMuted, false);
}

void TestSlideOutputView::transportBeforeTheClipHasLoaded_data()
{
    // The calls column is a small script of words separated by spaces, run in order. fromSeconds
    // is where the clip should then be, and plays whether it should be running.
    QTest::addColumn<QString>("calls");
    QTest::addColumn<double>("fromSeconds");
    QTest::addColumn<bool>("plays");
    QTest::newRow("seek") << QStringLiteral("seek:3") << 3.0 << true;
    QTest::newRow("the last of two seeks") << QStringLiteral("seek:1 seek:3") << 3.0 << true;
    QTest::newRow("restart after a seek") << QStringLiteral("seek:3 restart") << 0.0 << true;
    QTest::newRow("pause") << QStringLiteral("pause") << 0.0 << false;
    QTest::newRow("seek, then pause") << QStringLiteral("seek:3 pause") << 3.0 << false;
    // A restart overrides both earlier requests: it drops the waiting seek to 3 and lifts the
    // pause.
    QTest::newRow("pause, then restart") << QStringLiteral("pause seek:3 restart") << 0.0 << true;
    // Changing the device must not lose the seek that follows it, even if the device named does
    // not exist.
    QTest::newRow("device change, then seek") << QStringLiteral("device seek:3") << 3.0 << true;
}

// The operator's transport in the moments after a clip went on air, before
// its player has loaded: nothing is lost, and the view reads back what was asked.
void TestSlideOutputView::transportBeforeTheClipHasLoaded()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QFETCH(QString, calls);
    QFETCH(double, fromSeconds);
    QFETCH(bool, plays);
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    view.setIsAudioOutput(true);
    OutputState state;
    // The six-second clip leaves room after a seek to 3, and holding its last frame keeps it from
    // wrapping, so positions can be compared directly.
    state.foregroundMedia = clipCue(m_longClip, MediaCue::EndBehavior::holdLastFrame);
    view.apply(state, false);

    // No event loop turn comes between apply() and these calls, so they reach the view before the
    // player can report its clip as loaded.
    for (const QString& call : calls.split(QLatin1Char(' '))) {
        // Skips the five characters of the prefix, so "seek:3" gives 3.0.
        if (call.startsWith(QLatin1String("seek:")))
            view.seekMedia(call.mid(5).toDouble());
        else if (call == QLatin1String("pause"))
            view.pauseBackground();
        else if (call == QLatin1String("restart"))
            view.restartMedia();
        else if (call == QLatin1String("device"))
            view.setAudioOutputDeviceUID(QStringLiteral("a device that is not there"));
    }
    // The view must answer with what was asked for at once, without waiting for the player to
    // catch up; the same check after loading shows that the answer held.
    QCOMPARE(view.isMediaPlaying(), plays);

    QMediaPlayer* player = view.frameSourcePlayer();
    QVERIFY(player);
    // The position has no value until the clip has loaded, so the checks below cannot read it
    // earlier.
    QTRY_VERIFY_WITH_TIMEOUT(view.playbackPosition().has_value(), mediaTimeoutMs);
    if (plays)
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, mediaTimeoutMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() != QMediaPlayer::PlayingState, mediaTimeoutMs);
    QCOMPARE(view.isMediaPlaying(), plays);
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(view.playbackPosition()->currentSeconds > fromSeconds, mediaTimeoutMs);
        // The upper bound catches a wrong start. After a restart the position must stay under 2.5,
        // which a clip still begun at 3 would fail; after a seek to 3 it must lie between 3 and
        // 5.5, before the end at six seconds.
        QVERIFY2(view.playbackPosition()->currentSeconds < fromSeconds + 2.5,
                 qPrintable(QString::number(view.playbackPosition()->currentSeconds)));
    } else {
        // The pause gives a clip that wrongly runs on time to move away from the place asked for.
        QTest::qWait(300);
        QCOMPARE(view.playbackPosition()->currentSeconds, fromSeconds);
    }
}

void TestSlideOutputView::aNewAudienceWindowShowsItsSlideBeforeItsClip_data()
{
    QTest::addColumn<MediaCue::EndBehavior>("end");
    QTest::newRow("looping clip") << MediaCue::EndBehavior::loop;
    // Held at its end, its place can be read back whenever the player has loaded.
    QTest::newRow("clip held at its end") << MediaCue::EndBehavior::holdLastFrame;
}

// A new audience window (an output host that replaced a lost one) is handed
// the slide on air and the clip under it at once, and where the clip was right
// after: the slide goes on the screen before any player is set up, and the
// player set up then starts where it was asked to, with the operator's mute.
void TestSlideOutputView::aNewAudienceWindowShowsItsSlideBeforeItsClip()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QFETCH(MediaCue::EndBehavior, end);
    // The view comes from the factory here, and states go in through the AudienceDisplayView it
    // returns, not straight to the view as in the other tests.
    QuickOutputViewFactory factory;
    const std::unique_ptr<AudienceDisplayView> audience = factory.makeAudienceView(SlideTheme::sanctuary());
    auto* view = qobject_cast<SlideOutputView*>(audience->item());
    QVERIFY(view);
    QQuickWindow window;
    window.resize(320, 180);
    // Sets only the visual parent, so the view is drawn in this window without being handed to it.
    // The window is declared after the audience view and is destroyed first.
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(320, 180));
    view->setCrossfadeDuration(0);
    view->setIsAudioOutput(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    std::optional<int> playersWhenShown;
    // Keeps the player count from the first picture only; later pictures may well come with a
    // player present. Connected before apply() so that the first one cannot be missed.
    connect(view, &SlideOutputView::contentRendered, this, [&playersWhenShown, view] {
        if (!playersWhenShown)
            playersWhenShown = view->playerCount();
    });
    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("over-the-clip"), white);
    state.backgroundMedia = clipCue(m_longClip, end, MediaCue::Fit::stretch, false);
    audience->apply(state, false);
    // Mute and seek come right after the state, when there may be no player to take them, so the
    // view has to hold them for the one it sets up later.
    view->setMuted(true);
    view->seekMedia(3);
    QTRY_VERIFY_WITH_TIMEOUT(playersWhenShown.has_value(), mediaTimeoutMs);
    // The slide's picture arrived while no player existed, so setting one up cannot have held it
    // back.
    QCOMPARE(*playersWhenShown, 0);

    QTRY_VERIFY_WITH_TIMEOUT(view->frameSourcePlayer(), mediaTimeoutMs);
    QCOMPARE(view->playerCount(), 1);
    // The cue itself was not muted, so this can only be the operator's mute carried over to the
    // new player.
    QVERIFY(view->audioState()->isMuted);
    QTRY_COMPARE_WITH_TIMEOUT(view->frameSourcePlayer()->playbackState(), QMediaPlayer::PlayingState, mediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(view->playbackPosition().has_value(), mediaTimeoutMs);
    // A looping clip may have passed its end at six seconds and be back below 3 by now, so only
    // the held clip's place is checked.
    if (end == MediaCue::EndBehavior::holdLastFrame)
        QVERIFY2(view->playbackPosition()->currentSeconds >= 3,
                 qPrintable(QString::number(view->playbackPosition()->currentSeconds)));
    QVERIFY(!view->contentPicture().isNull());
}

// Sound needs both an unmuted cue and a view that is the audio output, so only the first of the
// four combinations is heard.
void TestSlideOutputView::onlyAudioOutputIsHeard_data()
{
    QTest::addColumn<bool>("cueMuted");
    QTest::addColumn<bool>("isAudioOutput");
    QTest::addColumn<bool>("heard");
    QTest::newRow("audio output, unmuted cue") << false << true << true;
    QTest::newRow("audio output, muted cue") << true << true << false;
    QTest::newRow("silent view, unmuted cue") << false << false << false;
    QTest::newRow("silent view, muted cue") << true << false << false;
}

void TestSlideOutputView::onlyAudioOutputIsHeard()
{
    QFETCH(bool, cueMuted);
    QFETCH(bool, isAudioOutput);
    QFETCH(bool, heard);
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    view.setIsAudioOutput(isAudioOutput);
    OutputState state;
    state.backgroundMedia = clipCue(m_blueLoop, MediaCue::EndBehavior::loop, MediaCue::Fit::fit, cueMuted);
    view.apply(state, false);
    QCOMPARE(!view.audioState()->isMuted, heard);

    // Moving the flag moves the sound without restarting playback.
    QTRY_VERIFY_WITH_TIMEOUT(view.isMediaPlaying(), mediaTimeoutMs);
    // Kept so that a view which built a new player to move the sound would be caught, since that
    // would interrupt the clip.
    QMediaPlayer* player = view.frameSourcePlayer();
    view.setIsAudioOutput(!isAudioOutput);
    QCOMPARE(view.frameSourcePlayer(), player);
    QVERIFY(view.isMediaPlaying());
    // After the flip the silent view with an unmuted cue is heard and the former audio output is
    // not. A muted cue stays silent both times.
    QCOMPARE(!view.audioState()->isMuted, !isAudioOutput && !cueMuted);
}

// The outside column is the distance above the plate's top edge, so a negative value lies inside
// the plate. The rows for 12 and 13 pin the last point that still counts as a click.
void TestSlideOutputView::stopButtonClickArea_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("outside");
    QTest::addColumn<bool>("stops");
    QTest::newRow("on the plate") << true << -10.0 << true;
    QTest::newRow("12 points outside") << true << 12.0 << true;
    QTest::newRow("13 points outside") << true << 13.0 << false;
    QTest::newRow("disabled") << false << -10.0 << false;
}

void TestSlideOutputView::stopButtonClickArea()
{
    QFETCH(bool, enabled);
    QFETCH(double, outside);
    QFETCH(bool, stops);
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& view = window->view();
    int requests = 0;
    view.onRequestStop = [&] { ++requests; };
    view.setShowsEscapeControl(enabled);
    QCOMPARE(view.showsEscapeControl(), enabled);

    // The plate: 132 × 34 points, 18 points in from the top and right edges;
    // the click goes straight up from the plate's middle.
    const double plateTop = 18;
    // Across, 18 is the margin and 66 half of the plate's 132 points, which gives its middle.
    // Down, the rows give 18 + 10 = 28 inside the plate, 18 − 12 = 6 for the last hit and 18 − 13
    // = 5 for the first miss.
    const QPointF click(window->width() - 18 - 66, plateTop - outside);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, click.toPoint());
    // At most one request per click, so a press and a release that both stopped the output would
    // fail.
    QCOMPARE(requests, stops ? 1 : 0);
}

void TestSlideOutputView::enablingStopButtonShowsPointer()
{
    // An entry of this test's own in the shared concealer, so hiding on any other display does not
    // matter to the checks.
    constexpr std::uint32_t display = 4242;
    // Built by hand because the view must know its display before the window is shown.
    auto window = std::make_unique<OutputQuickWindow>();
    window->resize(640, 360);
    SlideOutputView& view = window->view();
    view.setDisplayID(display);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    CursorConcealer& concealer = CursorConcealer::shared();

    QTest::mouseMove(window.get(), QPoint(100, 100));
    // The pointer has to be hidden first, or the next step would have nothing to undo. Hiding may
    // follow the movement with a delay, so it is polled.
    QTRY_VERIFY(concealer.concealedDisplays().contains(display));
    view.setShowsEscapeControl(true);
    // Not polled: offering the button must bring the pointer back within the call, since the
    // operator needs it to click.
    QVERIFY(!concealer.concealedDisplays().contains(display));

    // With the button offered the pointer is never hidden.
    QTest::mouseMove(window.get(), QPoint(120, 110));
    QTest::mouseMove(window.get(), QPoint(130, 120));
    QVERIFY(!concealer.concealedDisplays().contains(display));

    // Without it again, a view that goes away gives the pointer back.
    view.setShowsEscapeControl(false);
    // Destroys the window and its view here and not at the end of the scope, so the shared
    // concealer, which outlives them, can be asked afterwards whether it still lists the display.
    window.reset();
    QVERIFY(!concealer.concealedDisplays().contains(display));
}

// Written out in place of Qt Test's ready-made main so that prepareSoftwareScene() can run before
// the application object exists and windows are made. The test object is declared after the
// application and so is destroyed before it.
int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestSlideOutputView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SlideOutputView.moc"
