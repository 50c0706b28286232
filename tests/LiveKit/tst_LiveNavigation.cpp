/*
 * Checks which slide is live, which is staged and how many pictures reach the outputs as the
 * operator moves through a song, in direct mode and in preview/program mode. Most moves are rows
 * of small scripts run against a LiveRig; the later tests call the controller directly where
 * object identity, the clock or the preview picture matters. In direct mode a selection goes on
 * air at once, while in preview/program mode it is staged and take() sends it. Pushes recorded
 * during the set-up are cleared before the step under test, so the counts cover that step alone.
 */
#include "LiveFixtures.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

// Lets the enum travel through QVariant, which the Mode columns and QFETCH rely on. It has to
// stand at global scope and before its first use.
Q_DECLARE_METATYPE(LiveController::OutputMode)

namespace {

// Writes an optional index as the tables do, so that slide 0 and no slide at all stay distinct.
QString index(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

} // namespace

class tst_LiveNavigation : public QObject {
    Q_OBJECT

private slots:
    // Must come before the first clearSettings(), since the organisation name selects the store
    // that a default QSettings opens.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Repeated before each data row as well, so the rows do not depend on their order.
    void init() { clearSettings(); }

    // Each row: mode, number of slides, a set-up script (its pushes are not
    // counted), the script under test, then the live and staged slide after it
    // ("-" for none) and how many pictures the outputs received.
    void navigation_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<int>("pushes");

        // Direct mode.
        QTest::newRow("direct: advance from nothing starts at 0") << Mode::direct << 5 << ""
                                                                  << "adv"
                                                                  << "0"
                                                                  << "-" << 1;
        // From slide 1 the two advances go to 2 and then 3, with one push each.
        QTest::newRow("direct: advance steps") << Mode::direct << 5 << "go:1"
                                               << "adv adv"
                                               << "3"
                                               << "-" << 2;
        // Slide 4 is the last of five. Advancing there neither wraps round nor sends the slide
        // again.
        QTest::newRow("direct: advance at the end") << Mode::direct << 5 << "go:4"
                                                    << "adv"
                                                    << "4"
                                                    << "-" << 0;
        QTest::newRow("direct: back at the first") << Mode::direct << 5 << "go:0"
                                                   << "back"
                                                   << "0"
                                                   << "-" << 0;
        // Going back needs a live slide to count from; without one it does not pick a slide by
        // itself.
        QTest::newRow("direct: back with nothing live") << Mode::direct << 5 << ""
                                                        << "back"
                                                        << "-"
                                                        << "-" << 0;
        QTest::newRow("direct: back steps") << Mode::direct << 5 << "go:3"
                                            << "back"
                                            << "2"
                                            << "-" << 1;
        // Valid indexes are 0 to 4 here, so both calls are ignored without a push.
        QTest::newRow("direct: go out of range") << Mode::direct << 5 << ""
                                                 << "go:7 go:-1"
                                                 << "-"
                                                 << "-" << 0;
        QTest::newRow("direct: select goes live") << Mode::direct << 5 << ""
                                                  << "select:2"
                                                  << "2"
                                                  << "-" << 1;
        // With no slides even index 0 is out of range, so none of the three commands may touch the
        // outputs.
        QTest::newRow("direct: empty song") << Mode::direct << 0 << ""
                                            << "adv back go:0"
                                            << "-"
                                            << "-" << 0;
        // Slide 3 can be staged in direct mode, but take neither sends it nor removes it.
        QTest::newRow("direct: take does nothing") << Mode::direct << 5 << "go:1 stage:3"
                                                   << "take"
                                                   << "1"
                                                   << "3" << 0;
        QTest::newRow("direct: stepPreview does nothing") << Mode::direct << 5 << ""
                                                          << "step:1"
                                                          << "-"
                                                          << "-" << 0;
        QTest::newRow("direct: jump") << Mode::direct << 5 << ""
                                      << "jump:3"
                                      << "3"
                                      << "-" << 1;
        // Sending the slide that is already live is not skipped. That second push is how an edited
        // text gets on air, as slidesOnAirAreCopies() shows.
        QTest::newRow("direct: resend the live slide") << Mode::direct << 5 << "go:2"
                                                       << "go:2"
                                                       << "2"
                                                       << "-" << 1;
        // A recovered session stages its slide with nothing live: the service goes on from there.
        QTest::newRow("direct: advance sends the staged slide") << Mode::direct << 5 << "stage:3"
                                                                << "adv"
                                                                << "3"
                                                                << "-" << 1;
        // The first advance sends the staged slide 3 itself and the second steps to 4, so the
        // staged slide is used once and not skipped.
        QTest::newRow("direct: and steps on from it") << Mode::direct << 5 << "stage:3"
                                                      << "adv adv"
                                                      << "4"
                                                      << "-" << 2;
        // Going live with 1 drops the staged 3, so the advance counts from the live slide and
        // gives 2, not 3.
        QTest::newRow("direct: a live slide spends the staged one") << Mode::direct << 5 << "stage:3 go:1"
                                                                    << "adv"
                                                                    << "2"
                                                                    << "-" << 1;

