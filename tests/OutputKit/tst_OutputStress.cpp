/*
 * Drives a live controller through ten thousand random commands and checks that memory use stays
 * bounded and that the parts agree on the final picture. Rig builds the whole chain:
 * LiveController owns the OutputWindowController, which opens windows through the Quick view
 * factory on two offscreen displays. At each step a random number picks one call on the
 * controller, and the event loop gets a turn at intervals so the windows can follow. At the end
 * the state is put into words at three points, controller, window controller and audience view,
 * and the three must match.
 */
#include "RecordingViews.h"
#include "SilentCursorBackend.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>
#include <Platform/Processes/ProcessUsage.h>
#include <Support/ResidentSize.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <Support/OffscreenScreens.h>
#include <Support/SettingsSandbox.h>
#include <Support/SongFixtures.h>

#include <Platform/Settings/Settings.h>

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

namespace {

// The memory baseline is read at step 2000, so 7999 further commands run before the second
// reading. Changing either number changes how much growth the bound has to cover.
constexpr int kCommands = 10000;
constexpr int kWarmUp = 2000;
// Far above what the caches may hold, far below what a layer, player or
// window kept per command would take over eight thousand commands.
constexpr std::uint64_t kGrowthBoundBytes = 96ull * 1024 * 1024;

// A song of `count` slides "s0", "s1", … each with one line of text.
LibraryItemPtr songItem(int count)
{
    QList<SlidePtr> slides;
    for (int i = 0; i < count; ++i) {
        const TextElementPtr text = textBox(
            {StyledRun{QStringLiteral("주의 이름 %1").arg(i), textStyle(QStringLiteral("Noto Sans CJK KR"), 80)}},
            RVRect3D{160, 400, 0, 1600, 300});
        SlidePtr slide = slideWith({text}, RVColor::black);
        slide->uuid = QStringLiteral("s%1").arg(i);
        slides.append(slide);
    }
    auto item =
        std::make_shared<LibraryItem>(LibraryItemInfo{QStringLiteral("stress"), QUrl(), QStringLiteral("찬양")});
    item->loaded = songWith({groupWith(slides)});
    return item;
}

QString uuidOf(const std::shared_ptr<const Slide>& slide)
{
    return slide ? slide->uuid : QStringLiteral("-");
}

QString urlOf(const std::optional<MediaCue>& cue)
{
    return cue ? cue->url.fileName() : QStringLiteral("-");
}

// What an output draws from a state, in words, so two states compare by what
// they show.
QString shown(const OutputState& state)
{
    // The flags are added as 0 or 1, each taking the lowest placeholder still left, so their order
    // here must follow %5 to %9.
    return QStringLiteral("slide=%1 next=%2 bg=%3 fg=%4 black=%5 cleared=%6 logo=%7 capture=%8 page=%9")
        .arg(uuidOf(state.slide), uuidOf(state.nextSlide), urlOf(state.backgroundMedia), urlOf(state.foregroundMedia))
        .arg(state.isBlack)
        .arg(state.isCleared)
        .arg(state.showsLogo)
        .arg(state.showsCapture)
        .arg(state.showsWebPage);
}

// The live controller driving the real output windows on two offscreen displays.
struct Rig {
    // Members are destroyed from the bottom up: live goes first and takes the window controller
    // with it, while the watchdog, concealer and sleep counters it was given still exist. Keep
    // this order when adding members.
    CountingSleepBlocker::Counts sleep;
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(), [](const QList<std::uint32_t>&) {}};
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 50ms};
    // Borrowed pointer into the controller that live owns; it is valid only as long as live is.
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
    // Outputs are stopped while every member is still alive, before the member destructors begin.
    ~Rig() { live->stopAllOutputs(); }
};

std::uint64_t residentBytes()
{
    // A failed reading gives 0, which the test rejects for the baseline with its check that
    // warmedUp is above zero.
    const std::optional<ProcessUsage::Reading> reading = ProcessUsage::read();
    return reading ? reading->residentBytes : 0;
}

} // namespace

