#include "RecordingViews.h"
#include "SilentCursorBackend.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/SlideGroup.h>
#include <Support/OffscreenScreens.h>
#include <Support/SongFixtures.h>

#include <Platform/Settings/Settings.h>

#include <Support/SettingsSandbox.h>

#include <QGuiApplication>
#include <QSettings>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

namespace {

// The live controller driving the real output windows with the Qt Quick
// audience view, on Qt's three offscreen screens.
struct Rig {
    CountingSleepBlocker::Counts sleep;
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(), [](const QList<std::uint32_t>&) {}};
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 50ms};
    OutputWindowController* outputs = nullptr;
    std::unique_ptr<LiveController> live;

    Rig()
    {
        auto owned = std::make_unique<OutputWindowController>(
            std::make_unique<ScreenDisplays>(), std::make_unique<QuickOutputViewFactory>(),
            std::make_unique<CountingSleepBlocker>(&sleep), watchdog, concealer);
        outputs = owned.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(owned)));
    }

    quint32 screen(const QString& name) const
    {
        for (const AvailableScreen& screen : outputs->availableScreens()) {
            if (screen.name == name)
                return screen.id;
        }
        return 0;
    }
};

// One slide with white text across the middle.
LibraryItemPtr lyricSongItem()
{
    const TextElementPtr text = textBox(
        {StyledRun{QStringLiteral("주 하나님 지으신 모든 세계"), textStyle(QStringLiteral("Noto Sans CJK KR"), 120)}},
        RVRect3D{160, 340, 0, 1600, 400});
    const SlidePtr slide = slideWith({text}, RVColor::black);
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{QStringLiteral("red"), QUrl(), QStringLiteral("빨강")});
    item->loaded = songWith({groupWith({slide})});
    return item;
}

bool near(QRgb pixel, QColor expected, int tolerance = 40)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// How many pixels of the band are near white (the text's ink).
int whitePixels(const QImage& image, const QRect& band)
{
    int count = 0;
    for (int y = band.top(); y <= band.bottom(); y += 2) {
        for (int x = band.left(); x <= band.right(); x += 2) {
            if (near(image.pixel(x, y), Qt::white, 60))
                ++count;
        }
    }
    return count;
}

} // namespace

class tst_SlideOutputViewAdapter : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { m_settings.reset(); }

    void liveSlideShowsInTheAudienceWindow()
    {
        Rig rig;
        const quint32 middle = rig.screen(QStringLiteral("middle"));
        rig.live->startAudienceOutput(middle);
        OutputWindow* window = rig.outputs->window(middle);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The slide crossfades in (0.4 s); the end state is what counts.
        rig.live->openNow(lyricSongItem());
        rig.live->goLive(0);

        auto* adapter = static_cast<SlideOutputViewAdapter*>(rig.outputs->audienceView(middle));
        QCOMPARE(adapter->view().state().slide, rig.live->state().slide);
        QTRY_COMPARE(adapter->view().size(), QSizeF(1280, 720));
        // The lyric's ink lies in the band of its text box (scaled from 1920x1080) and nowhere above it.
        const QRect textBand(80, 200, 1120, 320);
        QImage grab;
        QTRY_VERIFY_WITH_TIMEOUT((grab = window->grabWindow(), whitePixels(grab, textBand) > 200), 20000);
        QCOMPARE(grab.size(), QSize(1280, 720));
        QCOMPARE(whitePixels(grab, QRect(0, 0, 1280, 150)), 0);
        QCOMPARE(whitePixels(grab, QRect(0, 560, 1280, 160)), 0);

        // Black takes it off the window.
        rig.live->toggleBlack();
        QTRY_VERIFY_WITH_TIMEOUT((grab = window->grabWindow(), whitePixels(grab, textBand) == 0), 20000);
    }

    void rolesOnThreeScreens()
    {
        Rig rig;
        const quint32 left = rig.screen(QStringLiteral("left"));
        const quint32 middle = rig.screen(QStringLiteral("middle"));
        const quint32 right = rig.screen(QStringLiteral("right"));
        QCOMPARE(middle, Displays::identifier(QStringLiteral("middle"), {}, {}, {}));

        rig.live->startAudienceOutput(middle);
        rig.live->startStageOutput(right);
        QVERIFY(rig.live->hasLiveOutput());
        QCOMPARE(rig.outputs->windowRole(middle), OutputRole::audience);
        QCOMPARE(rig.outputs->windowRole(right), OutputRole::stage);
        QVERIFY(!rig.outputs->window(left));
        QCOMPARE(rig.outputs->audioOutputDisplayID(), middle);
        QVERIFY(rig.outputs->audienceView(middle)->isAudioOutput());
        QCOMPARE(rig.sleep.holds, 1);
        // The session records both displays by their stable identifiers.
        QCOMPARE(rig.live->sessionDisplays(), (LiveController::SessionDisplays{middle, right}));

        rig.live->stopStageOutput();
        QVERIFY(!rig.outputs->window(right));
        QVERIFY(rig.outputs->window(middle));
        QCOMPARE(rig.live->sessionDisplays(), (LiveController::SessionDisplays{middle, std::nullopt}));

        // The audience moves to the primary display and leaves no window behind;
        // the stop button there stops all.
        rig.live->startAudienceOutput(left);
        QVERIFY(rig.outputs->window(left) && !rig.outputs->window(middle));
        QVERIFY(static_cast<SlideOutputViewAdapter*>(rig.outputs->audienceView(left))->view().showsEscapeControl());
        int ended = 0;
        rig.live->setOnLiveOutputEnded([&ended] { ++ended; });
        rig.outputs->audienceView(left)->onRequestStop();
        QVERIFY(!rig.outputs->hasLiveOutput());
        QVERIFY(!rig.live->hasLiveOutput());
        QCOMPARE(ended, 1);
        QCOMPARE(rig.sleep.releases, 1);
        QVERIFY(!rig.watchdog.isRunning());
    }
};

int main(int argc, char** argv)
{
    // The basic loop renders and runs the fades on this thread; Qt's threaded
    // loop leaves each closed window's render-thread objects behind at exit,
    // which the leak checker would report.
    qputenv("QSG_RENDER_LOOP", "basic");
    useOffscreenScreens(threeScreens());
    QGuiApplication app(argc, argv);
    tst_SlideOutputViewAdapter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SlideOutputViewAdapter.moc"