        // Preview/program mode.
        QTest::newRow("preview: open stages slide 0") << Mode::previewProgram << 5 << ""
                                                      << ""
                                                      << "-"
                                                      << "0" << 0;
        // The same command that goes live in direct mode moves just the staged slide here, hence
        // no push.
        QTest::newRow("preview: select stages") << Mode::previewProgram << 5 << ""
                                                << "select:3"
                                                << "-"
                                                << "3" << 0;
        // Slide 3 goes on air and the staged index moves on to 4, all within a single push.
        QTest::newRow("preview: take sends and stages the next") << Mode::previewProgram << 5 << "go:2 stage:3"
                                                                 << "take"
                                                                 << "3"
                                                                 << "4" << 1;
        // The first take sends slide 4 and finds no slide after it, so 4 stays staged. The second
        // take then sends it again, which makes two pushes.
        QTest::newRow("preview: take at the last slide re-takes it") << Mode::previewProgram << 5 << "go:3 stage:4"
                                                                     << "take take"
                                                                     << "4"
                                                                     << "4" << 2;
        // Opening staged slide 0. The first advance puts 0 on air and stages 1, the second puts 1
        // on air and stages 2.
        QTest::newRow("preview: advance is take") << Mode::previewProgram << 5 << ""
                                                  << "adv adv"
                                                  << "1"
                                                  << "2" << 2;
        // Slide 2 goes on air and 3, which was live, becomes the staged one, so the next take
        // returns to where the operator was.
        QTest::newRow("preview: back restages the live slide") << Mode::previewProgram << 5 << "go:3"
                                                               << "back"
                                                               << "2"
                                                               << "3" << 1;
        // There is no slide before 0, so the live picture is left alone and not sent again.
        QTest::newRow("preview: back at the first slide") << Mode::previewProgram << 5 << "go:0"
                                                          << "back"
                                                          << "0"
                                                          << "0" << 0;
        // The blank in the set-up drops the staged index, so going back has neither a live nor a
        // staged slide to count from and falls back to staging 0.
        QTest::newRow("preview: back with nothing live or staged stages 0") << Mode::previewProgram << 5 << "blank"
                                                                            << "back"
                                                                            << "-"
                                                                            << "0" << 0;
        QTest::newRow("preview: back with slide 0 staged") << Mode::previewProgram << 5 << ""
                                                           << "back"
                                                           << "-"
                                                           << "0" << 0;
        // A jump goes on air directly in this mode too. Nothing follows slide 4, so it stays
        // staged itself, as after a take of the last slide.
        QTest::newRow("preview: jump to the last stages it") << Mode::previewProgram << 5 << ""
                                                             << "jump:4"
                                                             << "4"
                                                             << "4" << 1;
        QTest::newRow("preview: jump stages the next") << Mode::previewProgram << 5 << ""
                                                       << "jump:1"
                                                       << "1"
                                                       << "2" << 1;
        // A refused jump also leaves the staging alone: slide 0 is still staged from opening the
        // song.
        QTest::newRow("preview: jump out of range") << Mode::previewProgram << 5 << ""
                                                    << "jump:9"
                                                    << "-"
                                                    << "0" << 0;
        // The staged index goes 0, 1, 2 and back to 1, without a push.
        QTest::newRow("preview: step forward and back") << Mode::previewProgram << 5 << ""
                                                        << "step:1 step:1 step:-1"
                                                        << "-"
                                                        << "1" << 0;
        // The step is held at the last slide instead of dropping the staged one.
        QTest::newRow("preview: step past the end stays") << Mode::previewProgram << 5 << "stage:4"
                                                          << "step:1"
                                                          << "-"
                                                          << "4" << 0;
        // The set-up already took the blank, so nothing is staged any more. A take still sends the
        // current picture, and exactly once.
        QTest::newRow("preview: take with nothing staged pushes once") << Mode::previewProgram << 5 << "go:1 blank take"
                                                                       << "take"
                                                                       << "-"
                                                                       << "-" << 1;
        QTest::newRow("preview: staged blank clears the slide") << Mode::previewProgram << 5 << "go:1"
                                                                << "blank take"
                                                                << "-"
                                                                << "-" << 1;
        // The medium is taken instead of slide 3, so no slide is live. The staged index still
        // moves on from 3 to 4.
        QTest::newRow("preview: staged media goes before the staged slide")
            << Mode::previewProgram << 5 << "go:2 stage:3"
            << "media:clip.mp4 take"
            << "-"
            << "4" << 1;
        // A countdown takes precedence in the same way: no slide is live after it and 4 is staged.
        QTest::newRow("preview: staged countdown goes before the staged slide")
            << Mode::previewProgram << 5 << "go:2 stage:3"
            << "count:5 take"
            << "-"
            << "4" << 1;
        // A background does not compete with the slide. Both go out in the same push, so slide 3
        // is live and 4 is staged.
        QTest::newRow("preview: staged background keeps the slide going") << Mode::previewProgram << 5 << "go:2 stage:3"
                                                                          << "bg:loop.mp4 take"
                                                                          << "3"
                                                                          << "4" << 1;
    }

