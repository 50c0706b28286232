/*
 * Checks what media, captures and web pages on air do to one another, and how a medium's stored
 * settings, address and playback reach the outputs. The tests build a LiveRig, drive its
 * controller by scripts or direct calls, then compare the controller's own state with what the
 * rig's outputs recorded. The outputs also serve as the source of events: the tests call the
 * callbacks installed on them as a player would. Parts of the controller are reached through
 * LiveParts where a test needs their own methods.
 */
#include "LiveFixtures.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <MediaKit/MediaBin/MediaSettings.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

// Qt Test runs the private slots in order of declaration; a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class tst_LiveMedia : public QObject {
    Q_OBJECT

private slots:
    // The organisation name decides where a default QSettings stores its values, so it is set
    // once, before init() first runs.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before every test function and again before each data row, so no row starts with
    // settings left by an earlier one.
    void init() { clearSettings(); }

    // What each on-air operation leaves of the others, after a slide over a
    // background with a foreground medium staged aside.
    void exclusions_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");

        // Leaves bg.mp4 behind slide 2, so a row that changes nothing ends with live=2 and
        // slide=s2.
        const QString base = "setbg:bg.mp4 go:2";
        // The live index stays at 2 while the slide leaves the picture: the text counts as
        // cleared, not as gone.
        QTest::newRow("show media") << base << "show:clip.mp4"
                                    << "live=2 black=0 cleared=1 bg=bg.mp4 fg=clip.mp4 capture=00 web=00 slide=-";
        // A new background drops the foreground medium, which would otherwise cover it, but does
        // not bring the cleared text back.
        QTest::newRow("set background") << base + " show:clip.mp4"
                                        << "setbg:other.mov"
                                        << "live=2 black=0 cleared=1 bg=other.mov fg=- capture=00 web=00 slide=-";
        // The set-up goes black first, to show that a capture lifts black as well as dropping the
        // slide index, the cleared flag and the foreground medium. The background stays.
        QTest::newRow("capture") << base + " show:clip.mp4 black"
                                 << "capture"
                                 << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=10 web=00 slide=-";
        // Capture and web page exclude each other: the page going on air sets the capture field
        // back to 00.
        QTest::newRow("web page") << base + " capture"
                                  << "web"
                                  << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=00 web=10 slide=-";
        // A slide does not end the foreground medium. It takes the text out of the cleared state
        // and both are on air together.
        QTest::newRow("slide over media")
            << base + " show:clip.mp4"
            << "go:3"
            << "live=3 black=0 cleared=0 bg=bg.mp4 fg=clip.mp4 capture=00 web=00 slide=s3";
        // Unlike a foreground medium, a capture does end when a slide goes live.
        QTest::newRow("slide over capture") << base + " capture"
                                            << "go:1"
                                            << "live=1 black=0 cleared=0 bg=bg.mp4 fg=- capture=00 web=00 slide=s1";
        // Slide 2 was given up when the capture began, so stopping the capture leaves just the
        // background.
        QTest::newRow("capture ends") << base + " capture"
                                      << "stopcapture"
                                      << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=00 web=00 slide=-";
        // The medium goes, but black stays 0 and the text stays cleared, so slide 2 does not
        // reappear unasked when a clip runs out.
        QTest::newRow("media ended black") << base + " show:clip.mp4"
                                           << "ended"
                                           << "live=2 black=0 cleared=1 bg=bg.mp4 fg=- capture=00 web=00 slide=-";
        // Audio is refused both as foreground and as background, so the picture is the one the
        // base script left, with slide s2 still showing.
        QTest::newRow("audio shown: nothing") << base << "show:hymn.mp3 setbg:hymn.m4a"
                                              << "live=2 black=0 cleared=0 bg=bg.mp4 fg=- capture=00 web=00 slide=s2";
    }

    void exclusions()
    {
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QString, expected);

        LiveRig rig(5);
        RUN_SCRIPT(rig, setup);
        RUN_SCRIPT(rig, operation);
        QStringList kept;
        // Other fields of the fingerprint are skipped, so the rows need not mention them. The kept
        // ones stay in the fingerprint's order, which the expected strings must follow.
        const QStringList wanted{"live", "black", "cleared", "bg", "fg", "capture", "web", "slide"};
        for (const QString& field : fingerprint(*rig.live).split(u' ')) {
            if (wanted.contains(field.section(u'=', 0, 0)))
                kept.append(field);
        }
        // Comparing the joined text also fails on a field that is missing, not just on one with a
        // wrong value.
        QCOMPARE(kept.join(u' '), expected);
        // The outputs show the same.
        QCOMPARE(rig.outputs->last().backgroundMedia, rig.live->backgroundMedia());
        QCOMPARE(rig.outputs->last().foregroundMedia, rig.live->foregroundMedia());
        QCOMPARE(rig.outputs->last().showsCapture, rig.live->captureLive());
    }

    void storedSettingsShapeTheCues()
    {
        QTemporaryDir dir;
        // Declared before the rig and so destroyed after it: the controller is handed the address
        // of this object.
        MediaSettings settings(QUrl::fromLocalFile(dir.filePath("media-settings.json")));
        const MediaItem loop = mediaItem("loop.mp4");
        settings.setFit(MediaCue::Fit::fill, loop.url);
        settings.setMuted(false, loop.url);
        settings.setEndBehavior(MediaCue::EndBehavior::black, loop.url);

        LiveRig rig(5, Mode::previewProgram);
        rig.live->setMediaSettings(&settings);
        rig.live->stageBackground(loop);
        // The caller asks for loop while black is stored, so the result shows which of the two was
        // used.
        rig.live->stageMedia(loop, MediaCue::EndBehavior::loop);

        // A background always loops; the stored fit and mute apply.
        const MediaCue background = *rig.live->stagedBackground();
        QCOMPARE(background.fit, MediaCue::Fit::fill);
        QVERIFY(!background.isMuted);
        QCOMPARE(background.endBehavior, MediaCue::EndBehavior::loop);
        // A foreground medium: the stored end behaviour wins over the caller's.
        QCOMPARE(rig.live->stagedMedia()->endBehavior, MediaCue::EndBehavior::black);
        QCOMPARE(rig.live->stagedMedia()->fit, MediaCue::Fit::fill);
        // Staging prewarms once per call, so the same file staged as background and as foreground
        // is listed twice.
        QCOMPARE(rig.outputs->prewarmed, (QList<QUrl>{loop.url, loop.url}));
    }

    // A background set straight on air is prewarmed as a staged one is; a
    // refused or an audio one is not.
    void aBackgroundSetOnAirIsPrewarmed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("prewarmed");
        QTest::newRow("video") << "loop.mp4" << false << true;
        QTest::newRow("picture") << "sky.png" << false << true;
        QTest::newRow("audio") << "hymn.mp3" << false << false;
        QTest::newRow("output locked") << "loop.mp4" << true << false;
    }

    void aBackgroundSetOnAirIsPrewarmed()
    {
        QFETCH(QString, file);
        QFETCH(bool, locked);
        QFETCH(bool, prewarmed);
        LiveRig rig(5);
        const MediaItem item = mediaItem(file);
        if (locked)
            rig.live->toggleOutputLock();
        rig.live->setBackground(item);
        // The exact list is compared, so prewarming the file twice would fail too.
        QCOMPARE(rig.outputs->prewarmed, prewarmed ? QList<QUrl>{item.url} : QList<QUrl>{});
        // The same flag serves here because a background that is not prewarmed in these rows did
        // not go on air either.
        QCOMPARE(rig.live->backgroundMedia().has_value(), prewarmed);
    }

    // After the media folder moved, the cues follow the files that moved; a
    // cue of a file elsewhere keeps its address, and the outputs get the new one.
    void cuesFollowAMovedMediaFolder()
    {
        LiveRig rig(5, Mode::previewProgram);
        rig.live->setBackground(mediaItem("loop.mp4"));
        // Built by hand so that its path lies outside the /media/ folder that the relocation below
        // handles.
        rig.live->stageMedia(MediaItem{QStringLiteral("/elsewhere/clip.mp4"),
                                       QUrl::fromLocalFile(QStringLiteral("/elsewhere/clip.mp4")),
                                       QStringLiteral("clip.mp4"),
                                       MediaCue::Kind::video,
                                       0,
                                       {}},
                             MediaCue::EndBehavior::holdLastFrame);
        rig.live->stageBackground(mediaItem("still.png"));
        // A copy taken before the move, as the controller's own cue changes with it.
        const MediaCue backgroundBefore = *rig.live->backgroundMedia();

        // Maps an old path to its new one, or gives nullopt for a file that did not move. The
        // prefix /media/ has seven characters, so /media/loop.mp4 is cut to loop.mp4 and becomes
        // /disk/media/loop.mp4.
        const MediaRelocation relocation = [](const QString& path) -> std::optional<QString> {
            if (!path.startsWith(QStringLiteral("/media/")))
                return std::nullopt;
            return QStringLiteral("/disk/media/") + path.mid(7);
        };
        QVERIFY(rig.live->relocateMedia(relocation));

        QCOMPARE(rig.live->backgroundMedia()->url, QUrl::fromLocalFile(QStringLiteral("/disk/media/loop.mp4")));
        // Only the address changes: fit, mute and end behaviour stay.
        MediaCue expected = backgroundBefore;
        expected.url = QUrl::fromLocalFile(QStringLiteral("/disk/media/loop.mp4"));
        QCOMPARE(*rig.live->backgroundMedia(), expected);
        QCOMPARE(rig.live->stagedBackground()->url, QUrl::fromLocalFile(QStringLiteral("/disk/media/still.png")));
        QCOMPARE(rig.live->stagedMedia()->url, QUrl::fromLocalFile(QStringLiteral("/elsewhere/clip.mp4")));
        // No other call comes in between, so the relocation itself must have sent the new address
        // to the outputs.
        QCOMPARE(rig.outputs->last().backgroundMedia, rig.live->backgroundMedia());
    }

    void transportPollingFollowsTheVideoOnAir()
    {
        LiveRig rig(5);
        QSignalSpy transport(rig.live.get(), &LiveController::transportChanged);
        // Set before any video is shown, so the first poll already finds 12.5 of 60 seconds and a
        // running player.
        rig.outputs->position = LiveOutputs::PlaybackPosition{12.5, 60};
        rig.outputs->playing = true;

        rig.live->setBackground(mediaItem("still.png"));
        // A still picture has no position to follow, so it must not start the polling.
        QVERIFY(!LiveParts(*rig.live).media().isTransportPolling());
        rig.live->showMedia(mediaItem("clip.mp4"), MediaCue::EndBehavior::holdLastFrame);
        QVERIFY(LiveParts(*rig.live).media().isTransportPolling());
        // The position arrives with a later poll, so this runs the event loop and retries until it
        // matches or times out.
        QTRY_COMPARE(rig.live->mediaCurrentTime(), 12.5);
        QCOMPARE(rig.live->mediaDuration(), 60.0);
        QVERIFY(rig.live->isMediaPlaying());

        // The foreground medium ends: the still background is left, polling stops and resets.
        LiveParts(*rig.live).media().handleMediaEndedBlack();
        QVERIFY(!LiveParts(*rig.live).media().isTransportPolling());
        QCOMPARE(rig.live->mediaCurrentTime(), 0.0);
        QCOMPARE(rig.live->mediaDuration(), 0.0);
        QVERIFY(!rig.live->isMediaPlaying());
        // A lower bound, because the number of polls that fit into the wait depends on timing.
        QVERIFY(transport.count() >= 2);
    }

    void mediaEndedCallbackFromTheOutputs()
    {
        LiveRig rig(5);
        rig.live->showMedia(mediaItem("clip.mp4"), MediaCue::EndBehavior::black);
        // The controller must have installed the callback; calling an empty one on the next line
        // would bring the test down.
        QVERIFY(rig.outputs->onMediaEndedRequestingBlack);
        rig.outputs->onMediaEndedRequestingBlack();
        QVERIFY(!rig.outputs->last().foregroundMedia);
    }

    // An output refused a medium's file (the media probe does not read it as
    // video or sound): the operator's message stands while that file is on
    // air, adjustments of it keep it, and a medium of another file drops it.
    void mediaRefusedByTheOutputsIsReported()
    {
        LiveRig rig(5);
        QSignalSpy transport(rig.live.get(), &LiveController::transportChanged);
        rig.live->setBackground(mediaItem("stream.mp4"));
        QVERIFY(rig.live->mediaRefusal().isEmpty());
        QVERIFY(rig.outputs->onMediaRefused);
        const QString message = QStringLiteral("“stream.mp4” 파일은 송출하지 않았습니다.");
        // Counted from here because setting the background may already have signalled a change.
        const int before = transport.count();
        rig.outputs->onMediaRefused(message);
        QCOMPARE(rig.live->mediaRefusal(), message);
        QCOMPARE(transport.count(), before + 1);
        // A second audience view says the same: nothing new to hear.
        rig.outputs->onMediaRefused(message);
        QCOMPARE(transport.count(), before + 1);

        // Mute and fit alter the cue but not its file, so the refusal still applies.
        rig.live->toggleMute();
        rig.live->setMediaFit(MediaCue::Fit::fill);
        QCOMPARE(rig.live->mediaRefusal(), message);

        rig.live->showMedia(mediaItem("clip.mp4"), MediaCue::EndBehavior::holdLastFrame);
        QVERIFY(rig.live->mediaRefusal().isEmpty());
    }

    void webPageAddress()
    {
        LiveRig rig(5, Mode::previewProgram);
        const QUrl page("https://example.org/order");
        LiveParts(*rig.live).captureAndPage().setWebPageURL(page);
        LiveParts(*rig.live).captureAndPage().setWebPageURL(page);
        // The address was set twice, yet the outputs heard of it once: setting the same address
        // again is not passed on.
        QCOMPARE(rig.outputs->webPages, (QList<std::optional<QUrl>>{page}));

        LiveParts(*rig.live).captureAndPage().stageWebPage();
        // Staging the page already makes the outputs take snapshots of it, before it is on air.
        QCOMPARE(rig.outputs->snapshotting, QList<bool>{true});
        rig.live->take();
        QVERIFY(rig.outputs->last().showsWebPage);
        QVERIFY(!rig.live->stagedWebPage());
        // Forgets the pushes so far, so that the count below covers the removal alone.
        rig.outputs->applied.clear();

        // Removing the address takes the page off air in one update.
        LiveParts(*rig.live).captureAndPage().setWebPageURL(std::nullopt);
        QCOMPARE(rig.pushes(), 1);
        QVERIFY(!rig.outputs->last().showsWebPage);
        QCOMPARE(rig.outputs->webPages.last(), std::optional<QUrl>());
        QCOMPARE(rig.outputs->snapshotting.last(), false);
    }
};

// Runs on a QCoreApplication, so the tests need no display. The generated .moc is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_LiveMedia)
#include "tst_LiveMedia.moc"
