#include "LiveFixtures.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <LiveKit/Outputs/OutputOptions.h>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// The live controller over four separate recording ports, so each test sees
// exactly what reached one port and that nothing leaked to the others.
struct PortRig {
    PortRig()
    {
        live = std::make_unique<LiveController>(LiveOutputs{picture, displays, transport, feeds});
        live->setTimeSource([] { return fixedNow(); });
        live->openNow(itemFor(songOfSlides(4)));
        picture->applied.clear();
    }

    std::shared_ptr<RecordingStateSink> picture = std::make_shared<RecordingStateSink>();
    std::shared_ptr<RecordingDisplays> displays = std::make_shared<RecordingDisplays>();
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::shared_ptr<RecordingFeeds> feeds = std::make_shared<RecordingFeeds>();
    std::unique_ptr<LiveController> live;
};

AvailableScreen screen(quint32 id)
{
    return AvailableScreen{id, QStringLiteral("화면 %1").arg(id), QSizeF(1920, 1080)};
}

} // namespace

class tst_LiveOutputPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    void stateSinkTakesEveryPictureAndItsLook()
    {
        PortRig rig;
        rig.live->goLive(1);
        rig.live->toggleBlack();
        QCOMPARE(rig.picture->applied.size(), 2);
        QCOMPARE(rig.picture->applied.at(0).state.slide->uuid, QStringLiteral("s1"));
        QVERIFY(!rig.picture->applied.at(0).state.isBlack);
        QVERIFY(rig.picture->last().isBlack);

        rig.live->setCrossfadeTenths(7);
        QCOMPARE(rig.picture->crossfadeSeconds.last(), 0.7);
        QImage logo(4, 4, QImage::Format_RGB32);
        logo.fill(Qt::red);
        rig.live->setLogo(logo);
        rig.live->setLogo(std::nullopt);
        QCOMPARE(rig.picture->logos.size(), 2);
        QCOMPARE(rig.picture->logos.at(0)->pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(!rig.picture->logos.at(1));

        // Navigation is a picture only: nothing reached the other ports.
        QVERIFY(rig.displays->configured.isEmpty());
        QVERIFY(rig.transport->transport.isEmpty());
        QVERIFY(rig.feeds->calls.isEmpty());
    }

    void displaysOpenAndCloseTheRoles()
    {
        PortRig rig;
        rig.displays->screens = {screen(1), screen(2)};
        QCOMPARE(rig.live->availableScreens().size(), 2);

        rig.live->startAudienceOutput(2);
        QCOMPARE(rig.displays->configured.size(), 1);
        QCOMPARE(rig.displays->configured.last().displayID, 2u);
        QCOMPARE(rig.displays->configured.last().role, OutputRole::audience);

        // The window manager closed the window: the role ends and its output goes.
        rig.displays->onWindowClosed(2);
        QCOMPARE(rig.live->activeScreenID(), std::nullopt);
        QCOMPARE(rig.displays->removed, QList<quint32>{2});

        // The stage display's stop button ends the stage alone; the audience
        // display's (or any other) is the emergency stop of every output.
        rig.live->startStageOutput(1);
        rig.displays->onRequestStop(1);
        QCOMPARE(rig.live->stageScreenID(), std::nullopt);
        QCOMPARE(rig.displays->removed, (QList<quint32>{2, 1}));
        QCOMPARE(rig.displays->removeAllCount, 0);
        rig.displays->onRequestStop(2);
        QCOMPARE(rig.displays->removeAllCount, 1);
    }

    void transportCarriesTheMediaCommands()
    {
        PortRig rig;
        // A background set on air is prewarmed as a staged one is.
        rig.live->setBackground(mediaItem(QStringLiteral("loop.mp4")));
        QCOMPARE(rig.transport->prewarmed.size(), 1);
        QCOMPARE(rig.transport->prewarmed.last().fileName(), QStringLiteral("loop.mp4"));
        rig.live->stageBackground(mediaItem(QStringLiteral("next.mp4")));
        QCOMPARE(rig.transport->prewarmed.size(), 2);
        QCOMPARE(rig.transport->prewarmed.last().fileName(), QStringLiteral("next.mp4"));

        rig.live->seekMedia(12.5);
        rig.live->restartMedia();
        rig.live->toggleMute();
        rig.live->setMediaVolume(0.5);
        QCOMPARE(rig.transport->transport, (QStringList{QStringLiteral("seek 12.5"), QStringLiteral("restart"),
                                                        QStringLiteral("unmute"), QStringLiteral("volume 0.5")}));
        QVERIFY(!rig.live->mediaIsMuted());
        QCOMPARE(rig.live->mediaVolume(), 0.5);

        // Without a running capture the capture card asks for a window.
        rig.live->showCapture();
        QCOMPARE(rig.transport->picks, 1);
        rig.transport->capturing = true;
        rig.live->showCapture();
        QVERIFY(rig.live->captureLive());
        rig.transport->onCaptureEnded();
        QVERIFY(!rig.live->captureLive());

        rig.live->showMedia(mediaItem(QStringLiteral("clip.mp4")), MediaCue::EndBehavior::black);
        QVERIFY(rig.live->foregroundMedia());
        rig.transport->onMediaEndedRequestingBlack();
        QVERIFY(!rig.live->foregroundMedia());
        QVERIFY(rig.feeds->calls.isEmpty());
    }

    void feedsOpenWindowsNDIAndThePage()
    {
        PortRig rig;
        rig.live->setShowsShareWindow(true);
        rig.live->setShowsBroadcastWindow(true);
        QCOMPARE(rig.feeds->calls,
                 (QStringList{QStringLiteral("showShareWindow"), QStringLiteral("showBroadcastWindow")}));
        rig.feeds->onShareWindowClosed();
        QVERIFY(!rig.live->showsShareWindow());
        QVERIFY(rig.live->showsBroadcastWindow());

        rig.feeds->ndiStartResult = NDIError::runtimeMissing();
        rig.live->toggleNDI();
        QVERIFY(!rig.live->sendsNDI());
        QCOMPARE(rig.live->ndiProblem(), std::optional<NDIError>(NDIError::runtimeMissing()));

        const QUrl page(QStringLiteral("https://example.org/"));
        LiveParts(*rig.live).captureAndPage().setWebPageURL(page);
        LiveParts(*rig.live).captureAndPage().setWebPageURL(page);
        QCOMPARE(rig.feeds->webPages, (QList<std::optional<QUrl>>{page}));
        QVERIFY(rig.displays->configured.isEmpty());
    }

    // Every subscriber gets the very record the outputs got, a new one per
    // update; a record once handed out never changes.
    void subscribersShareOneRecordPerUpdate()
    {
        PortRig rig;
        QObject first;
        QObject second;
        QList<std::shared_ptr<const OutputState>> toFirst;
        QList<std::shared_ptr<const OutputState>> toSecond;
        QList<bool> animations;
        rig.live->subscribe(&first, [&](const std::shared_ptr<const OutputState>& state, bool animated) {
            toFirst.append(state);
            animations.append(animated);
        });
        rig.live->subscribe(&second,
                            [&](const std::shared_ptr<const OutputState>& state, bool) { toSecond.append(state); });

        rig.live->goLive(1);
        rig.live->goLive(2);
        rig.live->setClock(rig.live->clock());
        QCOMPARE(toFirst.size(), 3);
        QCOMPARE(toFirst, toSecond);
        QCOMPARE(toFirst.last(), rig.live->published());
        QCOMPARE(animations, (QList<bool>{true, true, false}));
        QVERIFY(toFirst.at(0) != toFirst.at(1));
        // The same picture pushed again is still a record of its own.
        QVERIFY(toFirst.at(1) != toFirst.at(2));
        QCOMPARE(toFirst.at(0)->slide->uuid, QStringLiteral("s1"));
        QCOMPARE(toFirst.at(1)->slide->uuid, QStringLiteral("s2"));
        QCOMPARE(rig.picture->applied.size(), 3);
        QCOMPARE(rig.picture->last().slide, toFirst.last()->slide);
    }

    // The slides in a record are the snapshots taken when the slide went on
    // air, read-only and shared: updates that change something else publish
    // new records holding the very same slide objects, and an edit of the
    // open song reaches no record already handed out.
    void publishingCopiesNoSlide()
    {
        static_assert(std::is_same_v<decltype(OutputState::slide), std::shared_ptr<const Slide>>);
        static_assert(std::is_same_v<decltype(OutputState::nextSlide), std::shared_ptr<const Slide>>);
        PortRig rig;
        QList<std::shared_ptr<const OutputState>> published;
        QObject context;
        rig.live->subscribe(&context,
                            [&](const std::shared_ptr<const OutputState>& state, bool) { published.append(state); });

        rig.live->goLive(1);
        rig.live->setShowsClock(true);
        rig.live->setLiveCaption(QStringLiteral("말씀"));
        rig.live->toggleBlack();
        QCOMPARE(published.size(), 4);
        const std::shared_ptr<const Slide> onAir = published.first()->slide;
        const std::shared_ptr<const Slide> next = published.first()->nextSlide;
        QVERIFY(onAir && next);
        for (const std::shared_ptr<const OutputState>& state : std::as_const(published)) {
            QCOMPARE(state->slide.get(), onAir.get());
            QCOMPARE(state->nextSlide.get(), next.get());
        }
        const SlidePtr open = rig.live->openSlides().at(1).slide;
        QVERIFY(onAir.get() != open.get());

        QVERIFY(open->setLyricText(QStringLiteral("고친 가사")));
        QCOMPARE(onAir->lyricText(), QStringLiteral("가사 1"));
    }

    void subscriptionEndsWithItsContext()
    {
        PortRig rig;
        int told = 0;
        auto context = std::make_unique<QObject>();
        rig.live->subscribe(context.get(), [&](const std::shared_ptr<const OutputState>&, bool) { ++told; });
        rig.live->goLive(1);
        context.reset();
        rig.live->goLive(2);
        QCOMPARE(told, 1);

        // A subscriber that ends its own context is told once, and never again.
        auto self = std::make_unique<QObject>();
        QObject* selfContext = self.get();
        int selfTold = 0;
        rig.live->subscribe(selfContext, [&](const std::shared_ptr<const OutputState>&, bool) {
            ++selfTold;
            self.reset();
        });
        rig.live->goLive(3);
        rig.live->goLive(0);
        QCOMPARE(selfTold, 1);
    }

    // An output that cannot show a slide whole says so as it takes the
    // picture: the operator's line stands while that slide is on air (black
    // and a notice still go out), observers hear of it with the state, and it
    // goes once a picture is shown whole again.
    void aPictureTheOutputsCannotShowWholeIsReported()
    {
        PortRig rig;
        const QString message = QStringLiteral("슬라이드가 너무 커서 일부만 나갑니다.");
        rig.picture->onApply = [&rig, message](const OutputState& state) {
            rig.picture->onPictureRefused(state.slide && state.slide->uuid == QStringLiteral("s2") ? message
                                                                                                   : QString());
        };
        QStringList heard;
        QObject::connect(rig.live.get(), &LiveController::stateChanged, rig.live.get(),
                         [&heard, &rig] { heard.append(rig.live->pictureRefusal()); });

        rig.live->goLive(1);
        QVERIFY(rig.live->pictureRefusal().isEmpty());
        rig.live->goLive(2);
        QCOMPARE(rig.live->pictureRefusal(), message);
        QCOMPARE(heard.last(), message);
        rig.live->toggleBlack();
        QVERIFY(rig.picture->last().isBlack);
        QCOMPARE(rig.picture->last().slide->uuid, QStringLiteral("s2"));
        QCOMPARE(rig.live->pictureRefusal(), message);
        rig.live->toggleBlack();
        rig.live->goLive(3);
        QVERIFY(rig.live->pictureRefusal().isEmpty());
        QVERIFY(heard.last().isEmpty());
    }

    // The ports are shared and may outlive the controller: it must take back
    // every callback it installed, or a late one would reach freed memory.
    void controllerGoingAwayUnhooksEveryPort()
    {
        PortRig rig;
        QVERIFY(rig.displays->onWindowClosed && rig.transport->onCaptureEnded && rig.feeds->onNDIFailed);
        QVERIFY(rig.picture->onPictureRefused);
        rig.live.reset();
        QVERIFY(!rig.picture->onPictureRefused);
        QVERIFY(!rig.displays->onMainThreadRecovered);
        QVERIFY(!rig.displays->onRequestStop);
        QVERIFY(!rig.displays->onWindowClosed);
        QVERIFY(!rig.displays->onScreensChanged);
        QVERIFY(!rig.transport->onCaptureEnded);
        QVERIFY(!rig.transport->onPlaybackReading);
        QVERIFY(!rig.transport->onMediaEndedRequestingBlack);
        QVERIFY(!rig.feeds->onShareWindowClosed);
        QVERIFY(!rig.feeds->onBroadcastWindowClosed);
        QVERIFY(!rig.feeds->onNDIFailed);
    }
};

QTEST_GUILESS_MAIN(tst_LiveOutputPorts)

#include "tst_LiveOutputPorts.moc"