class tst_OutputStress : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // Ten thousand navigation and media commands in a fixed random order:
    // memory stays flat after the warm-up, and the audience display shows
    // exactly the state the controller last handed out.
    void randomCommandsKeepMemoryFlatAndTheLastStateShown()
    {
        m_settings.reset();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QList<MediaItem> stills;
        for (int i = 0; i < 6; ++i) {
            QImage image(320, 180, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 60, 200, 200));
            const QString path = folder.filePath(QStringLiteral("still%1.png").arg(i));
            QVERIFY(image.save(path));
            const QUrl url = QUrl::fromLocalFile(path);
            stills.append(MediaItem{path, url, url.fileName(), MediaCue::kindOf(url), 0, {}});
        }

        Rig rig;
        const QList<AvailableScreen> screens = rig.outputs->availableScreens();
        QCOMPARE(screens.size(), 2);
        rig.live->setCrossfadeTenths(2);
        rig.live->open(songItem(12));
        rig.live->startAudienceOutput(screens.at(1).id);
        rig.live->startStageOutput(screens.at(0).id);
        QTRY_VERIFY(rig.outputs->window(screens.at(1).id) && rig.outputs->window(screens.at(0).id));

        // The fixed seed repeats the same commands on every run, so a failure can be reproduced.
        QRandomGenerator random(55);
        std::uint64_t warmedUp = 0;
        for (int step = 0; step < kCommands; ++step) {
            // bounded(12) yields 0 to 11, the valid indexes of the twelve-slide song. Slide and
            // still are drawn before the command, whether or not it uses them.
            const int slide = int(random.bounded(12));
            const MediaItem& still = stills.at(int(random.bounded(stills.size())));
            switch (random.bounded(14)) {
            case 0:
                rig.live->advance();
                break;
            case 1:
                rig.live->goBack();
                break;
            case 2:
                rig.live->goLive(slide);
                break;
            case 3:
                rig.live->jumpToSlide(slide);
                break;
            case 4:
                rig.live->toggleBlack();
                break;
            case 5:
                rig.live->toggleClearText();
                break;
            case 6:
                rig.live->clearAll();
                break;
            case 7:
                rig.live->setBackground(still);
                break;
            case 8:
                rig.live->showMedia(still, MediaCue::EndBehavior::holdLastFrame);
                break;
            case 9:
                rig.live->clearMediaUnlessLocked(LiveController::MediaLayer::background);
                break;
            case 10:
                rig.live->clearMediaUnlessLocked(LiveController::MediaLayer::foreground);
                break;
            case 11:
                rig.live->setMediaFit(random.bounded(2) ? MediaCue::Fit::fill : MediaCue::Fit::fit);
                break;
            case 12:
                rig.live->togglePlayPause();
                break;
            // Only 13 arrives here, as bounded(14) yields 0 to 13.
            default:
                rig.live->setShowsLogo(!rig.live->showsLogo());
                break;
            }
            // The windows draw and retire closed layers from the event loop,
            // as between an operator's key presses.
            if (step % 100 == 0)
                QCoreApplication::processEvents();
            // Step 2000 is also a multiple of 100, so events have just been processed; the short
            // wait lets more of them run before the baseline is read.
            if (step == kWarmUp) {
                QTest::qWait(50);
                warmedUp = residentBytes();
            }
        }
        QTest::qWait(200);
        const std::uint64_t finished = residentBytes();
        QVERIFY(warmedUp > 0);
        // The bound is added to the baseline instead of subtracting the readings, which are
        // unsigned and would wrap if memory had shrunk. With 200 MB after the warm-up, anything
        // below 296 MB passes. Where the resident size says nothing about leaks the comparison is
        // skipped.
        QVERIFY2(!residentSizeShowsLeaks || finished < warmedUp + kGrowthBoundBytes,
                 qPrintable(QStringLiteral("resident %1 MB after the warm-up, %2 MB at the end")
                                .arg(warmedUp >> 20)
                                .arg(finished >> 20)));

        const QString expected = shown(rig.live->state());
        QCOMPARE(shown(rig.outputs->state()), expected);
        // The cast gives null for a missing view or one of another type, and the check below stops
        // the test before it is used.
        auto* audience = dynamic_cast<SlideOutputViewAdapter*>(rig.outputs->audienceView(screens.at(1).id));
        QVERIFY(audience);
        QCOMPARE(shown(audience->view().state()), expected);
        QVERIFY(rig.outputs->stageView(screens.at(0).id));
    }
};

int main(int argc, char** argv)
{
    // Set before the application exists: with the basic loop Qt Quick renders on the main thread,
    // so processEvents in the test drives the drawing too.
    qputenv("QSG_RENDER_LOOP", "basic");
    // The screens are described before QGuiApplication is constructed, since that constructor
    // loads the platform plugin that provides them.
    useOffscreenScreens(
        {{QStringLiteral("left"), QRect(0, 0, 960, 540)}, {QStringLiteral("right"), QRect(960, 0, 960, 540)}});
    QGuiApplication app(argc, argv);
    tst_OutputStress test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OutputStress.moc"
