#include "OutputViewFixtures.h"

#include <OutputKit/Media/MediaPlayback.h>
#include <OutputKit/Outputs/OutputQuickWindow.h>
#include <OutputKit/Media/PosterFrame.h>
#include <OutputKit/Outputs/SlideOutputView.h>

#include <Support/StreamDescriptions.h>
#include <Support/TestFiles.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int mediaTimeoutMs = 30000;

} // namespace

// A background or foreground cue goes to an audience view only as a file the
// media probe reads as video or sound: a playlist or stream description named
// like a video is refused before any player sees it, the operator is told
// why, and nothing it names is fetched. A real clip plays on the same path.
class TestMediaRefusal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VESPERON_REQUIRE_CLIP_TOOL();
        m_clip = makeClip(QDir(m_dir.path()), QStringLiteral("배경 영상.webm"), QStringLiteral("blue"), 60);
        QVERIFY(!m_clip.isEmpty());
    }

    void aStreamDescriptionIsRefusedNotPlayed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("foreground");
        QTest::newRow("HLS playlist as background .mp4") << "hls"
                                                         << "예배 배경.mp4" << false;
        QTest::newRow("HLS playlist as foreground .mov") << "hls"
                                                         << "clip.mov" << true;
        QTest::newRow("DASH manifest as background .mp4") << "dash"
                                                          << "loop.mp4" << false;
    }

    void aStreamDescriptionIsRefusedNotPlayed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, foreground);
        FakeHttpServer server;
        QVERIFY(server.listening);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, streamDescription(kind, server)));

        auto window = shownWindow(QSize(320, 180));
        QVERIFY(window);
        SlideOutputView& view = window->view();
        QStringList refusals;
        view.onMediaRefused = [&refusals](const QString& message) { refusals.append(message); };
        OutputState state;
        // Looping, as a background goes on air.
        const MediaCue cue =
            clipCue(path, foreground ? MediaCue::EndBehavior::holdLastFrame : MediaCue::EndBehavior::loop);
        if (foreground)
            state.foregroundMedia = cue;
        else
            state.backgroundMedia = cue;
        view.apply(state, false);

        QTRY_COMPARE_WITH_TIMEOUT(refusals.size(), 1, mediaTimeoutMs);
        QCOMPARE(refusals.first(), MediaPlayback::refusalText(cue.url));
        QVERIFY2(refusals.first().contains(name), qPrintable(refusals.first()));
        waitForQuiet(server);
        QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
        QVERIFY(!view.isMediaPlaying());
        // No player was given the file.
        if (QMediaPlayer* player = view.frameSourcePlayer())
            QVERIFY(player->source().isEmpty());
        // The cue stays what the controller sent; the picture stays black.
        QCOMPARE(foreground ? view.foregroundCue() : view.currentCue(), std::optional<MediaCue>(cue));
        QCOMPARE(refusals.size(), 1);
    }

    void aRealClipPlaysOnTheSamePath()
    {
        auto window = shownWindow(QSize(320, 180));
        QVERIFY(window);
        SlideOutputView& view = window->view();
        QStringList refusals;
        view.onMediaRefused = [&refusals](const QString& message) { refusals.append(message); };
        OutputState state;
        state.backgroundMedia = clipCue(m_clip);
        view.apply(state, false);
        QTRY_VERIFY_WITH_TIMEOUT(view.isMediaPlaying(), mediaTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(view.playbackPosition() && view.playbackPosition()->currentSeconds > 0.2,
                                 mediaTimeoutMs);
        QVERIFY(refusals.isEmpty());
    }

    // Still monitors take a poster of each clip with a player of their own.
    void aPosterIsNeverFetched()
    {
        FakeHttpServer server;
        QVERIFY(server.listening);
        const QString path = m_dir.filePath(QStringLiteral("poster.mp4"));
        QVERIFY(writeFile(path, streamDescription(QStringLiteral("hls"), server)));
        QObject context;
        std::optional<QImage> delivered;
        PosterFrame::load(QUrl::fromLocalFile(path), &context,
                          [&delivered](const QImage& picture) { delivered = picture; });
        waitForQuiet(server);
        QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
        // The poster's player gives up and goes, delivering nothing.
        QTRY_VERIFY_WITH_TIMEOUT(context.children().isEmpty(), PosterFrame::timeoutMs + 5000);
        QVERIFY(!delivered);
        QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestMediaRefusal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MediaRefusal.moc"
