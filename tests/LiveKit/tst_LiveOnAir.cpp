/*
 * Drives a LiveController through short command scripts and checks which picture items stay on air
 * or staged, and how many updates reach the recording outputs. Tests build a LiveRig, run a setup
 * script, often empty the recorded updates, perform one operation, then compare part of the
 * controller's fingerprint as text. The rig's fake outputs work both ways: they record updates and
 * transport commands, and their flags feed answers such as muted, playing or capturing back to the
 * controller. Such flags must therefore be set before the call that reads them.
 */
#include "LiveFixtures.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <MediaKit/MediaBin/MediaSettings.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

// Lets the enum travel through QVariant, which the Mode columns and QFETCH(Mode, ...) of the data
// tables depend on. The macro has to stand at global scope, outside the anonymous namespace below;
// the alias Mode names the same type, so one declaration serves both spellings.
Q_DECLARE_METATYPE(LiveController::OutputMode)

namespace {

// The named fields of the controller's fingerprint, in its order.
QString fields(const LiveController& live, const QStringList& names)
{
    // The loop runs over the fingerprint, not over the names, so expected strings must list fields
    // in fingerprint order whatever order the caller passes. A name the fingerprint lacks is
    // dropped silently and shows up only as a shorter string in the comparison.
    QStringList kept;
    for (const QString& field : fingerprint(live).split(u' ')) {
        // Matches on the part before the first equals sign: "capture=10" is tested as "capture"
        // and kept whole, value included.
        if (names.contains(field.section(u'=', 0, 0)))
            kept.append(field);
    }
    return kept.join(u' ');
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one named like it plus
// "_data", calling the test once per row. A renamed test must have its data slot renamed with it.
class tst_LiveOnAir : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. A default-constructed QSettings derives its storage place
    // from the organization name, so the name has to be in place before anything opens settings.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Qt Test calls this before each test function and again before each data row, so stored
    // settings cannot leak from one row to the next.
    void init() { clearSettings(); }

    // What putting each item on air leaves of the others; "capture" and "web"
    // read on air, then staged.
    void onAirExclusions_data()
    {
        // Column names and types must match the QFETCH lines of the test exactly; a mismatch is
        // reported when the test runs, not when it is compiled.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("pushes");

        // Fills the picture with a background, slide 4 and a foreground medium, so a row built on
        // it shows which of the three survive the operation.
        const QString full = "setbg:bg.mp4 go:4 show:clip.mp4";
        // The setup ends with a clear, yet cleared=0 is expected: putting the capture on air lifts
        // the clear. The background stays underneath, while slide and foreground are gone.
        QTest::newRow("capture over slide, foreground and background")
            << Mode::direct << "setbg:bg.mp4 go:4 show:clip.mp4 clear"
            << "capture"
            << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=10 web=00" << 1;
        // The swap must arrive as one update. Two would mean that the outputs briefly got a
        // picture with neither item, or with both.
        QTest::newRow("web page over capture") << Mode::direct << full + " capture"
                                               << "web"
                                               << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=00 web=10" << 1;
        QTest::newRow("capture over web page") << Mode::direct << full + " web"
                                               << "capture"
                                               << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=10 web=00" << 1;
        // With no slide on air, the medium replacing the page is expected to leave cleared=1,
        // whereas capture and page rows expect cleared=0.
        QTest::newRow("medium over web page")
            << Mode::direct << "setbg:bg.mp4 web"
            << "show:clip.mp4"
            << "live=- black=0 cleared=1 bg=bg.mp4 fg=clip.mp4 capture=00 web=00" << 1;
        QTest::newRow("background keeps capture")
            << Mode::direct << "capture"
            << "setbg:other.mov"
            << "live=- black=0 cleared=0 bg=other.mov fg=- capture=10 web=00" << 1;
        // Black lies over the picture rather than replacing it, so the page keeps its on-air flag:
        // web=10 beside black=1.
        QTest::newRow("black keeps the web page") << Mode::direct << "web"
                                                  << "black"
                                                  << "live=- black=1 cleared=0 bg=- fg=- capture=00 web=10" << 1;
        // Unlike a plain clear, which leaves bg.mp4 in the first row, this one removes the
        // background too, still in a single update.
        QTest::newRow("clear-all takes everything") << Mode::direct << full + " web"
                                                    << "clearall"
                                                    << "live=- black=0 cleared=1 bg=- fg=- capture=00 web=00" << 1;
        // The result is capture=10, not 01: this script command bypasses staging even in preview
        // mode. Staging has its own command, stagecapture.
        QTest::newRow("capture live at once in preview mode")
            << Mode::previewProgram << "setbg:bg.mp4"
            << "capture"
            << "live=- black=0 cleared=0 bg=bg.mp4 fg=- capture=10 web=00" << 1;
        // The staged flag goes from 01 to 00 while the picture on air stays as it was, hence no
        // update.
        QTest::newRow("stopping a staged capture pushes nothing")
            << Mode::previewProgram << "stagecapture"
            << "stopcapture"
            << "live=- black=0 cleared=0 bg=- fg=- capture=00 web=00" << 0;
        // The lock is set after slide 1 is on air, so the slide must still be there and the
        // refused capture must not cause an update.
        QTest::newRow("locked capture changes nothing") << Mode::direct << "go:1 lock"
                                                        << "capture"
                                                        << "live=1 black=0 cleared=0 bg=- fg=- capture=00 web=00" << 0;
    }
    void onAirExclusions()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        QFETCH(int, pushes);

        LiveRig rig(6, mode);
        RUN_SCRIPT(rig, setup);
        // Forgets the updates caused by the setup, so that the count below belongs to the
        // operation alone.
        rig.outputs->applied.clear();
        RUN_SCRIPT(rig, operation);

        QCOMPARE(fields(*rig.live, {"live", "black", "cleared", "bg", "fg", "capture", "web"}), expected);
        QCOMPARE(rig.pushes(), pushes);
        // The recorded list was emptied above, so last() has something to return only when the
        // operation pushed an update.
        if (pushes > 0) {
            // The fingerprint proves the controller's own state; these comparisons prove that the
            // update handed to the outputs agrees with it.
            QCOMPARE(rig.outputs->last().showsCapture, rig.live->captureLive());
            QCOMPARE(rig.outputs->last().showsWebPage, rig.live->webPageLive());
            QCOMPARE(rig.outputs->last().foregroundMedia, rig.live->foregroundMedia());
        }
    }

