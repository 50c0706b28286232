/*
 * Checks how the window controller passes media commands to its audience views, which view it asks
 * for an answer, and which pixel sizes a still is prepared in. TransportRig opens one recording
 * audience view per given display and, if asked, the share window; each view writes the calls it
 * receives into a shared ViewLog. The tests set a view's cue, audio flag or pixel size by hand,
 * call the controller, then read the log or the returned value. The log is emptied after setup, so
 * it holds only calls made by the test.
 */
#include "RecordingViews.h"
#include "SilentCursorBackend.h"

#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <Platform/Processes/ProcessPools.h>
#include <RenderKit/Pictures/StillImageCache.h>

#include <QGuiApplication>
#include <QThreadPool>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

// Makes the optional display id usable as a QTest data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// Displays side by side, 1920 pixels wide each, in the order given.
class FixedDisplays final : public DisplayProvider {
public:
    explicit FixedDisplays(const QList<quint32>& ids)
    {
        int x = 0;
        for (const quint32 id : ids) {
            list.append({id, QStringLiteral("display %1").arg(id), QRect(x, 0, 1920, 1080), nullptr});
            x += 1920;
        }
    }
    QList<DisplayScreen> screens() const override { return list; }
    std::optional<quint32> mainDisplay() const override
    {
        return list.isEmpty() ? std::nullopt : std::optional<quint32>(list.first().id);
    }
    QPoint pointerPosition() const override { return {-10000, -10000}; }

    QList<DisplayScreen> list;
};

// An output window controller over recording views. The first display is the
// operator's; the audience displays are the others.
struct TransportRig {
    // The log comes before outputs so that it is destroyed after the views that write into it
    // through the pointer handed to the factory.
    ViewLog log;
    CountingSleepBlocker::Counts sleep;
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(), [](const QList<std::uint32_t>&) {}};
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 20ms};
    std::unique_ptr<OutputWindowController> outputs;

    TransportRig(const QList<quint32>& audienceDisplays, bool share)
    {
        QList<quint32> ids{1};
        ids.append(audienceDisplays);
        outputs = std::make_unique<OutputWindowController>(
            std::make_unique<FixedDisplays>(ids), std::make_unique<RecordingViewFactory>(&log),
            std::make_unique<CountingSleepBlocker>(&sleep), watchdog, concealer);
        for (const quint32 id : audienceDisplays) {
            OutputConfiguration configuration;
            configuration.displayID = id;
            configuration.role = OutputRole::audience;
            configuration.isEnabled = true;
            outputs->configure(configuration);
        }
        if (share)
            outputs->showShareWindow(SlideTheme::sanctuary());
        log.calls.clear();
    }

    RecordingAudienceView* audience(quint32 id) const
    {
        return static_cast<RecordingAudienceView*>(outputs->audienceView(id));
    }
    RecordingAudienceView* share() const { return static_cast<RecordingAudienceView*>(outputs->shareView()); }
    // Every audience view says it is not the audio output.
    void clearAudioFlags()
    {
        // Opening the windows lets the controller pick an audio output; the flags are taken back
        // so that a test can say which view has the sound.
        for (RecordingAudienceView* view : log.audiences)
            view->audioOutput = false;
        log.calls.clear();
    }
};

MediaCue cueFor(const QString& name, bool muted, double volume, MediaCue::Fit fit)
{
    MediaCue cue = MediaCue::standalone(QUrl::fromLocalFile(QStringLiteral("/media/") + name));
    cue.isMuted = muted;
    cue.volume = volume;
    cue.fit = fit;
    return cue;
}

} // namespace

class tst_OutputTransport : public QObject {
    Q_OBJECT

private slots:
    void commandsReachViewsInDisplayOrderThenShare_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("logged");