    void navigation()
    {
        QFETCH(Mode, mode);
        QFETCH(int, slides);
        QFETCH(QString, setup);
        QFETCH(QString, script);
        QFETCH(QString, live);
        QFETCH(QString, staged);
        QFETCH(int, pushes);

        LiveRig rig(slides, mode);
        RUN_SCRIPT(rig, setup);
        // Drops what opening and the set-up script sent, leaving just the pushes of the script
        // under test.
        rig.outputs->applied.clear();
        RUN_SCRIPT(rig, script);

        QCOMPARE(index(rig.live->liveIndex()), live);
        QCOMPARE(index(rig.live->previewIndex()), staged);
        QCOMPARE(rig.pushes(), pushes);
        // What the outputs last got is what the controller says is on air.
        if (rig.live->liveIndex())
            QCOMPARE(rig.liveSlideUuid(), QStringLiteral("s%1").arg(*rig.live->liveIndex()));
        // The recording was emptied above, so its last entry may be read just in rows that expect
        // a push.
        if (pushes > 0) {
            // These are shared pointers, so this asks for the very same slide object, not merely
            // an equal one.
            QCOMPARE(rig.outputs->last().slide, rig.live->state().slide);
            QVERIFY(rig.outputs->applied.last().animated);
        }
    }

    // Every guarded navigation is refused under the lock: the refusal is
    // recorded and neither the picture nor the staging changes.
    void lockRefusesNavigation_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("staged");