    // What staging each item does to the other staged items.
    void stagedExclusions_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");

        // Stages a slide, a background and a foreground medium together, so the rows below show
        // which of them a capture or page pushes out.
        const QString staged = "stage:2 bg:bg.mp4 media:clip.mp4";
        // Slide and foreground medium give way, the staged background stays. The second digit
        // carries the staged state, so the result reads capture=01.
        QTest::newRow("stage capture") << Mode::previewProgram << staged << "stagecapture"
                                       << "preview=- blank=0 stagedbg=bg.mp4 stagedfg=- capture=01 web=00";
        QTest::newRow("stage web page") << Mode::previewProgram << staged + " stagecapture"
                                        << "stageweb"
                                        << "preview=- blank=0 stagedbg=bg.mp4 stagedfg=- capture=00 web=01";
        // The preview is empty although the setup staged slide 2: staging the page had already
        // removed it, and the medium does not bring it back.
        QTest::newRow("stage medium after web page")
            << Mode::previewProgram << "stage:2 stageweb"
            << "media:clip.mp4"
            << "preview=- blank=0 stagedbg=- stagedfg=clip.mp4 capture=00 web=00";
        // Two rules in one row: staging slide 3 ends the blank, and a medium staged afterwards
        // leaves that slide in place.
        QTest::newRow("stage medium keeps the slide") << Mode::previewProgram << "blank stage:3"
                                                      << "media:clip.mp4"
                                                      << "preview=3 blank=0 stagedbg=- stagedfg=clip.mp4 capture=00 "
                                                         "web=00";
        QTest::newRow("stage slide after capture") << Mode::previewProgram << "stagecapture"
                                                   << "stage:1"
                                                   << "preview=1 blank=0 stagedbg=- stagedfg=- capture=00 web=00";
        // Direct mode has no staging, so the command must leave both digits at 0 rather than put
        // the capture on air.
        QTest::newRow("stage capture in direct mode") << Mode::direct << ""
                                                      << "stagecapture"
                                                      << "preview=- blank=0 stagedbg=- stagedfg=- capture=00 web=00";
        QTest::newRow("stage web page in direct mode") << Mode::direct << ""
                                                       << "stageweb"
                                                       << "preview=- blank=0 stagedbg=- stagedfg=- capture=00 web=00";
    }
    void stagedExclusions()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QString, expected);

        LiveRig rig(6, mode);
        RUN_SCRIPT(rig, setup);
        rig.outputs->applied.clear();
        RUN_SCRIPT(rig, operation);
        QCOMPARE(fields(*rig.live, {"preview", "blank", "stagedbg", "stagedfg", "capture", "web"}), expected);
        // Staging never changes the picture on air.
        QCOMPARE(rig.pushes(), 0);
    }

    void fastSnapshotsFollowTheLiveOrStagedPage()
    {
        LiveRig rig(4, Mode::previewProgram);
        LiveParts(*rig.live).captureAndPage().setWebPageURL(QUrl(QStringLiteral("https://example.org/live")));
        RUN_SCRIPT(rig, "stageweb");
        // The list holds the switches sent to the outputs, so comparing it whole also proves that
        // no extra switch was sent.
        QCOMPARE(rig.outputs->snapshotting, QList<bool>{true});
        RUN_SCRIPT(rig, "media:clip.mp4");
        // Staging the medium removes the staged page. As the page is not live either, fast
        // snapshots are switched off.
        QCOMPARE(rig.outputs->snapshotting, (QList<bool>{true, false}));
        // The take puts the page on air, the second stageweb stages it again, and the medium then
        // removes just the staged flag. One of the two reasons for fast snapshots remains, so the
        // last switch must still be true.
        RUN_SCRIPT(rig, "stageweb take stageweb media:clip.mp4");
        // Live: the staged flag going away keeps the fast snapshots.
        QCOMPARE(rig.outputs->snapshotting.last(), true);
    }

    // The transport acts on what is heard: the foreground medium while one is
    // on air. Its cue is updated without an output update, and the next
    // update carries that same cue, so the outputs keep the clip running.
    void adjustmentsActOnTheMediumInFront_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("adjustment");
        // Says which cue must change, "fg" or "bg"; the test checks that the other one stays equal
        // to its earlier value.
        QTest::addColumn<QString>("changedCue");
        QTest::addColumn<QString>("transport");

        QTest::newRow("mute the foreground") << "setbg:bg.mp4 show:clip.mp4"
                                             << "mute"
                                             << "fg"
                                             << "mute";
        // A background starts out muted here, so the first toggle has to send "unmute".
        QTest::newRow("unmute the muted background") << "setbg:bg.mp4"
                                                     << "mute"
                                                     << "bg"
                                                     << "unmute";
        QTest::newRow("volume of the foreground") << "setbg:bg.mp4 show:clip.mp4"
                                                  << "volume"
                                                  << "fg"
                                                  << "volume 0.3";
        // "fit 2" is how the outputs record the stretch fit that the test sets.
        QTest::newRow("fit of the foreground") << "setbg:bg.mp4 show:clip.mp4"
                                               << "fit"
                                               << "fg"
                                               << "fit 2";
        QTest::newRow("fit of the background") << "setbg:bg.mp4"
                                               << "fit"
                                               << "bg"
                                               << "fit 2";
    }
    void adjustmentsActOnTheMediumInFront()
    {
        QFETCH(QString, setup);
        QFETCH(QString, adjustment);
        QFETCH(QString, changedCue);
        QFETCH(QString, transport);

        LiveRig rig(4);
        RUN_SCRIPT(rig, setup);
        // The outputs answer from the cue in front, as the real views do.
        const MediaCue front = *rig.live->mediaOnAir();
        // The toggle's direction follows this flag: false for the foreground row gives "mute",
        // true for the background row gives "unmute".
        rig.outputs->mutedFlag = front.isMuted;
        // In the rows without a foreground this is empty, and the later comparison then proves
        // that the adjustment did not create one.
        const std::optional<MediaCue> otherBefore =
            changedCue == "fg" ? rig.live->backgroundMedia() : rig.live->foregroundMedia();
        rig.outputs->applied.clear();

        // Any word other than "mute" and "volume" ends up in the fit branch, here and in the
        // checks below. A new kind of adjustment needs its own branch in both places.
        if (adjustment == "mute")
            rig.live->toggleMute();
        else if (adjustment == "volume")
            rig.live->setMediaVolume(0.3);
        else
            rig.live->setMediaFit(MediaCue::Fit::stretch);

        // Comparing the whole list proves that exactly one command was sent.
        QCOMPARE(rig.outputs->transport, QStringList{transport});
        QCOMPARE(rig.pushes(), 0);
        const MediaCue changed = changedCue == "fg" ? *rig.live->foregroundMedia() : *rig.live->backgroundMedia();
        const std::optional<MediaCue> other =
            changedCue == "fg" ? rig.live->backgroundMedia() : rig.live->foregroundMedia();
        QCOMPARE(other, otherBefore);
        // front is a copy taken before the change, so it still holds the old mute state to compare
        // against.
        if (adjustment == "mute")
            QCOMPARE(changed.isMuted, !front.isMuted);
        else if (adjustment == "volume")
            QCOMPARE(changed.volume, 0.3);
        else
            QCOMPARE(changed.fit, MediaCue::Fit::stretch);

        // The next unrelated update hands the outputs the adjusted cue.
        RUN_SCRIPT(rig, "logo");
        // The count has run since before the adjustment, so 1 means that the logo command alone
        // caused an update.
        QCOMPARE(rig.pushes(), 1);
        // QCOMPARE wants both sides to have the same type, hence the wrapping of the plain cue in
        // an optional.
        QCOMPARE(changedCue == "fg" ? rig.outputs->last().foregroundMedia : rig.outputs->last().backgroundMedia,
                 std::optional<MediaCue>(changed));
    }

    void muteTogglesBackAndForth()
    {
        LiveRig rig(4);
        RUN_SCRIPT(rig, "setbg:bg.mp4 show:clip.mp4");
        // Set once for three toggles, so the second and third have to work from the state the
        // previous one left.
        rig.outputs->mutedFlag = false;
        rig.live->toggleMute();
        rig.live->toggleMute();
        rig.live->toggleMute();
        QCOMPARE(rig.outputs->transport, (QStringList{"mute", "unmute", "mute"}));
        QVERIFY(rig.live->foregroundMedia()->isMuted);
        // The background was muted from the start. Had the three toggles landed on it instead, it
        // would now be unmuted, so this proves it was left alone.
        QVERIFY(rig.live->backgroundMedia()->isMuted);
    }

    void muteWithNothingOnAirStoresNothing()
    {
        QTemporaryDir dir;
        // Locals are destroyed in reverse order: the rig goes first, then the settings it points
        // to, then the directory holding their file. Keep this order of declaration.
        MediaSettings settings(QUrl::fromLocalFile(dir.filePath(QStringLiteral("media-settings.json"))));
        LiveRig rig(4);
        rig.live->setMediaSettings(&settings);
        rig.live->toggleMute();
        // The command still goes to the outputs; what must not happen is a cue appearing or an
        // entry being written.
        QCOMPARE(rig.outputs->transport, QStringList{"unmute"});
        QVERIFY(!rig.live->mediaOnAir());
        QVERIFY(!settings.entry(mediaItem("clip.mp4").url));
    }

    void muteAndFitAreRememberedPerFileVolumeIsNot()
    {
        QTemporaryDir dir;
        MediaSettings settings(QUrl::fromLocalFile(dir.filePath(QStringLiteral("media-settings.json"))));
        LiveRig rig(4);
        // Attached before the clip is shown, so the adjustments below have somewhere to be
        // remembered.
        rig.live->setMediaSettings(&settings);
        RUN_SCRIPT(rig, "show:clip.mp4");
        rig.outputs->mutedFlag = false;
        rig.live->toggleMute();
        rig.live->setMediaFit(MediaCue::Fit::fill);
        rig.live->setMediaVolume(0.2);

        const std::optional<MediaSettings::Entry> entry = settings.entry(mediaItem("clip.mp4").url);
        QVERIFY(entry);
        // Mute and fit are optional in an entry, so a file can have one remembered without the
        // other; the comparison therefore wraps the expected value.
        QCOMPARE(entry->isMuted, std::optional<bool>(true));
        QCOMPARE(entry->fit, std::optional<MediaCue::Fit>(MediaCue::Fit::fill));
        // Shown again: the remembered mute and fit, full volume.
        RUN_SCRIPT(rig, "go:1 show:clip.mp4");
        QVERIFY(rig.live->foregroundMedia()->isMuted);
        QCOMPARE(rig.live->foregroundMedia()->fit, MediaCue::Fit::fill);
        // The volume was set to 0.2 above, so 1.0 proves that the new cue did not inherit it.
        QCOMPARE(rig.live->foregroundMedia()->volume, 1.0);
    }

    void foregroundEndBehaviour_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<QString>("expected");

        // Unlike mute, volume and fit, which go out as transport commands, the end behaviour
        // reaches the outputs through a regular update, hence one push.
        QTest::newRow("with a foreground medium") << "setbg:bg.mp4 show:clip.mp4" << 1 << "loop";
        // The setting must not fall through to the background: no update, and the background cue
        // stays equal to its earlier copy.
        QTest::newRow("with only a background") << "setbg:bg.mp4" << 0 << "-";
    }
    void foregroundEndBehaviour()
    {
        QFETCH(QString, setup);
        QFETCH(int, pushes);
        QFETCH(QString, expected);

        LiveRig rig(4);
        RUN_SCRIPT(rig, setup);
        const std::optional<MediaCue> background = rig.live->backgroundMedia();
        rig.outputs->applied.clear();
        rig.live->setForegroundEndBehavior(MediaCue::EndBehavior::loop);
        QCOMPARE(rig.pushes(), pushes);
        QCOMPARE(rig.live->backgroundMedia(), background);
        const std::optional<MediaCue> foreground = rig.live->foregroundMedia();
        // Turns the result into a word so that the rows can hold plain text; "-" covers the
        // missing foreground without dereferencing an empty optional.
        QCOMPARE(foreground ? EndBehaviors::table.word(foreground->endBehavior) : QStringLiteral("-"), expected);
    }

    void playPauseFollowsTheOutputs_data()
    {
        QTest::addColumn<bool>("playingBefore");
        // What the fake outputs report after the command, set independently of the command so that
        // a refusal can be played out.
        QTest::addColumn<bool>("outputsPlayAfter");
        QTest::addColumn<QString>("command");

        QTest::newRow("playing: pause") << true << false << "pause";
        QTest::newRow("paused: resume") << false << true << "resume";
        // The controller sends "resume" but must go on reporting a paused medium, because it
        // believes the outputs and not its own request.
        QTest::newRow("resume refused by black outputs") << false << false << "resume";
    }
    void playPauseFollowsTheOutputs()
    {
        QFETCH(bool, playingBefore);
        QFETCH(bool, outputsPlayAfter);
        QFETCH(QString, command);

        LiveRig rig(4);
        rig.outputs->position = LiveOutputs::PlaybackPosition{1, 10};
        rig.outputs->playing = playingBefore;
        RUN_SCRIPT(rig, "show:clip.mp4");
        // The controller learns the playing state by polling, so this waits with the event loop
        // running until the value arrives. A plain comparison could run before the first poll.
        QTRY_COMPARE(rig.live->isMediaPlaying(), playingBefore);
        // Must be changed before the toggle, since the controller reads the state back within that
        // call.
        rig.outputs->playing = outputsPlayAfter;
        rig.live->togglePlayPause();
        QCOMPARE(rig.outputs->transport, QStringList{command});
        // Read back at once, not at the next poll.
        QCOMPARE(rig.live->isMediaPlaying(), outputsPlayAfter);
    }

    void videoOnAirNeedsAView_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("target");
        QTest::addColumn<bool>("expected");

        QTest::newRow("video with a view") << "show:clip.mp4" << true << true;
        QTest::newRow("video without a view") << "show:clip.mp4" << false << false;
        // The foreground decides: a still picture in front gives false even though a video
        // background is on air behind it.
        QTest::newRow("picture over a video background") << "setbg:bg.mp4 show:still.png" << true << false;
        QTest::newRow("nothing") << "" << true << false;
    }
    void videoOnAirNeedsAView()
    {
        QFETCH(QString, setup);
        QFETCH(bool, target);
        QFETCH(bool, expected);

        LiveRig rig(4);
        // Set before the script, so the answer is already in place when the medium goes on air.
        rig.outputs->playbackTarget = target;
        RUN_SCRIPT(rig, setup);
        QCOMPARE(LiveParts(*rig.live).media().isVideoOnAir(), expected);
    }

    void showCapturePicksWhenNothingIsCaptured_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("capturing");
        QTest::addColumn<int>("picks");
        QTest::addColumn<QString>("expected");

        // With nothing being captured, the picker opens once and the capture is neither on air nor
        // staged yet.
        QTest::newRow("idle: the picker") << Mode::direct << false << 1 << "capture=00";
        QTest::newRow("capturing, direct: on air") << Mode::direct << true << 0 << "capture=10";
        // Here preview mode stages the capture, unlike the script command "capture", which goes on
        // air at once in either mode.
        QTest::newRow("capturing, preview: staged") << Mode::previewProgram << true << 0 << "capture=01";
    }
    void showCapturePicksWhenNothingIsCaptured()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, capturing);
        QFETCH(int, picks);
        QFETCH(QString, expected);

        LiveRig rig(4, mode);
        rig.outputs->capturing = capturing;
        rig.live->showCapture();
        QCOMPARE(rig.outputs->picks, picks);
        QCOMPARE(fields(*rig.live, {"capture"}), expected);
    }

    void captureEndingByItselfTakesItOffAir()
    {
        LiveRig rig(4);
        // The capture takes slide 2 off air, which matters for the result: when the capture ends,
        // the slide does not come back.
        RUN_SCRIPT(rig, "setbg:bg.mp4 go:2 capture");
        rig.outputs->applied.clear();
        // Checks that the controller has installed its callback; a failed QVERIFY leaves the test
        // before the call on the next line.
        QVERIFY(rig.outputs->onCaptureEnded);
        rig.outputs->onCaptureEnded();
        // live=- shows that slide 2 is not restored; what remains is the background.
        QCOMPARE(fields(*rig.live, {"live", "bg", "capture"}), QStringLiteral("live=- bg=bg.mp4 capture=00"));
        QCOMPARE(rig.pushes(), 1);
        QVERIFY(!rig.outputs->last().showsCapture);
    }

    void showWebPage_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("hasAddress");
        QTest::addColumn<QString>("expected");

        QTest::newRow("direct: on air") << Mode::direct << true << "web=10";
        QTest::newRow("preview: staged") << Mode::previewProgram << true << "web=01";
        // Without an address the request has no effect, so the page does not go on air even in
        // direct mode.
        QTest::newRow("no address: nothing") << Mode::direct << false << "web=00";
    }
    void showWebPage()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, hasAddress);
        QFETCH(QString, expected);

        LiveRig rig(4, mode);
        // The address has to be set before showWebPage, which decides by it whether there is a
        // page to show.
        if (hasAddress)
            LiveParts(*rig.live).captureAndPage().setWebPageURL(QUrl(QStringLiteral("https://example.org/countdown")));
        LiveParts(*rig.live).captureAndPage().showWebPage();
        QCOMPARE(fields(*rig.live, {"web"}), expected);
    }
};

// Supplies main(), which creates the application object and runs the class. The moc file is
// included after it because a class with Q_OBJECT defined in a .cpp file needs its generated code
// compiled into the same file.
QTEST_MAIN(tst_LiveOnAir)
#include "tst_LiveOnAir.moc"
