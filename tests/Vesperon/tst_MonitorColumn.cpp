// The monitors with real outputs on two displays: the output menu opens the
// audience output, the program monitor hosts a real output view that follows
// the live controller's published state and shows the live slide, TAKE in preview/program mode
// sends the staged slide, a role moved to another display leaves no window
// behind, and the media transport's blocks follow the video on air.
#include <LiveKit/LiveFixtures.h>
#include <OutputHost/OutputHostClient.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <ServiceKit/Control/MonitorRules.h>
#include <Support/InkBounds.h>
#include <Support/SongFixtures.h>
#include <Support/OffscreenScreens.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/MediaTransportBar.h>
#include <Vesperon/Control/MonitorColumn.h>
#include <Vesperon/Control/OutputBar.h>
#include <Vesperon/Control/OutputMenu.h>
#include <Vesperon/Control/OutputMonitoring.h>
#include <Vesperon/Control/OutputPane.h>
#include <Vesperon/Control/PreviewMonitor.h>
#include <Vesperon/Control/ProgramMonitor.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QQuickWindow>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Gives an empty string when the view has no slide, so a comparison with an expected uuid fails
// cleanly instead of reading through a null slide.
QString slideOn(const SlideOutputView& view)
{
    return view.state().slide ? view.state().slide->uuid : QString();
}

// A live controller over the program's own outputs on the offscreen displays.
struct Outputs {
    Outputs()
    {
        auto made = OutputWindowController::make();
        // The plain pointer is taken before the move on the next line; afterwards `made` is empty
        // and the controller could no longer be reached from here.
        controller = made.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(made)));
        // The song is opened but nothing goes live yet. Its slides carry the uuids the tests
        // compare with: index 1 is "s1", index 3 is "s3".
        live->open(itemFor(songOfSlides(5)));
    }
    // The body runs before the members are destroyed, so the outputs are stopped while the live
    // controller still exists.
    ~Outputs() { live->stopAllOutputs(); }

    // Index 0 is the left display and index 1 the right one, in the order main() sets them up. The
    // index is not checked, so it must be below the number of displays.
    quint32 display(int index) const { return controller->availableScreens().at(index).id; }

    // Borrowed, not owned: the object was handed over to the outputs that `live` was built from,
    // so this must not be deleted or used once `live` is gone.
    OutputWindowController* controller = nullptr;
    std::unique_ptr<LiveController> live;
};

// The menu's row for the display under the role's section (sections come in
// the order audience, stage, broadcast).
QAction* roleRow(QMenu& menu, int section, quint32 displayID)
{
    // Starts below zero so that the first titled separator makes it 0. For section 1 the audience
    // title gives 0, the stage title gives 1, and rows are compared from there on.
    int seen = -1;
    for (QAction* action : menu.actions()) {
        // A separator with text opens a section. One without text does not count; it falls through
        // to the test below, which passes over any action that carries no data.
        if (action->isSeparator() && !action->text().isEmpty())
            ++seen;
        else if (seen == section && action->data().isValid() && action->data().toUInt() == displayID)
            return action;
    }
    // Reached when the section has no row for that display. Callers that use the result without
    // checking it rely on the row being there.
    return nullptr;
}

} // namespace

