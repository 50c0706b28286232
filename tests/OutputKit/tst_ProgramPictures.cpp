#include "RecordingViews.h"
#include "SilentCursorBackend.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>
#include <OutputKit/Stage/StageOutputView.h>
#include <RenderKit/Outputs/ProgramRenderer.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <Support/OffscreenScreens.h>
#include <Support/SettingsSandbox.h>
#include <Support/SongFixtures.h>

#include <Platform/Settings/Settings.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

namespace {

// A song of `count` slides: lyric slides carry one line of text; picture
// slides only a picture element (the stage shows them as a small picture).
LibraryItemPtr songItem(int count, bool pictures, const QUrl& picture)
{
    QList<SlidePtr> slides;
    for (int i = 0; i < count; ++i) {
        SlidePtr slide;
        if (pictures) {
            slide =
                slideWith({std::make_shared<Picture>(QStringLiteral("p%1").arg(i), RVRect3D{100.0 * i, 0, 0, 960, 540},
                                                     picture, MediaCue::Fit::fill, 1.0)},
                          RVColor::black);
        } else {
            slide = slideWith({textBox({StyledRun{QStringLiteral("주의 이름 %1").arg(i),
                                                  textStyle(QStringLiteral("Noto Sans CJK KR"), 80)}},
                                       RVRect3D{160, 400, 0, 1600, 300})},
                              RVColor::black);
        }
        slide->uuid = QStringLiteral("s%1").arg(i);
        slides.append(slide);
    }
    auto item =
        std::make_shared<LibraryItem>(LibraryItemInfo{QStringLiteral("pictures"), QUrl(), QStringLiteral("찬양")});
    item->loaded = songWith({groupWith(slides)});
    return item;
}

// The live controller driving the real output windows on two offscreen
// displays, with the share window open and a program mirror following the state.
struct Rig {
    CountingSleepBlocker::Counts sleep;
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(), [](const QList<std::uint32_t>&) {}};
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 50ms};
    OutputWindowController* outputs = nullptr;
    std::unique_ptr<LiveController> live;
    QQuickWindow mirrorWindow;
    SlideOutputViewAdapter mirror{SlideTheme::sanctuary()};
    QObject mirrorLifetime;

    Rig()
    {
        auto owned = std::make_unique<OutputWindowController>(
            std::make_unique<ScreenDisplays>(), std::make_unique<QuickOutputViewFactory>(),
            std::make_unique<CountingSleepBlocker>(&sleep), watchdog, concealer);
        outputs = owned.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(owned)));
        mirror.setAudioOutput(false);
        mirror.item()->setParentItem(mirrorWindow.contentItem());
        mirror.item()->setSize(QSizeF(320, 180));
        mirrorWindow.resize(320, 180);
        mirrorWindow.show();
    }
    ~Rig() { live->stopAllOutputs(); }

    // What the program monitor does: the mirror follows the published state
    // and shows the audience's own picture.
    void followWithMirror()
    {
        mirror.setFrameRelay(outputs->frameRelay());
        mirror.setShowsAudiencePicture(true);
        outputs->addStillViewer(&mirrorLifetime, [this] { return mirror.stillPixelSize(); });
        mirror.apply(*live->published(), false);
        live->subscribe(&mirrorLifetime, [this](const std::shared_ptr<const OutputState>& state, bool animated) {
            mirror.apply(*state, animated);
        });
    }
};

SlideOutputView& slideView(AudienceDisplayView* view)
{
    auto* adapter = dynamic_cast<SlideOutputViewAdapter*>(view);
    if (!adapter)
        qFatal("not a slide output view");
    return adapter->view();
}

} // namespace

class tst_ProgramPictures : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void oneDrawingPerChangeNoneOnTheMainThread_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<int>("drawnPerChange");
        // Audience, share window and mirror share one picture; the stage shows the lyric as text.
        QTest::newRow("lyrics") << false << 1;
        // The stage shows a slide without text as a small picture, scaled from the audience's.
        QTest::newRow("picture slides") << true << 1;
    }

    // Each slide change with audience, stage, share window and program mirror
    // open is drawn the given number of times, all off the main thread, and
    // the mirror and the share window show the audience's own picture.
    void oneDrawingPerChangeNoneOnTheMainThread()
    {
        QFETCH(bool, pictures);
        QFETCH(int, drawnPerChange);
        m_settings.reset();
        QTemporaryDir folder;
        QImage still(64, 36, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        const QString path = folder.filePath(QStringLiteral("element.png"));
        QVERIFY(still.save(path));

        Rig rig;
        const QList<AvailableScreen> screens = rig.outputs->availableScreens();
        QCOMPARE(screens.size(), 2);
        constexpr int slideCount = 8;
        rig.live->openNow(songItem(slideCount, pictures, QUrl::fromLocalFile(path)));
        rig.live->startAudienceOutput(screens.at(1).id);
        rig.live->startStageOutput(screens.at(0).id);
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        rig.followWithMirror();
        QTRY_VERIFY(rig.outputs->audienceView(screens.at(1).id) && rig.outputs->stageView(screens.at(0).id) &&
                    rig.outputs->shareView());
        SlideOutputView& audience = slideView(rig.outputs->audienceView(screens.at(1).id));
        SlideOutputView& share = slideView(rig.outputs->shareView());
        auto* stage = dynamic_cast<StageOutputView*>(rig.outputs->stageView(screens.at(0).id));
        QVERIFY(stage);

        auto settled = [&](int index) {
            return audience.state().slide && audience.state().slide->uuid == QStringLiteral("s%1").arg(index) &&
                   !ProgramRenderer::shared().isBusy() && rig.outputs->stagePanels().pendingPictures() == 0;
        };
        rig.live->goLive(0);
        QTRY_VERIFY(settled(0));
        QTest::qWait(50);

        // Every change has a next slide, so the stage always has one to show.
        const int changes = slideCount - 2;
        const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
        for (int index = 1; index <= changes; ++index) {
            rig.live->goLive(index);
            QTRY_VERIFY(settled(index));
            const QImage shown = audience.contentPicture();
            QVERIFY(!shown.isNull());
            QCOMPARE(shown.size(), QSize(960, 540));
            // The very same pixels, not a copy drawn again.
            QTRY_COMPARE(rig.mirror.view().contentPicture().cacheKey(), shown.cacheKey());
            QTRY_COMPARE(share.contentPicture().cacheKey(), shown.cacheKey());
            if (pictures)
                QTRY_COMPARE(stage->feed().current.picture.width(), 640);
            else
                QCOMPARE(stage->feed().current.text, QStringLiteral("주의 이름 %1").arg(index));
        }
        const SlideRenderer::RenderCounts after = SlideRenderer::renderCounts();
        QCOMPARE(after.total - before.total, quint64(drawnPerChange * changes));
        QCOMPARE(after.onMainThread, before.onMainThread);
    }
};

int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    useOffscreenScreens(
        {{QStringLiteral("left"), QRect(0, 0, 960, 540)}, {QStringLiteral("right"), QRect(960, 0, 960, 540)}});
    QGuiApplication app(argc, argv);
    tst_ProgramPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramPictures.moc"
