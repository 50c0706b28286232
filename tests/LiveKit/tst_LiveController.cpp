/*
 * Checks the controller as a whole: what it starts with, what it stores, what it sends to the
 * outputs and whom it tells. Most tests run short scripts on a rig whose outputs record each
 * picture, so they can count pushes and look at the last one. The main rule is that an operation
 * gathers its changes, pushes one picture and then tells its observers. Other tests cover the
 * output lock, opening songs, the text template, and the difference between the operator's
 * pictures and those the program puts back.
 */
#include "LiveFixtures.h"

#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

// Lets the output mode be a column type in the data tables, which store their values as QVariant.
Q_DECLARE_METATYPE(LiveController::OutputMode)

class tst_LiveController : public QObject {
    Q_OBJECT

private slots:
    // Set once before the tests, since QSettings finds its storage by this name.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Also runs between data rows, so a mode or transition stored by one row is gone before the
    // next controller reads them.
    void init() { clearSettings(); }

    void freshInstall()
    {
        auto recording = std::make_unique<RecordingOutputs>();
        // The recorder is handed over by the move below. This pointer stays usable as long as the
        // controller that holds the recorder lives, so it must not be used after it.
        RecordingOutputs* outputs = recording.get();
        LiveController live(LiveOutputs::of(std::move(recording)));

        QCOMPARE(live.outputMode(), Mode::direct);
        QCOMPARE(live.crossfadeTenths(), 4);
        // The outputs get the transition time once at construction, in seconds: 4 tenths become
        // 0.4.
        QCOMPARE(outputs->crossfadeSeconds, QList<double>{0.4});
        // Building the controller sets the transition but sends no picture.
        QVERIFY(outputs->applied.isEmpty());
        QVERIFY(!live.isOutputLocked());
        QVERIFY(!live.clock().showsClock);
        QCOMPARE(live.clock().clockCorner, ClockState::Corner::topRight);
        QCOMPARE(live.clock().countdownCorner, ClockState::Corner::center);
        QCOMPARE(live.clock().scale, 0.12);
        QVERIFY(live.clock().drawsShadow);
        QCOMPARE(live.message(), MessageState());
        QCOMPARE(live.state().documentSize, QSizeF(1920, 1080));
        // Nothing is written at construction.
        Settings::flush();
        // Flushed first, so that a write still waiting would show up here. Defaults must stay
        // unwritten, or a new install could not be told from a chosen setting.
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    // What is stored under the two keys, what the controller starts with and
    // what is written back at construction ("" for nothing written).
    void storedSettings_data()
    {
        // The stored values are QVariant so that an invalid one can stand for a key that is
        // absent.
        QTest::addColumn<QVariant>("storedMode");
        QTest::addColumn<QVariant>("storedTenths");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("writtenMode");
        QTest::addColumn<QString>("writtenTenths");

        QTest::newRow("preview mode") << QVariant("previewProgram") << QVariant() << Mode::previewProgram << 4
                                      << "previewProgram"
                                      << "";
        QTest::newRow("direct mode rewritten") << QVariant("direct") << QVariant() << Mode::direct << 4 << "direct"
                                               << "";
        // The controller falls back to direct mode but leaves the unknown word in the settings.
        QTest::newRow("unknown mode") << QVariant("program") << QVariant() << Mode::direct << 4 << "program"
                                      << "";
        QTest::newRow("empty mode") << QVariant("") << QVariant() << Mode::direct << 4 << ""
                                    << "";
        QTest::newRow("tenths kept") << QVariant() << QVariant(12) << Mode::direct << 12 << ""
                                     << "12";
        // Values are held between 0 and 30. Here the corrected value is written back, unlike the
        // unreadable ones below.
        QTest::newRow("tenths clamped high") << QVariant() << QVariant(50) << Mode::direct << 30 << ""
                                             << "30";
        QTest::newRow("tenths clamped low") << QVariant() << QVariant(-2) << Mode::direct << 0 << ""
                                            << "0";
        // Cutting off the fraction would also give 4, so the stored text shows the difference: it
        // stays "4.5" and is not replaced by a number.
        QTest::newRow("tenths not a whole number") << QVariant() << QVariant("4.5") << Mode::direct << 4 << ""
                                                   << "4.5";
        QTest::newRow("tenths not a number") << QVariant() << QVariant("abc") << Mode::direct << 4 << ""
                                             << "abc";
    }

    void storedSettings()
    {
        QFETCH(QVariant, storedMode);
        QFETCH(QVariant, storedTenths);
        QFETCH(Mode, mode);
        QFETCH(int, tenths);
        QFETCH(QString, writtenMode);
        QFETCH(QString, writtenTenths);

        {
            // The block ends this object before the controller is built, so its values are in
            // place when the controller reads them.
            QSettings settings;
            if (storedMode.isValid())
                settings.setValue("outputMode", storedMode);
            if (storedTenths.isValid())
                settings.setValue("transitionTenths", storedTenths);
        }
        auto recording = std::make_unique<RecordingOutputs>();
        RecordingOutputs* outputs = recording.get();
        LiveController live(LiveOutputs::of(std::move(recording)));

        QCOMPARE(live.outputMode(), mode);
        QCOMPARE(live.crossfadeTenths(), tenths);
        QCOMPARE(outputs->crossfadeSeconds.last(), tenths / 10.0);
        // A controller that starts in preview mode without a song has no slide to prepare.
        QVERIFY(!live.previewIndex());
        Settings::flush();
        QSettings settings;
        // A missing key reads as an empty string, which is how the table writes "nothing stored".
        QCOMPARE(settings.value("outputMode").toString(), writtenMode);
        QCOMPARE(settings.value("transitionTenths").toString(), writtenTenths);
    }

    void outputModeIsStoredOnEveryAssignment()
    {
        LiveRig rig(5);
        rig.live->goLive(3);
        QSignalSpy modeChanged(rig.live.get(), &LiveController::outputModeChanged);
        rig.live->setOutputMode(Mode::previewProgram);
        Settings::flush();
        QCOMPARE(QSettings().value("outputMode").toString(), QStringLiteral("previewProgram"));
        // Entering preview mode bases the preview on the slide that is on air, here 3.
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(3));
        // Removing the key behind the controller's back makes the second write visible; otherwise
        // the old value would satisfy the check.
        QSettings().remove("outputMode");
        // Moves the preview off the live slide, so its return to 3 must come from the second
        // assignment.
        rig.live->stageSlide(1);
        rig.live->setOutputMode(Mode::previewProgram);
        // The same mode again: written again and re-based, but no change to tell.
        Settings::flush();
        QCOMPARE(QSettings().value("outputMode").toString(), QStringLiteral("previewProgram"));
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(3));
        // Counts both assignments: the first changed the mode, the second did not.
        QCOMPARE(modeChanged.count(), 1);
    }

    void transitionTenthsClamps_data()
    {
        QTest::addColumn<int>("assigned");
        QTest::addColumn<int>("kept");
        QTest::newRow("inside") << 7 << 7;
        QTest::newRow("above") << 45 << 30;
        QTest::newRow("below") << -2 << 0;
    }

    void transitionTenthsClamps()
    {
        QFETCH(int, assigned);
        QFETCH(int, kept);
        // The transition does not depend on a song, so the rig has no slides.
        LiveRig rig(0);
        rig.live->setCrossfadeTenths(assigned);
        QCOMPARE(rig.live->crossfadeTenths(), kept);
        // The outputs get the clamped value too: 45 becomes 30 tenths, or 3.0 seconds.
        QCOMPARE(rig.outputs->crossfadeSeconds.last(), kept / 10.0);
        Settings::flush();
        QCOMPARE(QSettings().value("transitionTenths").toInt(), kept);
    }

    // One on-air operation hands the outputs one picture, however many fields it changes.
    void onePushPerOperation_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<bool>("animated");

        // Going live here meets several on-air fields at once, and they must not reach the outputs
        // one by one.
        QTest::newRow("goLive over black and cleared") << Mode::direct << "go:0 black clear"
                                                       << "go:2" << 1 << true;
        // The take goes live with a slide and a background. The goLive inside it must not push for
        // itself, or the audience would see the slide over the old background for a moment.
        QTest::newRow("take with a nested goLive") << Mode::previewProgram << "go:0 stage:1 bg:a.mp4"
                                                   << "take" << 1 << true;
        QTest::newRow("clear-all") << Mode::direct << "go:1 setbg:a.mp4 note:공지 msg logo"
                                   << "clearall" << 1 << true;
        QTest::newRow("show media") << Mode::direct << "go:1"
                                    << "show:clip.mp4" << 1 << true;
        QTest::newRow("set background") << Mode::direct << "show:clip.mp4"
                                        << "setbg:a.mp4" << 1 << true;
        QTest::newRow("countdown in direct mode") << Mode::direct << "go:1"
                                                  << "count:10" << 1 << true;
        QTest::newRow("capture on air") << Mode::direct << "go:1"
                                        << "capture" << 1 << true;
        QTest::newRow("black") << Mode::direct << "go:1"
                               << "black" << 1 << true;
        // Clearing what is already cleared still pushes, so the count is one and not zero.
        QTest::newRow("clear text already cleared") << Mode::direct << "go:1 clear"
                                                    << "clear" << 1 << true;
        // Changes to the running clock are sent without animation, here and in the stop and resume
        // rows. Starting a countdown in direct mode is animated.
        QTest::newRow("clock shown") << Mode::direct << ""
                                     << "clockon" << 1 << false;
        QTest::newRow("countdown stopped") << Mode::direct << "count:5"
                                           << "stop" << 1 << false;
        QTest::newRow("countdown resumed") << Mode::direct << "count:5 pause"
                                           << "resume" << 1 << false;
        QTest::newRow("notice shown") << Mode::direct << "note:공지"
                                      << "msg" << 1 << true;
        // Runs seven staging steps together: a push from one of them would break the zero. The
        // animated value is not looked at.
        QTest::newRow("staging pushes nothing")
            << Mode::previewProgram << "go:0"
            << "stage:3 blank media:a.mp4 bg:b.mp4 count:5 stageweb stagecapture" << 0 << false;
    }

    void onePushPerOperation()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(int, pushes);
        QFETCH(bool, animated);

        LiveRig rig(5, mode);
        RUN_SCRIPT(rig, setup);
        // Forgets the setup, so that the count covers the operation alone.
        rig.outputs->applied.clear();
        RUN_SCRIPT(rig, operation);
        QCOMPARE(rig.pushes(), pushes);
        // Without a push the list is empty and has no last element to ask.
        if (pushes > 0)
            QCOMPARE(rig.outputs->applied.last().animated, animated);
    }

    void batchesNest()
    {
        // TAKE of a staged capture: the capture's step and everything staged
        // beside it reach the outputs in TAKE's one push.
        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, "go:2 stagecapture");
        // Stands for "not called yet". A count of 0 could not serve, as it would mean a call that
        // came before the push.
        int pushesSeenInside = -1;
        // Keeps the count seen by the first call. A later call would find the push done and hide
        // an early one.
        rig.live->onLivePositionChanged = [&] {
            if (pushesSeenInside < 0)
                pushesSeenInside = rig.pushes();
        };
        rig.outputs->applied.clear();
        rig.live->take();
        QCOMPARE(rig.pushes(), 1);
        // The first call already saw the push. Had the inner step reported for itself, it would
        // have seen 0.
        QCOMPARE(pushesSeenInside, 1);
        QVERIFY(rig.outputs->last().showsCapture);
        // The capture takes the slide's place on air.
        QVERIFY(!rig.outputs->last().slide);
        // The inner step and the take must both have closed their batch. One left open would hold
        // back the pushes that follow.
        QVERIFY(!rig.live->isBatching());
    }

    void observersHearAfterTheOperationSettles()
    {
        LiveRig rig(5);
        QSignalSpy onAir(rig.live.get(), &LiveController::onAirChanged);
        QSignalSpy state(rig.live.get(), &LiveController::stateChanged);
        QSignalSpy staging(rig.live.get(), &LiveController::stagingChanged);
        // When observers hear, the outputs already have the new picture.
        int pushesWhenTold = -1;
        connect(rig.live.get(), &LiveController::onAirChanged, this, [&] { pushesWhenTold = rig.pushes(); });

        rig.live->goLive(2);
        QCOMPARE(onAir.count(), 1);
        QCOMPARE(state.count(), 1);
        // Going live in direct mode leaves the staged items alone, so views of them need not
        // redraw.
        QCOMPARE(staging.count(), 0);
        // The push comes before the signal, so an observer that looks at the outputs finds the new
        // picture.
        QCOMPARE(pushesWhenTold, 1);

        // Sending the same slide again hands out a new copy, but nothing the
        // on-air fields hold has changed.
        rig.live->goLive(2);
        QCOMPARE(onAir.count(), 1);
        QCOMPARE(state.count(), 2);
    }

    // Each guarded operation under the lock: refused and recorded, nothing
    // changed, nothing pushed. Each unguarded one: done, no refusal recorded.
    void outputLock_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("guarded");

        // Puts a slide and a background on air and prepares a notice without showing it. An
        // operation that slips past the lock then has something to change.
        const QString onAir = "go:1 setbg:a.mp4 note:공지";
        QTest::newRow("toggleBlack") << Mode::direct << onAir << "black" << true;
        QTest::newRow("clearText") << Mode::direct << onAir << "clear" << true;
        QTest::newRow("toggleClearText") << Mode::direct << onAir + " clear"
                                         << "toggleclear" << true;
        // Another file than the one on air, so a background that got through would alter the
        // fingerprint.
        QTest::newRow("setBackground") << Mode::direct << onAir << "setbg:b.mp4" << true;
        QTest::newRow("setBackground audio") << Mode::direct << onAir << "setbg:song.mp3" << true;
        QTest::newRow("showMedia") << Mode::direct << onAir << "show:clip.mp4" << true;
        // The lock covers what follows from the end of a clip as well as what an operator presses.
        QTest::newRow("media ended black") << Mode::direct << "show:clip.mp4"
                                           << "ended" << true;
        QTest::newRow("showCaptureLive") << Mode::direct << onAir << "capture" << true;
        QTest::newRow("showWebPageLive") << Mode::direct << onAir << "web" << true;
        QTest::newRow("clock on, direct") << Mode::direct << onAir << "clockon" << true;
        QTest::newRow("clock off") << Mode::direct << onAir + " clockon"
                                   << "clockoff" << true;
        QTest::newRow("countdown on, direct") << Mode::direct << onAir << "counton" << true;
        QTest::newRow("countdown off") << Mode::direct << onAir + " count:5"
                                       << "countoff" << true;
        // In preview mode turning the clock on is staged, but turning off a clock that is on air
        // changes the audience's picture. The one is allowed under the lock, the other refused.
        QTest::newRow("clock off, preview") << Mode::previewProgram << onAir + " clockon take"
                                            << "clockoff" << true;
        QTest::newRow("startCountdown, direct") << Mode::direct << onAir << "count:5" << true;
        // Refused in preview mode too, although the countdown would just be staged there.
        // Switching the countdown on, further down, is allowed in the same mode.
        QTest::newRow("startCountdown, preview") << Mode::previewProgram << onAir << "count:5" << true;
        QTest::newRow("startCountdownUntil") << Mode::direct << onAir << "until" << true;
        QTest::newRow("showMessage") << Mode::direct << onAir << "msg" << true;
        QTest::newRow("hideMessage") << Mode::direct << onAir + " msg"
                                     << "hide" << true;

        // Clear-all stays available so that the operator can empty the screen without unlocking
        // first.
        QTest::newRow("clearAll") << Mode::direct << onAir << "clearall" << false;
        QTest::newRow("logo") << Mode::direct << onAir << "logo" << false;
        QTest::newRow("clock on, preview stages") << Mode::previewProgram << onAir << "clockon" << false;
        QTest::newRow("countdown on, preview stages") << Mode::previewProgram << onAir << "counton" << false;
        QTest::newRow("editClock") << Mode::direct << onAir << "edit" << false;
        QTest::newRow("zero behaviour") << Mode::direct << onAir << "zero" << false;
        QTest::newRow("pauseCountdown") << Mode::direct << onAir + " count:5"
                                        << "pause" << false;
        QTest::newRow("resumeCountdown") << Mode::direct << onAir + " count:5 pause"
                                         << "resume" << false;
        // Stopping a countdown passes the lock, while switching its display off is refused above.
        QTest::newRow("stopCountdown") << Mode::direct << onAir + " count:5"
                                       << "stop" << false;
        // The notice is visible here, so this edit changes the picture on air and is allowed all
        // the same.
        QTest::newRow("notice text") << Mode::direct << onAir + " msg"
                                     << "note:새소식" << false;
        QTest::newRow("notice destination") << Mode::direct << onAir << "dest:both" << false;
        // This row and the four after it change staged items, which the audience does not see
        // before a take.
        QTest::newRow("stageBackground") << Mode::previewProgram << onAir << "bg:b.mp4" << false;
        QTest::newRow("stageMedia") << Mode::previewProgram << onAir << "media:clip.mp4" << false;
        QTest::newRow("stageBlank") << Mode::previewProgram << onAir << "blank" << false;
        QTest::newRow("stageCapture") << Mode::previewProgram << onAir << "stagecapture" << false;
        QTest::newRow("stageWebPage") << Mode::previewProgram << onAir << "stageweb" << false;
        QTest::newRow("stopCapture") << Mode::direct << "capture"
                                     << "stopcapture" << false;
    }

    void outputLock()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(bool, guarded);

        LiveRig rig(5, mode);
        RUN_SCRIPT(rig, setup);
        // Locked after the setup, whose on-air steps would be refused otherwise.
        rig.live->toggleOutputLock();
        rig.outputs->applied.clear();
        // Taken after locking, so the lock itself cannot account for a difference.
        const QString before = fingerprint(*rig.live);
        // Moves the time on by 30 seconds, so that the refusal must carry the time of the
        // operation and not that of the setup.
        rig.clock = fixedNow().addSecs(30);

        RUN_SCRIPT(rig, operation);
        if (guarded) {
            QCOMPARE(rig.live->lockRefusedAt(), std::optional<QDateTime>(rig.clock));
            QCOMPARE(fingerprint(*rig.live), before);
            // A refusal must not even send the unchanged picture again.
            QCOMPARE(rig.pushes(), 0);
        } else {
            QVERIFY(!rig.live->lockRefusedAt());
            // An operation that quietly did nothing would also leave no refusal, so a change is
            // required.
            QVERIFY(fingerprint(*rig.live) != before);
        }
        QVERIFY(rig.live->isOutputLocked());
    }

    void unlockingForgetsTheRefusal()
    {
        LiveRig rig(5);
        QSignalSpy lock(rig.live.get(), &LiveController::lockChanged);
        rig.live->toggleOutputLock();
        // Advancing is guarded. The lock refuses it and notes the time.
        rig.live->advance();
        QCOMPARE(rig.live->lockRefusedAt(), std::optional<QDateTime>(fixedNow()));
        // Locking again keeps it; unlocking clears it.
        rig.live->toggleOutputLock();
        QVERIFY(!rig.live->lockRefusedAt());
        rig.live->toggleOutputLock();
        rig.live->advance();
        // A later refusal replaces the earlier time, so the one kept is the latest.
        rig.clock = fixedNow().addSecs(5);
        rig.live->advance();
        QCOMPARE(rig.live->lockRefusedAt(), std::optional<QDateTime>(rig.clock));
        // Two lockings, one unlocking and three refusals make six. A refusal is announced like a
        // change of the lock, so a view can show it.
        QCOMPARE(lock.count(), 6);
        rig.live->toggleOutputLock();
        QVERIFY(!rig.live->lockRefusedAt());
        QVERIFY(!rig.live->isOutputLocked());
    }

    void positionCallbackAfterEveryUpdate()
    {
        LiveRig rig(5);
        int calls = 0;
        rig.live->onLivePositionChanged = [&] { ++calls; };
        RUN_SCRIPT(rig, "adv adv black clearall");
        // Ties the callback to the pushes: four operations give four pushes and four calls. Black
        // counts as well, although it does not move the position.
        QCOMPARE(calls, rig.pushes());
        QCOMPARE(calls, 4);
    }

    void openingASong()
    {
        LiveRig rig(5, Mode::previewProgram);
        // The first take sends slide 0 and the second slide 1, so a position and a picture exist
        // before the song changes.
        RUN_SCRIPT(rig, "take take");
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        // Keeps the slide object itself, so the later check shows that the same one is still on
        // air and not a look-alike from the new song.
        const std::shared_ptr<const Slide> onAir = rig.live->state().slide;
        rig.outputs->applied.clear();

        auto other = songOfSlides(3);
        rig.live->openNow(itemFor(other));
        QCOMPARE(rig.live->openSlides().size(), 3);
        // The slides of all groups form one list; the third slide already belongs to the second
        // group.
        QCOMPARE(rig.live->openSlides().at(2).group, other->groups.at(1));
        // The position counted slides of the old song and would point at a wrong one in the new
        // list.
        QVERIFY(!rig.live->liveIndex());
        // In preview mode the new song's first slide is made ready for the next take.
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(0));
        // What is on air stays on air.
        QCOMPARE(rig.live->state().slide, onAir);
        QCOMPARE(rig.pushes(), 0);
    }

    void openingAnUnreadableSong()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("깨진.vesperon");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The brace is not closed, so the file can be opened but not read as a song.
        file.write("{ not a song");
        // Closed before the controller opens the file, so that the text has left the buffer.
        file.close();

        LiveRig rig(5);
        rig.live->goLive(2);
        // The item names a file and carries no song yet, so opening it has to read from disk.
        auto item = std::make_shared<LibraryItem>(LibraryItemInfo{"x", QUrl::fromLocalFile(path), "깨진"});
        rig.live->openNow(item);
        QVERIFY(!rig.live->openDocument());
        QVERIFY(rig.live->openSlides().isEmpty());
        // A failed read must not leave a half-made song on the item.
        QVERIFY(!item->loaded);
        // No position points into the empty list; what is on air stays on air.
        QCOMPARE(rig.live->liveIndex(), std::nullopt);
        // The item stays the open one even without a document, so code that finds an open item
        // must still check for the document.
        QCOMPARE(rig.live->openItem(), item);
        QVERIFY(rig.live->state().slide);
        // Only the slide that went live was pushed; advancing finds nothing to show.
        rig.live->advance();
        // Counts the whole test: going live made the one push, and neither opening nor advancing
        // added to it.
        QCOMPARE(rig.pushes(), 1);
    }

    // Every assignment re-themes the outputs and redraws the thumbnails; only a
    // different template is announced as a change of the template.
    void templateRethemesTheOutputs()
    {
        auto recording = std::make_unique<RecordingOutputs>();
        RecordingOutputs* outputs = recording.get();
        LiveController live(LiveOutputs::of(std::move(recording)));
        QSignalSpy templateChanges(&live, &LiveController::templateChanged);
        QSignalSpy thumbnailChanges(&live, &LiveController::thumbnailGenerationChanged);

        const TextTemplate large = TextTemplate::empty(QStringLiteral("큰 글씨"));
        live.setTextTemplate(large);
        // Repeats the same template, to tell an assignment from a change.
        live.setTextTemplate(large);
        live.setTextTemplate(std::nullopt);
        live.setTextTemplate(std::nullopt);

        // The changes are from none to the large one and back to none. The two repeats are not
        // announced.
        QCOMPARE(templateChanges.size(), 2);
        // The generation rises with each of the four assignments, repeats included, so thumbnails
        // drawn earlier can be seen as outdated.
        QCOMPARE(live.thumbnailGeneration(), quint64(4));
        QCOMPARE(thumbnailChanges.size(), 4);
        QCOMPARE(outputs->themes.size(), 4);
        QCOMPARE(outputs->themes.at(1).textTemplate, std::optional(large));
        QCOMPARE(outputs->themes.at(3).textTemplate, std::optional<TextTemplate>());
        // Apart from the template, the outputs draw with the standard theme.
        SlideTheme expected = SlideTheme::sanctuary();
        expected.textTemplate = large;
        QCOMPARE(outputs->themes.at(0), expected);
    }

    // An audience output started after the template was chosen draws with it
    // from its first picture, not with the plain theme until the next change.
    // Views subscribe to the controller alone; what its parts announce must
    // reach them, the caption and pre-service controllers' news included
    // when those are made only after the view subscribed.
    void partsAnnounceThroughTheController_data()
    {
        // The signal is kept as text made by the SIGNAL macro, the form in which QSignalSpy takes
        // a signal by name.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("display role") << "audience" << QByteArray(SIGNAL(rolesChanged()));
        QTest::newRow("song edit") << "edit" << QByteArray(SIGNAL(editingChanged()));
        QTest::newRow("running order") << "runningOrder" << QByteArray(SIGNAL(runningOrderChanged()));
        QTest::newRow("web page added") << "addPage" << QByteArray(SIGNAL(webPagesChanged()));
        QTest::newRow("web page chosen") << "choosePage" << QByteArray(SIGNAL(currentWebPageChanged()));
        QTest::newRow("caption setting") << "captionPriority" << QByteArray(SIGNAL(captionsChanged()));
        QTest::newRow("pre-service setting") << "loopInterval" << QByteArray(SIGNAL(preServiceChanged()));
    }

    void partsAnnounceThroughTheController()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, signal);
        LiveRig rig(3);
        LiveController& live = *rig.live;
        // Choosing needs a page to choose. It is added before the spy exists, so that what adding
        // announces is not counted as the choice.
        if (operation == QLatin1String("choosePage"))
            QVERIFY(std::holds_alternative<LiveController::WebPage>(
                live.addWebPage(QStringLiteral("example.org"), QStringLiteral("광고"))));
        // Subscribes before the operation, as a view would. A part made later must still be heard
        // through the controller.
        QSignalSpy spy(&live, signal.constData());
        // A misspelt or removed signal gives an invalid spy that counts nothing. This check names
        // that cause before the count fails.
        QVERIFY(spy.isValid());

        if (operation == QLatin1String("audience"))
            live.startAudienceOutput(1);
        else if (operation == QLatin1String("edit"))
            QVERIFY(live.requestSongEdit(
                [](Song& song) {
                    song.groups.first()->name = QStringLiteral("후렴");
                    return true;
                },
                LiveController::SaveTiming::later));
        else if (operation == QLatin1String("runningOrder"))
            live.setShowsRunningOrder(!live.showsRunningOrder());
        else if (operation == QLatin1String("addPage"))
            QVERIFY(std::holds_alternative<LiveController::WebPage>(
                live.addWebPage(QStringLiteral("example.org"), QStringLiteral("광고"))));
        else if (operation == QLatin1String("choosePage"))
            live.selectWebPage(live.webPages().first().id);
        else if (operation == QLatin1String("captionPriority"))
            live.setSermonCaptionPriority(CaptionPriority::caption);
        else if (operation == QLatin1String("loopInterval"))
            live.setAnnouncementLoopInterval(live.announcementLoopInterval() + 7);
        else
            QFAIL("unknown operation");
        // One announcement is enough for a view to refresh, so the exact number is left open.
        QVERIFY(spy.count() >= 1);
    }

    // Every picture of an operator's on-air operation is said to be the
    // operator's: a picture an earlier run left on the outputs gives way to it.
    void theOperatorsPicturesTakeOver_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("go live") << "go:1";
        QTest::newRow("black") << "black";
        QTest::newRow("clear text") << "clear";
        QTest::newRow("clear-all") << "clearall";
        QTest::newRow("set background") << "setbg:a.mp4";
        QTest::newRow("show media") << "show:clip.mp4";
        QTest::newRow("capture on air") << "capture";
        // Writing the text and showing it are two steps, which is why the check compares two
        // counts and does not ask for one push.
        QTest::newRow("notice shown") << "note:공지 msg";
        QTest::newRow("clock shown") << "clockon";
        QTest::newRow("logo shown") << "logo";
    }

    void theOperatorsPicturesTakeOver()
    {
        QFETCH(QString, operation);
        LiveRig rig(5);
        // The difference is what counts, so take-overs from building the rig would not matter.
        const int before = rig.outputs->takeOvers;
        RUN_SCRIPT(rig, operation);
        // Without a push the comparison below would hold as 0 and 0.
        QVERIFY(rig.pushes() > 0);
        QCOMPARE(rig.outputs->takeOvers - before, rig.pushes());
    }

    // What the program puts back itself — a recovered session's background
    // and outputs, a display change, the logo handed over at start — reaches
    // the outputs, but as nobody's choice: an earlier run's picture stays up.
    // The operator's next operation takes over again.
    void whatTheProgramPutsBackIsNotTheOperatorsPicture()
    {
        LiveRig rig(5);
        // Gives the rig a display with the number 4, which the outputs below are started on.
        rig.outputs->screens = {AvailableScreen{4, QStringLiteral("본당"), QSizeF(1920, 1080)}};
        const int before = rig.outputs->takeOvers;
        {
            // The mark lasts as long as this object, so the block sets which operations count as
            // putting back.
            const LiveController::PuttingBack restoring(*rig.live);
            rig.live->setBackground(mediaItem(QStringLiteral("a.mp4")));
            {
                // Covers an inner block that ends first. Its end must not lift the outer mark,
                // which still has to cover the stage output started afterwards.
                const LiveController::PuttingBack nested(*rig.live);
                rig.live->startAudienceOutput(4);
            }
            rig.live->stageSlide(2);
            rig.live->startStageOutput(4);
        }
        // A display change comes outside the block: it is the program's own push and does not need
        // the mark.
        rig.outputs->onScreensChanged();
        // A small opaque image will do, as what is checked is how handing over a logo is counted,
        // not how it looks.
        QImage logo(4, 4, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::white);
        rig.live->setLogo(logo);
        // Shows that pictures did reach the outputs. With none sent, the unchanged number of
        // take-overs would prove nothing.
        QCOMPARE(rig.pushes(), 5);
        QCOMPARE(rig.live->backgroundMedia()->url.fileName(), QStringLiteral("a.mp4"));
        // None of these pushes may count as the operator's, whether made inside the block or after
        // it.
        QCOMPARE(rig.outputs->takeOvers, before);

        rig.live->goLive(2);
        // The mark is gone with its block, so an ordinary operation takes over again, once for its
        // one push.
        QCOMPARE(rig.outputs->takeOvers, before + 1);
        QCOMPARE(rig.outputs->applied.last().state.slide->uuid, QStringLiteral("s2"));
    }

    void anAudienceStartedLaterDrawsWithTheTemplate()
    {
        auto recording = std::make_unique<RecordingOutputs>();
        RecordingOutputs* outputs = recording.get();
        // Two displays, so that the output can be started on one that is not the first in the
        // list.
        outputs->screens = {AvailableScreen{1, QStringLiteral("무대"), QSizeF(1920, 1080)},
                            AvailableScreen{2, QStringLiteral("본당"), QSizeF(1920, 1080)}};
        LiveController live(LiveOutputs::of(std::move(recording)));
        const TextTemplate large = TextTemplate::empty(QStringLiteral("큰 글씨"));
        // Chosen while no audience output is running. The controller has to remember it for an
        // output that starts later.
        live.setTextTemplate(large);

        live.startAudienceOutput(2);
        // One start configures one output, so the theme checked next is the one it began with.
        QCOMPARE(outputs->configured.size(), 1);
        SlideTheme expected = SlideTheme::sanctuary();
        expected.textTemplate = large;
        // Compares the whole theme: the chosen template, and the standard theme for the rest.
        QCOMPARE(outputs->configured.last().theme, expected);
    }
};

// Runs the tests with a QCoreApplication and no display. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_LiveController)
#include "tst_LiveController.moc"