// The tests share no objects: each builds its own controller and column and drops them at its end.
// Locals are destroyed in reverse order, so whatever a column or window points to has to be
// declared before it.
class tst_MonitorColumn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Qt Test runs this before every test function and again before each data row, so settings
    // stored by one case do not reach the next.
    void init() { clearSettings(); }

    // A next slide whose content is a picture shows the picture in the "다음"
    // monitor, not an empty grey box.
    void theNextMonitorShowsAPictureSlide_data()
    {
        QTest::addColumn<bool>("asBackground");
        // A picture can reach a slide in two ways, as an element on it or as its background cue,
        // and the same checks run for both.
        QTest::newRow("picture element") << false;
        QTest::newRow("background picture") << true;
    }
    void theNextMonitorShowsAPictureSlide()
    {
        QFETCH(bool, asBackground);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Red on the left half, blue on the right: a picture, not a fill.
        QImage picture(320, 180, QImage::Format_RGB32);
        // The whole picture is red first; the loop then repaints columns 160 to 319 in blue.
        picture.fill(QColor(220, 30, 30));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = picture.width() / 2; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(30, 30, 220));
        const QString path = dir.filePath(QStringLiteral("그림.png"));
        QVERIFY(picture.save(path));
        const QUrl url = QUrl::fromLocalFile(path);

        const SlidePtr words = slideWith(
            {SlideElement(textBox({StyledRun{QStringLiteral("가사"), textStyle(QStringLiteral("Noto Sans CJK KR"))}}))},
            RVColor::black, std::nullopt, QStringLiteral("A"));
        // The background row gets the cue here and no element. The other row gets no cue and has
        // its picture added below, so each run goes through one way alone.
        const SlidePtr pictureSlide =
            slideWith({}, RVColor::black, asBackground ? std::optional(MediaCue::background(url)) : std::nullopt,
                      QStringLiteral("B"));
        if (!asBackground)
            pictureSlide->addImageElement(url, RVRect3D{0, 0, 0, 1920, 1080});
        LiveRig rig(-1);
        rig.live->openNow(itemFor(songWith({groupWith({words, pictureSlide})})));
        // No monitoring is passed, since this test looks at the next slide's label and not at the
        // output panes.
        MonitorColumn column(*rig.live, nullptr);
        column.resize(320, 600);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        rig.live->goLive(0);
        // Confirms the premise first: with slide 0 live, the picture slide is the one that comes
        // next. Otherwise a failure below could be about the wrong slide.
        QCOMPARE(rig.live->nextSlide(), pictureSlide);

        auto* next = column.findChild<QLabel*>(QStringLiteral("nextSlideText"));
        QVERIFY(next);
        // Polled while the event loop runs, because the picture need not be there the moment the
        // slide goes live.
        QTRY_VERIFY(!next->pixmap().isNull());
        const QImage shown = next->pixmap().toImage();
        // The samples lie in the middle of each half, well away from the seam: in a pixmap 320
        // wide they are at x = 80 and x = 240.
        const QColor left = shown.pixelColor(shown.width() / 4, shown.height() / 2);
        const QColor right = shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2);
        // The limits are loose so that scaling may shift the colours a little: the red half was
        // painted with red 220 and blue 30, against limits of 150 and 90.
        QVERIFY2(left.red() > 150 && left.blue() < 90, qPrintable(left.name()));
        QVERIFY2(right.blue() > 150 && right.red() < 90, qPrintable(right.name()));

        // Back to words: the text again, not the last picture.
        rig.live->goLive(1);
        // The song has two slides, so with index 1 live there is no next one and the label falls
        // back to a dash.
        QCOMPARE(next->text(), QStringLiteral("—"));
        QVERIFY(next->pixmap().isNull());
    }

    // A book pasted into the next slide: the panel is given its beginning,
    // never the megabytes a label would lay out on the main thread.
    void theNextMonitorShowsTheBeginningOfABook()
    {
        // The phrase is 16 characters long with its last space, so the text has 16 × 200,000 =
        // 3,200,000 characters.
        const QString book = QString(QStringLiteral("주 하나님 지으신 모든 세계 ")).repeated(200000);
        const SlidePtr first = slideWith(
            {SlideElement(textBox({StyledRun{QStringLiteral("가사"), textStyle(QStringLiteral("Noto Sans CJK KR"))}}))},
            RVColor::black, std::nullopt, QStringLiteral("A"));
        const SlidePtr longSlide =
            slideWith({SlideElement(textBox({StyledRun{book, textStyle(QStringLiteral("Noto Sans CJK KR"))}}))},
                      RVColor::black, std::nullopt, QStringLiteral("B"));
        LiveRig rig(-1);
        rig.live->openNow(itemFor(songWith({groupWith({first, longSlide})})));
        MonitorColumn column(*rig.live, nullptr);
        column.resize(320, 600);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        rig.live->goLive(0);
        QCOMPARE(rig.live->nextSlide(), longSlide);

        auto* next = column.findChild<QLabel*>(QStringLiteral("nextSlideText"));
        QVERIFY(next);
        // The one character above the limit is the ellipsis that marks the cut.
        QVERIFY2(next->text().size() <= MonitorRules::nextSlideTextLimit + 1,
                 qPrintable(QString::number(next->text().size())));
        // Half the limit is compared, which leaves open exactly where before the limit the text is
        // cut.
        QVERIFY(next->text().startsWith(book.left(MonitorRules::nextSlideTextLimit / 2)));
        QVERIFY(next->text().endsWith(QChar(0x2026)));
    }

    void menuStartsTheAudienceOutputAndTheProgramMonitorShowsIt()
    {
        // Declared before the window, so the window is destroyed first and does not outlive the
        // controllers it is given.
        Outputs outputs;
        QCOMPARE(outputs.controller->availableScreens().size(), 2);
        ControlWindow window;
        window.setLiveController(outputs.live.get(), outputs.controller);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.monitorColumn() && window.outputBar());

        outputs.live->goLive(1);
        const SlideOutputView& mirror = window.monitorColumn()->programMonitor().pane().mirror().view();
        // The mirror already has the slide although no audience output has been started: it
        // follows what is live, not what a display shows.
        QCOMPARE(slideOn(mirror), QStringLiteral("s1"));

        OutputMenu& menu = window.outputBar()->outputMenu();
        // The rows are looked up after a rebuild each time, so that their ticks and enabled states
        // are current. A row found earlier should not be used after the next rebuild.
        menu.rebuild();
        const quint32 right = outputs.display(1);
        QAction* row = roleRow(menu, 0, right);
        QVERIFY(row);
        QVERIFY(!row->isChecked());
        row->trigger();
        // The controller knows its new display as soon as the row is triggered, while the window
        // may take longer to appear and is therefore waited for.
        QCOMPARE(outputs.live->activeScreenID(), std::optional<quint32>(right));
        QTRY_VERIFY_WITH_TIMEOUT(outputs.controller->window(right), 10000);
        menu.rebuild();
        QVERIFY(roleRow(menu, 0, right)->isChecked());
        // A display serves one role at a time: while it is the audience output, its row under the
        // stage section (1) cannot be chosen.
        QVERIFY(!roleRow(menu, 1, right)->isEnabled());

        // The mirror takes every picture the outputs take.
        outputs.live->advance();
        QCOMPARE(slideOn(mirror), QStringLiteral("s2"));
        QVERIFY(outputs.controller->audienceView(right));
        // The cast gives null if the window's item is of another type, which the next check
        // catches before the item is read.
        auto* audience = qobject_cast<SlideOutputView*>(outputs.controller->audienceView(right)->item());
        QVERIFY(audience);
        QCOMPARE(slideOn(*audience), QStringLiteral("s2"));

        // The pane is a real output view: its window draws the slide's light text on black.
        QQuickWindow* quick = window.monitorColumn()->programMonitor().pane().mirror().quickWindow();
        // Each try grabs the window afresh. One pixel with a grey value above 160 is enough, so
        // this proves that something light was drawn, not which words.
        QTRY_VERIFY_WITH_TIMEOUT(
            !test::pixelBounds(quick->grabWindow(), [](QRgb pixel) { return qGray(pixel) > 160; }).isEmpty(), 10000);

        // Choosing the other display moves the audience output there; no window stays behind.
        const quint32 left = outputs.display(0);
        menu.rebuild();
        roleRow(menu, 0, left)->trigger();
        QCOMPARE(outputs.live->activeScreenID(), std::optional<quint32>(left));
        // The old window may close a little after the role has moved, so its absence is waited for
        // before the new window is checked.
        QTRY_VERIFY_WITH_TIMEOUT(!outputs.controller->window(right), 10000);
        QVERIFY(outputs.controller->window(left));
    }

    void takeSendsTheStagedSlide()
    {
        Outputs outputs;
        // The mode is set before the column is built, so the column starts out in preview/program
        // mode.
        outputs.live->setOutputMode(LiveController::OutputMode::previewProgram);
        // Held here for the whole test because the column receives a bare pointer; it has to stay
        // declared above the column.
        const auto monitoring = OutputMonitoring::of(*outputs.controller);
        MonitorColumn column(*outputs.live, monitoring.get());
        column.resize(360, 900);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        outputs.live->startAudienceOutput(outputs.display(1));

        outputs.live->goLive(1);
        // Clears whatever going live may have left staged, so the checks below start from an empty
        // preview.
        outputs.live->setPreviewIndex(std::nullopt);
        auto* take = column.findChild<QPushButton*>(QStringLiteral("takeButton"));
        QVERIFY(take);
        QVERIFY(!take->isEnabled());
        QVERIFY(!column.previewMonitor().pane().isActive());

        outputs.live->stageSlide(3);
        const SlideOutputView& preview = column.previewMonitor().pane().mirror().view();
        QCOMPARE(slideOn(preview), QStringLiteral("s3"));
        QVERIFY(take->isEnabled());
        QVERIFY(column.previewMonitor().pane().isActive());
        QCOMPARE(preview.mediaSource().kind, SlideOutputView::MediaSource::Kind::poster);

        take->click();
        // Checked without waiting: the click changes the controller's state and the program mirror
        // before it returns.
        QCOMPARE(outputs.live->state().slide->uuid, QStringLiteral("s3"));
        QCOMPARE(slideOn(column.programMonitor().pane().mirror().view()), QStringLiteral("s3"));
        // The button follows what the controller holds staged after the TAKE.
        QCOMPARE(take->isEnabled(), outputs.live->hasStaged());
        QCOMPARE(column.previewMonitor().pane().isActive(), outputs.live->hasStaged());
        auto* title = column.findChild<QLabel*>(QStringLiteral("programTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("프로그램"));
    }

    void headerFollowsTheLockAndTheAir()
    {
        Outputs outputs;
        const auto monitoring = OutputMonitoring::of(*outputs.controller);
        MonitorColumn column(*outputs.live, monitoring.get());
        auto* status = column.findChild<QLabel*>(QStringLiteral("programStatus"));
        auto* badge = column.findChild<QLabel*>(QStringLiteral("lockBadge"));
        QVERIFY(status && badge);
        QVERIFY(status->isHidden());
        outputs.live->goLive(0);
        QVERIFY(!status->isHidden());
        QCOMPARE(status->text(), QStringLiteral("송출 중"));
        outputs.live->toggleOutputLock();
        // The slide is still on air; the lock's wording takes the place of the on-air wording in
        // the same label.
        QCOMPARE(status->text(), QStringLiteral("잠김"));
        QVERIFY(!badge->isHidden());
        outputs.live->toggleOutputLock();
        // The lock is released before the black, so two causes are seen at once below: unlocking
        // hides the badge, and the black hides the status and makes the pane inactive.
        outputs.live->toggleBlack();
        QVERIFY(status->isHidden());
        QVERIFY(badge->isHidden());
        QVERIFY(!column.programMonitor().pane().isActive());
    }

    // After a restart the projector may still show the earlier run's
    // picture: the program mirror shows that picture, not this run's empty
    // one, until this run's own picture goes out.
    void programMirrorShowsWhatTheProjectorKept()
    {
        using namespace OutputHostProtocol;
        Outputs outputs;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The test plays the output host itself: it listens on a socket in its own temporary
        // folder and writes the host's messages by hand.
        QLocalServer server;
        QVERIFY(server.listen(dir.filePath(QStringLiteral("host"))));
        OutputHostClient client;
        const auto monitoring = OutputMonitoring::of(client);
        MonitorColumn column(*outputs.live, monitoring.get());
        const SlideOutputView& mirror = column.programMonitor().pane().mirror().view();
        QVERIFY(mirror.coverPicture().isNull());

        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(server.fullServerName());
        QVERIFY(socket->waitForConnected(2000));
        // The client takes over the socket, which must be connected by then; `socket` is empty
        // afterwards.
        client.attach(std::move(socket));
        QTRY_VERIFY(server.hasPendingConnections());
        // The server's end of the connection. It belongs to the server, so the test does not
        // delete it.
        QLocalSocket* host = server.nextPendingConnection();
        QImage kept(640, 360, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::red);
        // The welcome is written ahead of the picture, and a local socket keeps that order for the
        // client.
        host->write(encode(WelcomeEvent{version, 4242, true}) + encode(EarlierPictureEvent{kept}));
        QTRY_COMPARE(mirror.coverPicture(), kept);

        // What the program puts back as it starts keeps the cover; the operator's black takes it down.
        OutputState black;
        black.isBlack = true;
        client.apply(black, false);
        QCOMPARE(mirror.coverPicture(), kept);
        // The same black state is applied before and after this call, so the call alone makes the
        // difference: the first leaves the cover up, the second removes it.
        client.operatorTakesOver();
        client.apply(black, false);
        QVERIFY(mirror.coverPicture().isNull());
    }

    // What the outputs cannot show of the picture on air is said above the
    // program pane while it lasts, in the outputs' own words.
    void programMonitorSaysWhatTheOutputsCannotShow()
    {
        LiveRig rig(5);
        MonitorColumn column(*rig.live, nullptr);
        auto* refusal = column.findChild<QLabel*>(QStringLiteral("pictureRefusal"));
        QVERIFY(refusal);
        QVERIFY(refusal->isHidden());
        rig.live->goLive(1);
        // The callback has to be connected before the test calls it in the outputs' place.
        QVERIFY(rig.outputs->onPictureRefused);
        rig.outputs->onPictureRefused(OutputHostClient::slideCutMessage());
        QVERIFY(!refusal->isHidden());
        QCOMPARE(refusal->text(), OutputHostClient::slideCutMessage());
        // A black from the operator does not take the message down; the empty message from the
        // outputs below does.
        rig.live->toggleBlack();
        QVERIFY(!refusal->isHidden());
        rig.outputs->onPictureRefused(QString());
        QVERIFY(refusal->isHidden());
    }

    void outdatedSlideIsSentAgain()
    {
        Outputs outputs;
        const auto monitoring = OutputMonitoring::of(*outputs.controller);
        MonitorColumn column(*outputs.live, monitoring.get());
        auto* bar = column.findChild<QWidget*>(QStringLiteral("outdatedSlideBar"));
        auto* resend = column.findChild<QPushButton*>(QStringLiteral("resendButton"));
        QVERIFY(bar && resend);
        outputs.live->goLive(2);
        QVERIFY(bar->isHidden());
        // The text is changed on the slide object itself, after it went live, so what was sent now
        // differs from what the song holds. The signal is then emitted by hand to make the column
        // look again.
        outputs.live->openSlides().at(2).slide->setLyricText(QStringLiteral("고친 가사"));
        emit outputs.live->openSongChanged();
        QVERIFY(outputs.live->liveSlideIsOutdated());
        QVERIFY(!bar->isHidden());
        resend->click();
        QVERIFY(!outputs.live->liveSlideIsOutdated());
        QVERIFY(bar->isHidden());
    }

    void mediaBlocksFollowTheVideoOnAir()
    {
        Outputs outputs;
        const auto monitoring = OutputMonitoring::of(*outputs.controller);
        MonitorColumn column(*outputs.live, monitoring.get());
        // Tells the column whether a view exists that could play the video, which decides between
        // the transport and the waiting row. It captures `outputs` by reference, so `outputs` must
        // outlive the column.
        column.setHasAudienceView([&outputs] { return !outputs.controller->playbackTargets().isEmpty(); });
        auto* transport = column.findChild<QWidget*>(QStringLiteral("mediaTransport"));
        auto* waiting = column.findChild<QWidget*>(QStringLiteral("videoWaitingRow"));
        auto* name = column.findChild<QLabel*>(QStringLiteral("videoWaitingName"));
        QVERIFY(transport && waiting && name);
        QVERIFY(transport->isHidden() && waiting->isHidden());

        outputs.live->setBackground(mediaItem(QStringLiteral("반복 배경.mp4")));
        QVERIFY(transport->isHidden());
        QVERIFY(!waiting->isHidden());
        // The name is read from the tooltip; the label's visible text is not checked here.
        QCOMPARE(name->toolTip(), QStringLiteral("반복 배경.mp4"));

        outputs.live->startAudienceOutput(outputs.display(1));
        // The row changes over once the audience output offers a playback target, which can take
        // until its window is open.
        QTRY_VERIFY_WITH_TIMEOUT(!transport->isHidden(), 10000);
        QVERIFY(waiting->isHidden());
        auto* end = column.findChild<QPushButton*>(QStringLiteral("transportEnd"));
        auto* loop = column.findChild<QLabel*>(QStringLiteral("transportBackgroundLoop"));
        QVERIFY(end && loop);
        // A looping background has no end to offer, so the button stays disabled and the loop
        // label is shown in its place.
        QVERIFY(!end->isEnabled());
        QVERIFY(!loop->isHidden());
        // The transport's symbols are the program's own pictures, not characters
        // a font may lack or icons a desktop theme may lack.
        for (const char* name : {"transportRestart", "transportPlayPause", "transportMute"}) {
            auto* button = column.findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QVERIFY2(!button->icon().pixmap(16, 16).isNull(), name);
            QVERIFY2(button->text().isEmpty(), name);
        }

        // A foreground video offers its end behaviour and "종료", which the lock refuses.
        outputs.live->showMedia(mediaItem(QStringLiteral("특송.mp4")), MediaCue::EndBehavior::holdLastFrame);
        QVERIFY(end->isEnabled());
        QVERIFY(loop->isHidden());
        outputs.live->toggleOutputLock();
        // A click on a disabled button would do nothing, so the recorded refusal shows that the
        // request did reach the controller and was turned down there.
        end->click();
        QVERIFY(outputs.live->foregroundMedia());
        QVERIFY(outputs.live->lockRefusedAt());
        outputs.live->toggleOutputLock();
        end->click();
        QVERIFY(!outputs.live->foregroundMedia());

        // With the foreground ended, the background layer is what is left. Clearing it leaves no
        // video on air, so the transport and the waiting row both go.
        outputs.live->clearMediaUnlessLocked(LiveController::MediaLayer::background);
        QVERIFY(transport->isHidden() && waiting->isHidden());
    }
};

// Written out instead of using QTEST_MAIN because the displays must be set up before the
// application object exists: Qt loads its platform plugin while constructing it.
int main(int argc, char** argv)
{
    // The right display starts at x = 1920, exactly where the left one ends, so they sit side by
    // side without overlapping. Their order here is the order `display()` counts in.
    useOffscreenScreens(
        {{QStringLiteral("left"), QRect(0, 0, 1920, 1080)}, {QStringLiteral("right"), QRect(1920, 0, 1280, 720)}});
    QApplication app(argc, argv);
    tst_MonitorColumn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MonitorColumn.moc"
