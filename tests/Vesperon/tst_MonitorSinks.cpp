// The program mirror and the program monitor as sinks of the on-air state:
// each shows the state it is given, or the state the live controller
// publishes, and keeps no picture of its own besides.
#include <LiveKit/LiveFixtures.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <Support/OffscreenScreens.h>
#include <Vesperon/Control/OutputMirror.h>
#include <Vesperon/Control/OutputPane.h>
#include <Vesperon/Control/ProgramMonitor.h>

#include <QApplication>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

QString slideOn(const SlideOutputView& view)
{
    return view.state().slide ? view.state().slide->uuid : QString();
}

SlidePtr namedSlide(const QString& uuid)
{
    return std::make_shared<Slide>(uuid, QString(), QString(), QString(), true, RVColor::black, std::nullopt,
                                   QList<SlideElement>{});
}

// The live controller over recording ports: no output window controller
// exists, so whatever the monitor shows it took from the published state.
struct Live {
    Live()
    {
        live = std::make_unique<LiveController>(LiveOutputs{picture, std::make_shared<RecordingDisplays>(),
                                                            std::make_shared<RecordingTransport>(),
                                                            std::make_shared<RecordingFeeds>()});
        live->open(itemFor(songOfSlides(4)));
    }

    std::shared_ptr<RecordingStateSink> picture = std::make_shared<RecordingStateSink>();
    std::unique_ptr<LiveController> live;
};

} // namespace

class tst_MonitorSinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    void mirrorShowsEachStateItIsGiven()
    {
        OutputMirror mirror;
        mirror.resize(320, 180);
        mirror.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mirror));
        OutputStateSink& sink = mirror;

        OutputState first;
        first.slide = namedSlide(QStringLiteral("a"));
        sink.apply(first, true);
        QCOMPARE(slideOn(mirror.view()), QStringLiteral("a"));

        OutputState second = first;
        second.slide = namedSlide(QStringLiteral("b"));
        second.isCleared = true;
        second.liveCaption = QStringLiteral("오늘 말씀은");
        second.captionsOnAudience = true;
        sink.apply(second, true);
        QCOMPARE(mirror.view().state().slide, second.slide);
        QVERIFY(mirror.view().state().isCleared);
        // The audience's caption band is not the mirror's to draw.
        QCOMPARE(mirror.view().state().liveCaption, QStringLiteral("오늘 말씀은"));
        QCOMPARE(mirror.view().captionBand(), QString());

        // Nothing remembered stands in the way of an earlier picture coming back.
        sink.apply(first, false);
        QCOMPARE(slideOn(mirror.view()), QStringLiteral("a"));
        QVERIFY(!mirror.view().state().isCleared);
    }

    void programMonitorFollowsThePublishedState()
    {
        Live rig;
        LiveController& live = *rig.live;
        live.goLive(1);
        // Made after a picture went out: it starts with that one.
        ProgramMonitor monitor(live, nullptr);
        monitor.resize(360, 320);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        const SlideOutputView& view = monitor.pane().mirror().view();
        QCOMPARE(slideOn(view), QStringLiteral("s1"));
        QVERIFY(monitor.pane().isActive());

        live.goLive(3);
        QCOMPARE(slideOn(view), QStringLiteral("s3"));
        // The very slide of the published record, not a copy kept on the side.
        QCOMPARE(view.state().slide, live.published()->slide);
        QCOMPARE(view.state().slide, rig.picture->last().slide);

        live.toggleBlack();
        QVERIFY(view.state().isBlack);
        QVERIFY(!monitor.pane().isActive());
        live.toggleBlack();
        QVERIFY(monitor.pane().isActive());

        live.setLiveCaption(QStringLiteral("요한복음 3장"));
        QCOMPARE(view.state().liveCaption, QStringLiteral("요한복음 3장"));
    }

    void goneMonitorIsNoLongerTold()
    {
        Live rig;
        auto monitor = std::make_unique<ProgramMonitor>(*rig.live, nullptr);
        rig.live->goLive(0);
        QCOMPARE(slideOn(monitor->pane().mirror().view()), QStringLiteral("s0"));
        monitor.reset();
        // Publishing goes on without it (a dangling subscriber would be used here).
        rig.live->goLive(2);
        rig.live->toggleBlack();
        QVERIFY(rig.picture->last().isBlack);
        QCOMPARE(rig.live->published()->slide->uuid, QStringLiteral("s2"));
    }
};

int main(int argc, char** argv)
{
    useOffscreenScreens({{QStringLiteral("main"), QRect(0, 0, 1920, 1080)}});
    QApplication app(argc, argv);
    tst_MonitorSinks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MonitorSinks.moc"