        QTest::newRow("pause") << "pause"
                               << "pause";
        QTest::newRow("resume") << "resume"
                                << "resume";
        QTest::newRow("restart") << "restart"
                                 << "restart";
        // The right column is what a view logs after its own name, arguments included: 12.5 and
        // 0.25 are passed below, and Fit::stretch is logged as 2.
        QTest::newRow("seek") << "seek"
                              << "seek 12.5";
        QTest::newRow("mute") << "mute"
                              << "mute";
        QTest::newRow("volume") << "volume"
                                << "volume 0.25";
        QTest::newRow("fit") << "fit"
                             << "fit 2";
    }
    void commandsReachViewsInDisplayOrderThenShare()
    {
        QFETCH(QString, command);
        QFETCH(QString, logged);

        // Display 5 is opened before 2 and the share window last, so a log starting with 2 shows
        // that commands go by display id and not by the order of opening.
        TransportRig rig({5, 2}, true);
        rig.clearAudioFlags();
        // A row whose command has no branch here calls nothing, and the comparison then fails on
        // an empty log.
        if (command == "pause")
            rig.outputs->pauseMedia();
        else if (command == "resume")
            rig.outputs->resumeMedia();
        else if (command == "restart")
            rig.outputs->restartMedia();
        else if (command == "seek")
            rig.outputs->seekMedia(12.5);
        else if (command == "mute")
            rig.outputs->setMediaMuted(true);
        else if (command == "volume")
            rig.outputs->setMediaVolume(0.25);
        else if (command == "fit")
            rig.outputs->setMediaFit(MediaCue::Fit::stretch);

        QCOMPARE(rig.log.calls, (QStringList{"audience 2 " + logged, "audience 5 " + logged, "share " + logged}));
    }

    void answersComeFromThePrimaryView_data()
    {
        QTest::addColumn<std::optional<quint32>>("audioDisplay");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("answering");

        // The rule under test: the view marked as audio output answers, else the lowest display
        // id, else the share window.
        QTest::newRow("lowest display without audio flag") << std::optional<quint32>() << true << "audience 2";
        QTest::newRow("the audio output display") << std::optional<quint32>(5) << true << "audience 5";
        QTest::newRow("share view without displays") << std::optional<quint32>() << true << "share";
    }
    void answersComeFromThePrimaryView()
    {
        QFETCH(std::optional<quint32>, audioDisplay);
        QFETCH(bool, share);
        QFETCH(QString, answering);

        // The last row has the same inputs as the first; the expected name alone decides that it
        // runs without audience displays.
        const bool withDisplays = answering != "share";
        TransportRig rig(withDisplays ? QList<quint32>{5, 2} : QList<quint32>{}, share);
        rig.clearAudioFlags();
        // Each view carries a different cue, so the answer tells which view gave it.
        int index = 0;
        for (RecordingAudienceView* view : rig.log.audiences) {
            ++index;
            // In log order the views get unmuted 0.1, muted 0.2, unmuted 0.3, so mute and volume
            // identify the view. The fit is the same for every view and only has to differ from
            // the neutral answer.
            view->cue = cueFor(view->name + ".mp4", index % 2 == 0, 0.1 * index, MediaCue::Fit::fill);
            if (audioDisplay && view->displayID == audioDisplay)
                view->audioOutput = true;
        }
        RecordingAudienceView* expected = nullptr;
        for (RecordingAudienceView* view : rig.log.audiences) {
            if (view->name == answering)
                expected = view;
        }
        QVERIFY(expected);

        QCOMPARE(rig.outputs->mediaIsMuted(), expected->cue->isMuted);
        QCOMPARE(rig.outputs->mediaVolume(), expected->cue->volume);
        QCOMPARE(rig.outputs->mediaFit(), MediaCue::Fit::fill);
        QVERIFY(rig.outputs->hasPlaybackTarget());
    }

    void withoutViewsCommandsDoNothingAndAnswersAreNeutral()
    {
        TransportRig rig({}, false);
        QVERIFY(!rig.outputs->hasPlaybackTarget());
        QVERIFY(!rig.outputs->mediaPlaybackPosition());
        QVERIFY(!rig.outputs->isMediaPlaying());
        // With nothing to ask, the answers are fixed: muted, full volume, Fit::fit, and no
        // position. Callers need no check for a target first.
        QVERIFY(rig.outputs->mediaIsMuted());
        QCOMPARE(rig.outputs->mediaVolume(), 1.0);
        QCOMPARE(rig.outputs->mediaFit(), MediaCue::Fit::fit);
        QVERIFY(!rig.outputs->hasPlayableMedia());
        rig.outputs->pauseMedia();
        rig.outputs->restartMedia();
        rig.outputs->setMediaMuted(false);
        QCOMPARE(rig.log.calls, QStringList());
        QVERIFY(rig.outputs->audioStates().isEmpty());
    }

    void audioStatesListEveryDisplayWithAPlayer()
    {
        TransportRig rig({5, 2}, true);
        rig.audience(2)->audio = AudienceDisplayView::AudioState{true, 0.5f, false};
        rig.audience(5)->audio = AudienceDisplayView::AudioState{false, 1.0f, true};
        // The share view gets a player state as well, but the list holds displays only, so it must
        // not appear in the result.
        rig.share()->audio = AudienceDisplayView::AudioState{false, 1.0f, false};

        QList<OutputWindowController::DisplayAudio> states = rig.outputs->audioStates();
        std::sort(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.displayID < b.displayID; });
        QCOMPARE(states, (QList<OutputWindowController::DisplayAudio>{{2, true, 0.5f, false}, {5, false, 1.0f, true}}));
    }

    void stillsArePrewarmedOncePerDistinctPixelSize_data()
    {
        QTest::addColumn<QList<double>>("viewSizes");
        QTest::addColumn<QList<double>>("expected");

        QTest::newRow("two views of one size") << QList<double>{3840, 3840} << QList<double>{3840};
        QTest::newRow("two sizes") << QList<double>{1920, 3840} << QList<double>{1920, 3840};
    }
    void stillsArePrewarmedOncePerDistinctPixelSize()
    {
        QFETCH(QList<double>, viewSizes);
        QFETCH(QList<double>, expected);

        QList<quint32> ids;
        for (int i = 0; i < viewSizes.size(); ++i)
            ids.append(quint32(10 + i));
        TransportRig rig(ids, false);
        // The sizes are set after the windows are open, and the controller reads them from the
        // views when asked. Equal sizes fold into one, so 3840 twice asks for one picture.
        for (int i = 0; i < viewSizes.size(); ++i)
            rig.audience(ids.at(i))->pixelSize = viewSizes.at(i);
        QCOMPARE(rig.outputs->stillPrewarmSizes(), expected);

        QTemporaryDir dir;
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = dir.filePath(QStringLiteral("still.png"));
        QVERIFY(picture.save(path));
        const QUrl url = QUrl::fromLocalFile(path);
        // The cache is shared by the whole process and may hold pictures from earlier rows, so
        // only the difference is compared.
        const qsizetype before = StillImageCache::count();

        rig.outputs->prewarm(url);
        // The pictures appear in the cache some time after prewarm returns, hence the polling. The
        // count is taken after all expected sizes are there, so an extra picture finished by then
        // shows up.
        for (const double size : expected)
            QTRY_VERIFY_WITH_TIMEOUT(StillImageCache::contains(url, size), 20000);
        QCOMPARE(StillImageCache::count() - before, qsizetype(expected.size()));
    }

    // A view outside the windows (the program mirror) adds its size while its owner lives.
    void stillViewerAddsItsSizeWhileItLives()
    {
        TransportRig rig({10}, false);
        rig.audience(10)->pixelSize = 1920;
        auto owner = std::make_unique<QObject>();
        double mirrorSize = 640;
        // The viewer is tied to the owner object, whose destruction takes it out. Its 640 comes
        // before the display's 1920 although it was added later, as the sizes are listed in
        // ascending order.
        rig.outputs->addStillViewer(owner.get(), [&mirrorSize] { return mirrorSize; });
        QCOMPARE(rig.outputs->stillPrewarmSizes(), (QList<double>{640, 1920}));
        // Asked each time: a resized mirror is prewarmed at its new size.
        mirrorSize = 1920;
        QCOMPARE(rig.outputs->stillPrewarmSizes(), QList<double>{1920});
        // A size no display has: were the viewer still asked after its owner is gone, 800 would
        // show up in the list.
        mirrorSize = 800;
        owner.reset();
        QCOMPARE(rig.outputs->stillPrewarmSizes(), QList<double>{1920});
    }

    void audioFilesArePrewarmedNowhere()
    {
        TransportRig rig({2}, false);
        const qsizetype before = StillImageCache::count();
        rig.outputs->prewarm(QUrl::fromLocalFile(QStringLiteral("/media/hymn.mp3")));
        // Waits for the background pool, so that a picture job started by mistake would have
        // finished before the cache is counted.
        ProcessPools::background().waitForDone(20000);
        QCOMPARE(StillImageCache::count(), before);
        QCOMPARE(rig.log.calls, QStringList());
    }
};

QTEST_MAIN(tst_OutputTransport)
#include "tst_OutputTransport.moc"
