#include "OutputViewFixtures.h"

#include <OutputKit/Media/MediaPlayback.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int mediaTimeoutMs = 30000;

} // namespace

// The operator's mute, volume and fit on a clip that plays in front of a
// looping background, as the live controller sends them: the outputs change
// the clip in place, then the next (unrelated) output update carries the
// adjusted cue. The clip must keep running, not start again.
class TestMediaAdjustments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!clipToolAvailable())
            return;
        m_background = makeClip(QDir(m_dir.path()), QStringLiteral("blue.webm"), QStringLiteral("blue"), 60);
        m_clip = makeClip(QDir(m_dir.path()), QStringLiteral("red.webm"), QStringLiteral("red"), 90);
        QVERIFY(!m_background.isEmpty());
        QVERIFY(!m_clip.isEmpty());
    }

    void adjustingTheClipInFrontKeepsItRunning_data()
    {
        QTest::addColumn<QString>("adjustment");

        QTest::newRow("mute") << "mute";
        QTest::newRow("volume") << "volume";
        QTest::newRow("fit") << "fit";
        QTest::newRow("end behaviour") << "end";
    }
    void adjustingTheClipInFrontKeepsItRunning()
    {
        QFETCH(QString, adjustment);
        VESPERON_REQUIRE_CLIP_TOOL();

        auto window = shownWindow(QSize(320, 180));
        QVERIFY(window);
        SlideOutputView& view = window->view();
        view.setIsAudioOutput(true);
        OutputState state;
        state.backgroundMedia = clipCue(m_background);
        state.foregroundMedia = clipCue(m_clip, MediaCue::EndBehavior::holdLastFrame, MediaCue::Fit::fit, false, 1.0);
        view.apply(state, false);
        QTRY_VERIFY_WITH_TIMEOUT(view.isMediaPlaying(), mediaTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(view.playbackPosition() && view.playbackPosition()->currentSeconds > 0.3,
                                 mediaTimeoutMs);
        const quint64 generation = view.mediaGeneration();
        const std::optional<MediaCue> background = view.currentCue();

        // What the controller does: the outputs first, then its own cue.
        MediaCue adjusted = *state.foregroundMedia;
        if (adjustment == "mute") {
            view.setMuted(true);
            adjusted.isMuted = true;
        } else if (adjustment == "volume") {
            view.setVolume(0.4);
            adjusted.volume = 0.4;
        } else if (adjustment == "fit") {
            view.setFit(MediaCue::Fit::fill);
            adjusted.fit = MediaCue::Fit::fill;
        } else {
            adjusted.endBehavior = MediaCue::EndBehavior::loop;
        }
        // The clip in front took it; the hidden background did not.
        QCOMPARE(view.currentCue(), background);
        state.foregroundMedia = adjusted;
        state.showsLogo = !state.showsLogo;
        view.apply(state, false);

        QCOMPARE(view.mediaGeneration(), generation);
        QCOMPARE(view.foregroundCue(), std::optional<MediaCue>(adjusted));
        QVERIFY(view.isMediaPlaying());
        QVERIFY(view.playbackPosition()->currentSeconds > 0.3);
    }

    void theAdapterAnswersFromTheClipInFront()
    {
        VESPERON_REQUIRE_CLIP_TOOL();
        SlideOutputViewAdapter adapter(SlideTheme::sanctuary());
        OutputState state;
        state.backgroundMedia = clipCue(m_background);
        adapter.apply(state, false);
        QCOMPARE(adapter.mediaCue()->url, QUrl::fromLocalFile(m_background));
        state.foregroundMedia = clipCue(m_clip, MediaCue::EndBehavior::loop, MediaCue::Fit::actualSize, false, 0.5);
        adapter.apply(state, false);
        QCOMPARE(adapter.mediaCue(), state.foregroundMedia);
        adapter.setMediaMuted(true);
        QVERIFY(adapter.mediaCue()->isMuted);
        QVERIFY(adapter.hasPlayableMedia());
        // Not in a window: its longer side, sized for a high-density screen.
        const double longer = std::max(adapter.view().width(), adapter.view().height());
        QVERIFY(longer > 0);
        QCOMPARE(adapter.stillPixelSize(), longer * 2.0);
    }

private:
    QTemporaryDir m_dir;
    QString m_background;
    QString m_clip;
};

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestMediaAdjustments test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MediaAdjustments.moc"