        QTest::newRow("direct advance") << Mode::direct << "adv" << true << "2";
        QTest::newRow("direct goBack") << Mode::direct << "back" << true << "2";
        QTest::newRow("direct goLive") << Mode::direct << "go:0" << true << "2";
        // Selecting is refused here because it goes on air in direct mode; the preview row below
        // allows the same command.
        QTest::newRow("direct select") << Mode::direct << "select:0" << true << "2";
        QTest::newRow("direct jump") << Mode::direct << "jump:0" << true << "2";
        // The range is looked at before the lock: a jump to a slide that does not exist is
        // ignored, not recorded as a refusal.
        QTest::newRow("direct jump out of range is no refusal") << Mode::direct << "jump:9" << false << "2";
        QTest::newRow("preview take") << Mode::previewProgram << "take" << true << "2";
        QTest::newRow("preview advance") << Mode::previewProgram << "adv" << true << "2";
        QTest::newRow("preview goBack") << Mode::previewProgram << "back" << true << "2";
        // The lock guards the output, not the preparation, so staging commands go through and
        // change the staged slide.
        QTest::newRow("preview select stages") << Mode::previewProgram << "select:4" << false << "4";
        QTest::newRow("preview stage") << Mode::previewProgram << "stage:0" << false << "0";
        QTest::newRow("preview step") << Mode::previewProgram << "step:1" << false << "3";
        // Staging a blank drops the staged index, and the lock does not hinder that either.
        QTest::newRow("preview blank") << Mode::previewProgram << "blank" << false << "-";
    }

    void lockRefusesNavigation()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, script);
        QFETCH(bool, refused);
        QFETCH(QString, staged);

        LiveRig rig(5, mode);
        // Slide 1 live and slide 2 staged is the common start, so a staged value of 2 afterwards
        // means the staging was left alone.
        RUN_SCRIPT(rig, "go:1 stage:2 lock");
        rig.outputs->applied.clear();
        const QString before = rig.liveSlideUuid();
        // Moves the rig's clock after the set-up, so a refusal stamped with this time can have
        // come from the tested script alone.
        rig.clock = fixedNow().addSecs(42);
        RUN_SCRIPT(rig, script);

        // Holds for the allowed rows as well, since those do no more than stage.
        QCOMPARE(rig.pushes(), 0);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        QCOMPARE(rig.liveSlideUuid(), before);
        QCOMPARE(index(rig.live->previewIndex()), staged);
        QCOMPARE(rig.live->lockRefusedAt(), refused ? std::optional<QDateTime>(rig.clock) : std::nullopt);
    }

    void slidesOnAirAreCopies()
    {
        LiveRig rig(3);
        rig.live->goLive(1);
        // Holding the pointer keeps this copy alive, so its text can still be read after the song
        // is edited.
        const std::shared_ptr<const Slide> onAir = rig.live->state().slide;
        // Different objects with the same uuid: the copy can be traced to its slide but does not
        // follow edits of it.
        QVERIFY(onAir != rig.song->slides().at(1));
        QCOMPARE(onAir->uuid, QStringLiteral("s1"));
        QCOMPARE(rig.live->state().nextSlide->uuid, QStringLiteral("s2"));
        QVERIFY(!rig.live->liveSlideIsOutdated());

        // Editing the song does not change the picture, but the program monitor learns it is outdated.
        QVERIFY(rig.song->slides().at(1)->setLyricText(QStringLiteral("새 가사")));
        QCOMPARE(onAir->lyricText(), QStringLiteral("가사 1"));
        QVERIFY(rig.live->liveSlideIsOutdated());

        // Sending it again puts the new text on air.
        rig.live->goLive(1);
        // The second goLive() makes a fresh copy of the song's slide, which is also what ends the
        // outdated state.
        QCOMPARE(rig.live->state().slide->lyricText(), QStringLiteral("새 가사"));
        QVERIFY(!rig.live->liveSlideIsOutdated());
        // The next slide at the end of the song is none.
        rig.live->goLive(2);
        QVERIFY(!rig.live->state().nextSlide);
    }

    void documentSizeFollowsTheSong()
    {
        // The -1 gives a rig without a song, unlike 0, which gives a song without slides. This
        // test opens its own song of another size.
        LiveRig rig(-1);
        auto song = songOfSlides(2, QSizeF(1024, 768));
        rig.live->openNow(itemFor(song));
        // Opening a song must not resize the picture on air: 1920 by 1080 stays until a slide of
        // the new song goes live.
        QCOMPARE(rig.live->state().documentSize, QSizeF(1920, 1080));
        rig.live->goLive(0);
        QCOMPARE(rig.outputs->last().documentSize, QSizeF(1024, 768));
    }

    void goLiveWithoutSong()
    {
        // With no song at all, both calls must be ignored: no slide becomes live and nothing is
        // sent.
        LiveRig rig(-1);
        rig.live->goLive(0);
        rig.live->advance();
        QCOMPARE(rig.pushes(), 0);
        QVERIFY(!rig.live->liveIndex());
    }

    void nextSlide_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("next");

        // In direct mode the next slide is the one an advance would send, so with nothing live it
        // is the first.
        QTest::newRow("direct, nothing live") << Mode::direct << ""
                                              << "s0";
        QTest::newRow("direct, slide 2 live") << Mode::direct << "go:2"
                                              << "s3";
        QTest::newRow("direct, last slide live") << Mode::direct << "go:4"
                                                 << "";
        // In preview/program mode the next slide is the staged one itself, here s3, not the one
        // after it.
        QTest::newRow("preview, slide 3 staged") << Mode::previewProgram << "go:0 stage:3"
                                                 << "s3";
        // A staged blank leaves no staged index, so there is no next slide, although slide 0 is
        // live and has a successor.
        QTest::newRow("preview, nothing staged") << Mode::previewProgram << "go:0 blank"
                                                 << "";
    }

    void nextSlide()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, setup);
        QFETCH(QString, next);

        LiveRig rig(5, mode);
        RUN_SCRIPT(rig, setup);
        const SlidePtr slide = rig.live->nextSlide();
        // The pointer may be null, so the uuid is read just when there is a slide.
        QCOMPARE(slide ? slide->uuid : QString(), next);
        // The song's own slide, not a copy.
        if (slide)
            QVERIFY(rig.song->slides().contains(slide));
    }

    void modeSwitchRebasesTheStagedSlide()
    {
        LiveRig rig(5);
        rig.live->goLive(3);
        rig.live->setOutputMode(Mode::previewProgram);
        // Switching to preview/program stages the live slide 3, not the slide after it.
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(3));
        QVERIFY(rig.live->hasStaged());
        rig.live->stageMedia(mediaItem("clip.mp4"), MediaCue::EndBehavior::loop);
        rig.live->setOutputMode(Mode::direct);
        // Going back to direct mode drops the staged index but keeps the staged medium, which is
        // there again after the next switch.
        QVERIFY(!rig.live->previewIndex());
        QVERIFY(rig.live->stagedMedia());
        // Direct mode never has anything staged, even with an index left over.
        rig.live->stageSlide(2);
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(2));
        QVERIFY(!rig.live->hasStaged());
        // Only going live reached the outputs; modes and staging never do.
        QCOMPARE(rig.pushes(), 1);
    }

    void stagingASlideDropsBlankCaptureAndWebPage()
    {
        LiveRig rig(5, Mode::previewProgram);
        rig.live->stageBackground(mediaItem("loop.mp4"));
        rig.live->stageBlank();
        QVERIFY(rig.live->stagedBlank());
        // A staged blank and a staged slide exclude each other: staging either one drops the
        // other.
        QVERIFY(!rig.live->previewIndex());
        rig.live->stageSlide(2);
        QVERIFY(!rig.live->stagedBlank());
        // The background survives both the blank and the slide, because it is taken along with
        // them and not instead of them.
        QVERIFY(rig.live->stagedBackground());

        LiveParts(*rig.live).captureAndPage().stageWebPage();
        QVERIFY(rig.live->stagedWebPage());
        // Setting an index directly displaces a staged web page just as stageSlide() does.
        rig.live->setPreviewIndex(1);
        QVERIFY(!rig.live->stagedWebPage());
        LiveParts(*rig.live).captureAndPage().stageCapture();
        // Clearing the index stages no slide, so it must not displace the capture staged just
        // before.
        rig.live->setPreviewIndex(std::nullopt);
        QVERIFY(rig.live->stagedCapture());
    }

    void takeOfStagedMedia()
    {
        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, "go:2 stage:3");
        rig.live->stageMedia(mediaItem("clip.mp4"), MediaCue::EndBehavior::black);
        QCOMPARE(rig.live->previewState().foregroundMedia->url, mediaItem("clip.mp4").url);
        // Slide 3 is still staged, but the preview leaves it out because the next take would send
        // the medium.
        QVERIFY(!rig.live->previewState().slide);
        rig.outputs->applied.clear();

        rig.live->take();
        QCOMPARE(rig.pushes(), 1);
        // Refers to the recorded state, so it may be used just as long as no further push is made;
        // the checks below make none.
        const OutputState& out = rig.outputs->last();
        QCOMPARE(out.foregroundMedia->url, mediaItem("clip.mp4").url);
        QCOMPARE(out.foregroundMedia->endBehavior, MediaCue::EndBehavior::black);
        // The medium replaces the text: the picture is marked cleared and the live index is
        // dropped, not kept behind the clip.
        QVERIFY(out.isCleared);
        QVERIFY(!out.slide);
        QVERIFY(!rig.live->liveIndex());
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(4));
        QVERIFY(!rig.live->stagedMedia());
    }

    void takeOfStagedCountdown()
    {
        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, "go:2 stage:3 count:5");
        // Staging a countdown must not start it; the clock on air still shows none.
        QCOMPARE(rig.live->clock().showsCountdown, false);
        rig.outputs->applied.clear();
        // Time passes between staging and taking, to show which moment the countdown runs from.
        rig.clock = fixedNow().addSecs(60);
        rig.live->take();

        QCOMPARE(rig.pushes(), 1);
        const ClockState& clock = rig.outputs->last().clock;
        QVERIFY(clock.showsCountdown);
        // The five minutes count from the take: 60 + 300 puts the target 360 seconds after
        // fixedNow(), where counting from the staging would give 300.
        QCOMPARE(clock.countdownTarget, std::optional<QDateTime>(rig.clock.addSecs(300)));
        QVERIFY(!clock.pausedRemaining);
        QVERIFY(rig.outputs->last().isCleared);
        // Slide 3 was staged as well, but the countdown goes out without it.
        QVERIFY(!rig.outputs->last().slide);
        QVERIFY(!rig.live->stagedClock());
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(4));
    }

    void stagedBlankPassedOverByACountdownStaysStaged()
    {
        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, "go:1 blank count:2 take");
        // The take sent the countdown alone. The blank was not part of it, so it waits for the
        // next take.
        QVERIFY(rig.live->stagedBlank());
        QVERIFY(rig.live->clock().countdownTarget);
        RUN_SCRIPT(rig, "take");
        // With the countdown gone from the staging, the second take reaches the blank and uses it
        // up.
        QVERIFY(!rig.live->stagedBlank());
    }

    void takeOfStagedBackgroundAlone()
    {
        LiveRig rig(5, Mode::direct);
        rig.live->goLive(1);
        rig.live->showMedia(mediaItem("intro.mp4"), MediaCue::EndBehavior::holdLastFrame);
        // Showing the medium cleared the text, so the slide is sent again to have both on air
        // together before the mode changes.
        rig.live->goLive(1);
        QVERIFY(rig.live->foregroundMedia());
        rig.live->setOutputMode(Mode::previewProgram);
        // The mode switch staged the live slide 1. Dropping it leaves the background as the one
        // thing to take.
        rig.live->setPreviewIndex(std::nullopt);
        rig.live->stageBackground(mediaItem("loop.mov"));
        rig.outputs->applied.clear();

        rig.live->take();
        QCOMPARE(rig.pushes(), 1);
        // Compares the whole cue, so fit, mute and end behaviour must be a background's defaults,
        // not just the address.
        QCOMPARE(rig.outputs->last().backgroundMedia, MediaCue::background(mediaItem("loop.mov").url));
        // The intro clip goes because the new background would otherwise stay hidden behind it.
        QVERIFY(!rig.outputs->last().foregroundMedia);
        // With no slide staged, the take keeps slide 1 on air over the new background instead of
        // clearing it.
        QCOMPARE(rig.liveSlideUuid(), QStringLiteral("s1"));
        QVERIFY(!rig.outputs->last().isCleared);
    }

    void previewPicture()
    {
        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, "go:1");
        rig.live->setBackground(mediaItem("loop.mp4"));

        // Nothing staged (the staged slide dropped): the live picture without its slide.
        rig.live->setPreviewIndex(std::nullopt);
        OutputState preview = rig.live->previewState();
        QVERIFY(!preview.slide);
        // Only the slide is taken out: the next slide that came with the live picture remains.
        QVERIFY(preview.nextSlide);
        QCOMPARE(preview.backgroundMedia, rig.live->backgroundMedia());

        // A staged blank: text cleared over the live background.
        rig.live->stageBlank();
        preview = rig.live->previewState();
        QVERIFY(preview.isCleared);
        QVERIFY(!preview.slide);
        QCOMPARE(preview.backgroundMedia, rig.live->backgroundMedia());

        // A staged slide: a cached copy of it, even over a black picture.
        rig.live->toggleBlack();
        rig.live->stageSlide(3);
        preview = rig.live->previewState();
        QCOMPARE(preview.slide->uuid, QStringLiteral("s3"));
        // The preview shows a copy as well, so editing the song cannot alter a picture already
        // handed out.
        QVERIFY(preview.slide != rig.song->slides().at(3));
        // Black belongs to the live picture. The preview shows what a take would bring, so it is
        // not black.
        QVERIFY(!preview.isBlack);
        QVERIFY(!preview.nextSlide);
        // Asking again without a change returns the same copy, so repeated calls do not make a new
        // slide each time.
        QCOMPARE(rig.live->previewState().slide, preview.slide);
        rig.live->stageSlide(2);
        // The state in preview still holds the old copy, so its address cannot be reused and the
        // comparison by pointer is reliable.
        QVERIFY(rig.live->previewState().slide != preview.slide);

        // A staged background replaces the live one and hides the foreground medium.
        rig.live->stageBackground(mediaItem("other.mp4"));
        QCOMPARE(rig.live->previewState().backgroundMedia->url, mediaItem("other.mp4").url);

        // A staged web page or capture takes the slide's place; staging one drops the other.
        LiveParts(*rig.live).captureAndPage().stageWebPage();
        preview = rig.live->previewState();
        QVERIFY(preview.showsWebPage);
        QVERIFY(!preview.showsCapture);
        // Slide 2 is no longer shown: the staged page displaced it.
        QVERIFY(!preview.slide);
        LiveParts(*rig.live).captureAndPage().stageCapture();
        preview = rig.live->previewState();
        QVERIFY(preview.showsCapture);
        QVERIFY(!preview.showsWebPage);
    }
};

// Needs no display either, as the pictures are checked as recorded states and not drawn.
QTEST_GUILESS_MAIN(tst_LiveNavigation)
#include "tst_LiveNavigation.moc"
