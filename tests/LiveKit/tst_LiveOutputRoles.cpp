/*
 * Drives the output roles (audience, stage, broadcast) and checks which display each ends up on
 * and what the outputs were told to do. Much of it goes through short scripts: runRoles turns
 * words such as "a:1 xs" into calls, the recording outputs of the rig note each configuration and
 * removal, and fields and configured turn the result back into strings that a table row can hold.
 * The rest calls the controller directly, or fires the callbacks of the outputs by hand to play a
 * window closing, screens changing or windows being adopted. What the outputs report as open is a
 * plain flag, so a test sets it before the call that reads it.
 */
#include "LiveFixtures.h"

#include <LiveKit/Editor/DocumentSession.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// "a:1 s:1 b:2 xa xs xb xall" → start audience on 1, stage on 1, broadcast on
// 2, stop audience, stage, broadcast, all; "req:2" presses the stop button on 2;
// "wm:2" is the window manager closing the window on 2.
void runRoles(LiveOutputRoles& roles, const QString& script)
{
    // Empty parts are skipped, so an empty script runs no step; the tables rely on that for a run
    // that has done nothing yet.
    for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString op = word.section(QLatin1Char(':'), 0, 0);
        // A word without a colon, such as "xa", gives an empty second section and so 0, which the
        // stop steps ignore.
        const quint32 arg = word.section(QLatin1Char(':'), 1).toUInt();
        if (op == u"a")
            roles.startAudienceOutput(arg);
        else if (op == u"s")
            roles.startStageOutput(arg);
        else if (op == u"b")
            roles.startBroadcastOutput(arg);
        else if (op == u"xa")
            roles.stopAudienceOutput();
        else if (op == u"xs")
            roles.stopStageOutput();
        else if (op == u"xb")
            roles.stopBroadcastOutput();
        else if (op == u"xall")
            roles.stopAllOutputs();
        else if (op == u"req")
            roles.handleOutputStopRequest(arg);
        else if (op == u"wm")
            roles.handleOutputWindowClosed(arg);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step %1").arg(word)));
    }
}

// "a=1 s=- b=2"
QString fields(const LiveOutputRoles& roles)
{
    // A role that is off prints as "-", so it can't be mistaken for a role on display 0.
    auto id = [](std::optional<quint32> value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    return QStringLiteral("a=%1 s=%2 b=%3")
        .arg(id(roles.activeScreenID()), id(roles.stageScreenID()), id(roles.broadcastScreenID()));
}

// Lists the configurations in the order they were made, repeats included: "a:1 a:1" gives
// "audience:1 audience:1". Only role and display are printed, so a test that cares about theme or
// layouts compares the configurations themselves.
QString configured(const RecordingOutputs& outputs)
{
    QStringList words;
    for (const OutputConfiguration& configuration : outputs.configured)
        words.append(OutputRoles::table.word(configuration.role) + QLatin1Char(':') +
                     QString::number(configuration.displayID));
    // With nothing configured this is an empty string, which is what rows expecting no output
    // give.
    return words.join(QLatin1Char(' '));
}

// "a:5 s:6 b:7" → windows left open by an earlier run, in those roles on those
// displays, each with a look of its own so that a changed one would show.
QList<OutputConfiguration> windowsLeftOpen(const QString& script)
{
    // The same script must give equal lists on each call, because a test hands one list to the
    // outputs and builds a second one to compare with. Everything set below therefore depends on
    // the script alone.
    QList<OutputConfiguration> windows;
    for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString role = word.section(QLatin1Char(':'), 0, 0);
        OutputConfiguration window;
        window.displayID = word.section(QLatin1Char(':'), 1).toUInt();
        // Any letter other than "s" and "b" counts as the audience.
        window.role = role == u"s" ? OutputRole::stage : role == u"b" ? OutputRole::broadcast : OutputRole::audience;
        // Display 5 gets an inset of 0.05 and display 6 one of 0.06, so two windows of one role
        // still differ.
        window.theme.safeAreaInset = 0.01 * window.displayID;
        window.broadcastStyle.position = BroadcastStyle::Position::center;
        if (window.role == OutputRole::stage) {
            // Made once: every preset is made with new widget ids.
            static const StageLayout deck = StageLayout::deck();
            static const StageLayout pictures = StageLayout::videoMonitor();
            // Being static, both layouts keep their widget ids from one call to the next; made
            // afresh, the expected list would never equal the adopted one.
            window.stageLayout = deck;
            window.stagePictureLayout = pictures;
        }
        windows.append(window);
    }
    return windows;
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot of the same name ending
// in _data fills a table. A new rig is built inside each test, so no roles carry over between
// rows.
class tst_LiveOutputRoles : public QObject {
    Q_OBJECT

private slots:
    // QSettings made without arguments files its values under this name, so it is set before the
    // first rig exists.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before every row, not just every test, so settings written in one row can't colour the
    // next.
    void init() { clearSettings(); }

    void roles_data()
    {
        // Each row must stream its values in this column order and with exactly these types, since
        // Qt Test checks them at run time. That is why even an empty list is spelled
        // QList<quint32>{}.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QList<quint32>>("removed");

        // One display holds one role: the stage takes display 1 from the audience. The window is
        // configured a second time rather than removed, so the removed list stays empty.
        QTest::newRow("audience then stage on one display") << "a:1 s:1"
                                                            << "a=- s=1 b=-"
                                                            << "audience:1 stage:1" << QList<quint32>{};
        // The stage role leaves the display that now shows the audience.
        QTest::newRow("stage then audience on one display") << "s:1 a:1"
                                                            << "a=1 s=- b=-"
                                                            << "stage:1 audience:1" << QList<quint32>{};
        // The broadcast role gives way in the same manner as the stage.
        QTest::newRow("broadcast then audience") << "b:2 a:2"
                                                 << "a=2 s=- b=-"
                                                 << "broadcast:2 audience:2" << QList<quint32>{};
        // A role moved to another display leaves no window behind on the first.
        QTest::newRow("audience moves, then stops") << "a:1 a:2 xa"
                                                    << "a=- s=- b=-"
                                                    << "audience:1 audience:2" << QList<quint32>{1, 2};
        // Configurations and removals are recorded in separate lists, so this row fixes that
        // display 1 is removed once, not whether that happens before or after display 2 is
        // configured.
        QTest::newRow("audience moves") << "a:1 a:2"
                                        << "a=2 s=- b=-"
                                        << "audience:1 audience:2" << QList<quint32>{1};
        QTest::newRow("stage moves") << "s:1 s:2"
                                     << "a=- s=2 b=-"
                                     << "stage:1 stage:2" << QList<quint32>{1};
        QTest::newRow("broadcast moves") << "b:1 b:2"
                                         << "a=- s=- b=2"
                                         << "broadcast:1 broadcast:2" << QList<quint32>{1};
        // Starting a role where it already is configures the display again, but must not remove
        // it, or the picture would vanish.
        QTest::newRow("audience started again in place") << "a:1 a:1"
                                                         << "a=1 s=- b=-"
                                                         << "audience:1 audience:1" << QList<quint32>{};
        QTest::newRow("stop stage") << "a:1 s:2 xs"
                                    << "a=1 s=- b=-"
                                    << "audience:1 stage:2" << QList<quint32>{2};
        // Stopping a role that is off must leave the outputs untouched.
        QTest::newRow("stopping a role that is off") << "xa xs xb"
                                                     << "a=- s=- b=-"
                                                     << "" << QList<quint32>{};
        // Pressed on a broadcast or stage display, the stop button ends that one role and the
        // audience goes on.
        QTest::newRow("stop button on the broadcast display") << "a:1 b:2 req:2"
                                                              << "a=1 s=- b=-"
                                                              << "audience:1 broadcast:2" << QList<quint32>{2};
        QTest::newRow("stop button on the stage display") << "a:1 s:2 req:2"
                                                          << "a=1 s=- b=-"
                                                          << "audience:1 stage:2" << QList<quint32>{2};
        // The stage leaves display 1 when the audience takes it and then starts on 3. The button
        // on 1 must be judged by the role there now, the audience, and so it ends everything, the
        // stage on 3 included. Stopping everything is one call counted in removeAllCount, hence no
        // single removals here.
        QTest::newRow("stop button on an audience display over a former stage")
            << "s:1 a:1 s:3 req:1"
            << "a=- s=- b=-"
            << "stage:1 audience:1 stage:3" << QList<quint32>{};
        // A window the window manager closed ends its display's role only, as
        // stopping that role would; unlike the stop button, never every output.
        QTest::newRow("window manager closes the audience window") << "a:1 s:2 wm:1"
                                                                   << "a=- s=2 b=-"
                                                                   << "audience:1 stage:2" << QList<quint32>{1};
        QTest::newRow("window manager closes the stage window") << "a:1 s:2 wm:2"
                                                                << "a=1 s=- b=-"
                                                                << "audience:1 stage:2" << QList<quint32>{2};
        QTest::newRow("window manager closes the broadcast window") << "a:1 b:3 wm:3"
                                                                    << "a=1 s=- b=-"
                                                                    << "audience:1 broadcast:3" << QList<quint32>{3};
        // Display 4 has no role, so the roles stay as they are, yet its removal is still passed to
        // the outputs.
        QTest::newRow("window manager closes a window no role names") << "a:1 wm:4"
                                                                      << "a=1 s=- b=-"
                                                                      << "audience:1" << QList<quint32>{4};
    }

    void roles()
    {
        QFETCH(QString, script);
        // These locals hide the helper functions of the same names, which is why the comparisons
        // below call the helpers with a leading "::".
        QFETCH(QString, fields);
        QFETCH(QString, configured);
        QFETCH(QList<quint32>, removed);

        LiveRig rig(3);
        runRoles(LiveParts(*rig.live).roles(), script);
        QCOMPARE(::fields(LiveParts(*rig.live).roles()), fields);
        QCOMPARE(::configured(*rig.outputs), configured);
        // The lists are compared in order: "a:1 a:2 xa" has to remove 1, on the move, before 2, on
        // the stop.
        QCOMPARE(rig.outputs->removed, removed);
    }

    // A restarted program takes over the windows the killed one left open:
    // each free role takes its window, handed back to the outputs exactly as
    // it is shown, so nothing on screen changes; a window no role can take
    // is a stray, and a display this run already gave a role keeps it.
    void windowsLeftOpenAreTakenOverAsTheyAre_data()
    {
        // The "before" script is what this run did first, "windows" is what the earlier run left,
        // and "adopted" names the windows expected to be configured again.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("adopted");
        QTest::addColumn<QList<quint32>>("strays");

        QTest::newRow("every role") << ""
                                    << "a:5 s:6 b:7"
                                    << "a=5 s=6 b=7"
                                    << "a:5 s:6 b:7" << QList<quint32>{};
        // The stage is already on 8, so the stage window on 6 finds its role taken and becomes a
        // stray, although display 6 itself is free.
        QTest::newRow("a role this run started") << "s:8"
                                                 << "a:5 s:6"
                                                 << "a=5 s=8 b=-"
                                                 << "a:5" << QList<quint32>{6};
        // The first window in the list wins the role, and the later one is the stray.
        QTest::newRow("two windows of one role") << ""
                                                 << "a:5 a:6"
                                                 << "a=5 s=- b=-"
                                                 << "a:5" << QList<quint32>{6};
        // Display 6 already shows this run's broadcast, so the old stage window there is neither
        // adopted nor a stray: counting it as one would have the next output change close the
        // broadcast. The window after it in the list is still taken over.
        QTest::newRow("a display this run gave a role") << "b:6"
                                                        << "s:6 a:5"
                                                        << "a=5 s=- b=6"
                                                        << "a:5" << QList<quint32>{};
        // Display 9 is not among the attached screens, so its window can't take the audience role
        // even though that role is free.
        QTest::newRow("a display no longer attached") << ""
                                                      << "a:9 s:6"
                                                      << "a=- s=6 b=-"
                                                      << "s:6" << QList<quint32>{9};
    }

    void windowsLeftOpenAreTakenOverAsTheyAre()
    {
        QFETCH(QString, before);
        QFETCH(QString, windows);
        QFETCH(QString, fields);
        QFETCH(QString, adopted);
        QFETCH(QList<quint32>, strays);

        LiveRig rig(3);
        // The screens are set before any role is started or window adopted, because a window on a
        // display missing from this list is not taken over.
        rig.outputs->screens = {{5, QStringLiteral("projector"), QSizeF(1920, 1080)},
                                {6, QStringLiteral("stage"), QSizeF(1920, 1080)},
                                {7, QStringLiteral("stream"), QSizeF(1920, 1080)},
                                {8, QStringLiteral("side"), QSizeF(1920, 1080)}};
        LiveOutputRoles& roles = LiveParts(*rig.live).roles();
        runRoles(roles, before);
        // Counted after the "before" script, so that what is compared below leaves out the
        // configurations this run made itself, such as the one for "s:8".
        const qsizetype configuredBefore = rig.outputs->configured.size();
        const int takeOversBefore = rig.outputs->takeOvers;
        int positionChanges = 0;
        rig.live->onLivePositionChanged = [&positionChanges] { ++positionChanges; };
        QSignalSpy rolesChanged(rig.live.get(), &LiveController::rolesChanged);
        // Set ahead of the callback, so that the roles find open windows when they work out
        // whether anything is live.
        rig.outputs->openOutputs = true;

        rig.outputs->onOutputsAdopted(windowsLeftOpen(windows));
        QCOMPARE(::fields(roles), fields);
        // Configured exactly as the windows show, theme and stage layouts included.
        QCOMPARE(rig.outputs->configured.mid(configuredBefore), windowsLeftOpen(adopted));
        QCOMPARE(roles.strayDisplays(), strays);
        // Strays are merely remembered at this point; they stay on screen until the operator next
        // changes an output.
        QVERIFY(rig.outputs->removed.isEmpty());
        QVERIFY(rig.live->hasLiveOutput());
        QVERIFY(!rolesChanged.isEmpty());
        // The session records the displays now live.
        QVERIFY(positionChanges > 0);
        // Nothing of it is the operator's picture.
        QCOMPARE(rig.outputs->takeOvers, takeOversBefore);
    }

    // A window no role took is closed by the operator's next output change,
    // whichever it is, and only once; a role started on its display takes it.
    void aStrayWindowClosesWithTheNextOutputChange_data()
    {
        // Each row starts with the audience adopted on 5 and a stray window on 6, then makes one
        // change. A single removal lands in "removed", and stopping everything in "removeAll".
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<quint32>>("removed");
        QTest::addColumn<int>("removeAll");
        QTest::newRow("audience started again") << "a:5" << QList<quint32>{6} << 0;
        QTest::newRow("stage started") << "s:7" << QList<quint32>{6} << 0;
        // The audience moves onto the stray's display, so 6 is kept in use and 5, which it left,
        // is closed.
        QTest::newRow("audience started on its display") << "a:6" << QList<quint32>{5} << 0;
        // The broadcast is off, so the stop itself has nothing to do, yet it counts as an output
        // change and closes the stray.
        QTest::newRow("broadcast stopped") << "xb" << QList<quint32>{6} << 0;
        // The stray goes first, then the display of the role being stopped.
        QTest::newRow("audience stopped") << "xa" << QList<quint32>{6, 5} << 0;
        // Removing everything covers the stray as well, so it must not be removed singly on top of
        // that.
        QTest::newRow("every output stopped") << "xall" << QList<quint32>{} << 1;
        // The display is removed once, not once as a closed window and again as a stray.
        QTest::newRow("closed by the window manager") << "wm:6" << QList<quint32>{6} << 0;
    }

    void aStrayWindowClosesWithTheNextOutputChange()
    {
        QFETCH(QString, change);
        QFETCH(QList<quint32>, removed);
        QFETCH(int, removeAll);

        LiveRig rig(3);
        rig.outputs->screens = {{5, QStringLiteral("projector"), QSizeF(1920, 1080)},
                                {6, QStringLiteral("side"), QSizeF(1920, 1080)},
                                {7, QStringLiteral("stage"), QSizeF(1920, 1080)}};
        LiveOutputRoles& roles = LiveParts(*rig.live).roles();
        rig.outputs->onOutputsAdopted(windowsLeftOpen(QStringLiteral("a:5 a:6")));
        QCOMPARE(roles.strayDisplays(), QList<quint32>{6});
        QVERIFY(rig.outputs->removed.isEmpty());

        runRoles(roles, change);
        QCOMPARE(rig.outputs->removed, removed);
        QCOMPARE(rig.outputs->removeAllCount, removeAll);
        QVERIFY(roles.strayDisplays().isEmpty());
        // Gone for good: the next change closes nothing more of it.
        const QList<quint32> after = rig.outputs->removed;
        runRoles(roles, QStringLiteral("s:7"));
        // Looks just at removals made by the second change, by skipping the entries already there
        // after the first.
        QVERIFY(!rig.outputs->removed.mid(after.size()).contains(6));
    }

    // A stage window taken over shows the killed run's layouts: the layouts
    // start-up hands over (before or after the window is taken over) are
    // recorded but leave it as it is; the operator's first change reaches
    // it, even to the layout already recorded.
    void aStageTakenOverKeepsItsLayoutsUntilTheOperatorChangesThem_data()
    {
        QTest::addColumn<bool>("handedFirst");
        QTest::newRow("handed over before") << true;
        QTest::newRow("handed over after") << false;
    }

    void aStageTakenOverKeepsItsLayoutsUntilTheOperatorChangesThem()
    {
        QFETCH(bool, handedFirst);
        LiveRig rig(3);
        rig.outputs->screens = {{6, QStringLiteral("stage"), QSizeF(1920, 1080)}};
        // Simple and preacher differ from the deck and video monitor layouts the adopted window
        // shows, so a start-up layout that leaked into the window would fail the comparison.
        const StageLayout stored = StageLayout::simple();
        const std::optional<StageLayout> storedPictures = StageLayout::preacher();
        const auto handOver = [&] {
            // Layouts set while this object lives count as start-up putting things back, not as
            // the operator's choice. It ends with the lambda, so the calls further down are the
            // operator's.
            const LiveController::PuttingBack startUp(*rig.live);
            rig.live->setStageLayout(stored);
            rig.live->setStagePictureLayout(storedPictures);
        };
        if (handedFirst)
            handOver();
        // Taken after the early hand-over, so the count starts from the same point in both rows.
        const qsizetype before = rig.outputs->configured.size();
        const QList<OutputConfiguration> window = windowsLeftOpen(QStringLiteral("s:6"));
        rig.outputs->onOutputsAdopted(window);
        if (!handedFirst)
            handOver();
        // Exactly one new configuration, the adopted window as it was: the hand-over added none,
        // whether it came before or after.
        QCOMPARE(rig.outputs->configured.mid(before), window);
        // What is recorded and what the window shows now differ, on purpose: the stored layout
        // here, the deck on the display.
        QCOMPARE(rig.live->stageLayout(), stored);
        QCOMPARE(rig.live->stagePictureLayout(), storedPictures);

        // The layout equals the recorded one, so a plain check for a change would skip it. It must
        // still reach the window, making two configurations since the start: the adoption and this
        // one.
        rig.live->setStageLayout(stored);
        QCOMPARE(rig.outputs->configured.size(), before + 2);
        const OutputConfiguration chosen = rig.outputs->configured.last();
        QCOMPARE(chosen.displayID, 6u);
        QCOMPARE(chosen.role, OutputRole::stage);
        QCOMPARE(chosen.stageLayout, stored);
        // The picture layout goes along although just the stage layout was set, so one change
        // brings the whole window up to date.
        QCOMPARE(chosen.stagePictureLayout, storedPictures);
        // From then on the same layout again is nothing to do.
        rig.live->setStageLayout(stored);
        // Already shown since the change before, so this sets nothing off and the count stays at
        // two.
        rig.live->setStagePictureLayout(storedPictures);
        QCOMPARE(rig.outputs->configured.size(), before + 2);
    }

    // A stage layout is sent to the display that holds the stage role, so what counts here is that
    // no display holds it once the audience has taken over.
    void stageLayoutChangesNeverTurnTheProjectorIntoAStage()
    {
        // Stage on 1, then audience on 1: re-configuring the stage display
        // (as a stage layout change does) must leave display 1 alone.
        LiveRig rig(3);
        LiveOutputRoles& roles = LiveParts(*rig.live).roles();
        roles.startStageOutput(1);
        roles.startAudienceOutput(1);
        QVERIFY(!roles.stageScreenID());
        // The session, too, must name display 1 for the audience and none for the stage, or a
        // resumed run would bring the stage back.
        QCOMPARE(roles.sessionDisplays(), (LiveOutputRoles::SessionDisplays{1u, std::nullopt}));
    }

    void stageLayoutsFollowTheStageDisplay()
    {
        LiveRig rig(3);
        LiveOutputRoles& roles = LiveParts(*rig.live).roles();
        QSignalSpy changes(&roles, &LiveOutputRoles::stageLayoutsChanged);
        const StageLayout deck = StageLayout::deck();
        // No stage display: the layout is kept and nothing is configured.
        roles.setStageLayout(deck);
        // With no stage display the layout is still stored and announced once; setting an equal
        // one again announces nothing.
        QCOMPARE(roles.stageLayout(), deck);
        QVERIFY(rig.outputs->configured.isEmpty());
        QCOMPARE(changes.count(), 1);
        roles.setStageLayout(deck);
        QCOMPARE(changes.count(), 1);

        roles.startStageOutput(2);
        // The layout kept from before is used as soon as a stage display starts.
        QCOMPARE(rig.outputs->configured.last().stageLayout, deck);
        const StageLayout pictures = StageLayout::videoMonitor();
        roles.setStagePictureLayout(pictures);
        const OutputConfiguration stage = rig.outputs->configured.last();
        QCOMPARE(stage.displayID, 2u);
        QCOMPARE(stage.role, OutputRole::stage);
        // Changing one layout configures the display with both, so the other must not fall back to
        // a default.
        QCOMPARE(stage.stageLayout, deck);
        QCOMPARE(stage.stagePictureLayout, std::optional<StageLayout>(pictures));
        // One signal for each of the two layouts set; starting the stage output in between raised
        // none.
        QCOMPARE(changes.count(), 2);

        // The audience output takes display 2: a later layout reaches no display.
        roles.startAudienceOutput(2);
        // Counted after the audience has taken the display, so that its own configuration is not
        // mistaken for one caused by the layout.
        const qsizetype configured = rig.outputs->configured.size();
        roles.setStageLayout(StageLayout::simple());
        QCOMPARE(rig.outputs->configured.size(), configured);
    }

    void startsPushOnceWithoutAnimation()
    {
        LiveRig rig(3);
        rig.live->goLive(1);
        // Forgets what going live pushed, so the single push counted below is the one made by
        // starting the output.
        rig.outputs->applied.clear();
        rig.live->startAudienceOutput(4);
        QCOMPARE(rig.pushes(), 1);
        QVERIFY(!rig.outputs->applied.last().animated);
        QCOMPARE(rig.outputs->configured.last().theme, SlideTheme::sanctuary());
        QVERIFY(rig.outputs->configured.last().isEnabled);
    }

    void stopAllReleasesTheLockAndKeepsTheRefusal()
    {
        LiveRig rig(3);
        int positionCalls = 0;
        rig.live->onLivePositionChanged = [&positionCalls] { ++positionCalls; };
        rig.live->startAudienceOutput(1);
        // The lock has to be on before the next slide is asked for; that request is then refused
        // and the time of the refusal is kept.
        rig.live->toggleOutputLock();
        rig.live->goLive(2);
        const std::optional<QDateTime> refused = rig.live->lockRefusedAt();
        // Without this check the later comparison would also pass with no refusal time at all.
        QVERIFY(refused);
        positionCalls = 0;

        // No role is on display 7, and the button then stops every output: the lock goes, the
        // refusal time stays, and the position is reported once.
        LiveParts(*rig.live).roles().handleOutputStopRequest(7);
        QVERIFY(!rig.live->isOutputLocked());
        QCOMPARE(rig.live->lockRefusedAt(), refused);
        QCOMPARE(rig.outputs->removeAllCount, 1);
        QCOMPARE(positionCalls, 1);
    }

    void liveOutputEndsOnce()
    {
        LiveRig rig(3);
        int ended = 0;
        // Counts how often the end is announced. The output goes live, is reported again while
        // open, closes, and is then looked at once more; just the step from open to closed may
        // count.
        LiveParts(*rig.live).roles().onLiveOutputEnded = [&ended] { ++ended; };
        rig.outputs->openOutputs = true;
        rig.outputs->onScreensChanged();
        QVERIFY(rig.live->hasLiveOutput());
        rig.outputs->onScreensChanged();
        rig.outputs->openOutputs = false;
        rig.outputs->onScreensChanged();
        LiveParts(*rig.live).roles().refreshLiveOutput();
        QVERIFY(!rig.live->hasLiveOutput());
        QCOMPARE(ended, 1);
    }

    void resumeOutputs_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<std::optional<quint32>>("audience");
        QTest::addColumn<std::optional<quint32>>("stage");
        QTest::addColumn<QString>("configured");

        // Typed on purpose: a bare std::nullopt would not match the type of the column.
        const std::optional<quint32> none;
        QTest::newRow("resumes both") << QByteArray("1") << std::optional<quint32>(11) << std::optional<quint32>(12)
                                      << "audience:11 stage:12";
        // Just the exact text "1" resumes, so "true" and "01" leave the outputs dark.
        QTest::newRow("\"true\" does not resume") << QByteArray("true") << std::optional<quint32>(11) << none << "";
        QTest::newRow("\"01\" does not resume") << QByteArray("01") << std::optional<quint32>(11) << none << "";
        // A null byte array stands for a variable that is not set, which the test tells apart with
        // isNull.
        QTest::newRow("unset") << QByteArray() << std::optional<quint32>(11) << none << "";
        // One display can't hold both roles, so the audience keeps it and the stage is not
        // resumed.
        QTest::newRow("same display: audience only")
            << QByteArray("1") << std::optional<quint32>(11) << std::optional<quint32>(11) << "audience:11";
        // Display 99 is not attached; the audience is dropped, and the stage resumes on its own.
        QTest::newRow("display gone") << QByteArray("1") << std::optional<quint32>(99) << std::optional<quint32>(12)
                                      << "stage:12";
    }

    void resumeOutputs()
    {
        QFETCH(QByteArray, variable);
        QFETCH(std::optional<quint32>, audience);
        QFETCH(std::optional<quint32>, stage);
        QFETCH(QString, configured);

        if (variable.isNull())
            qunsetenv("VESPERON_RESUME_OUTPUT");
        else
            qputenv("VESPERON_RESUME_OUTPUT", variable);
        LiveRig rig(3);
        rig.outputs->screens = {{11, QStringLiteral("left"), QSizeF(1920, 1080)},
                                {12, QStringLiteral("right"), QSizeF(1280, 720)}};
        LiveParts(*rig.live).roles().resumeOutputs({audience, stage});
        // Cleared before the comparison, because a failing QCOMPARE returns at once and would
        // leave the variable set for later tests.
        qunsetenv("VESPERON_RESUME_OUTPUT");
        QCOMPARE(::configured(*rig.outputs), configured);
    }

    void recoveryRaisesTheNotice()
    {
        LiveRig rig(3);
        QSignalSpy notices(&LiveParts(*rig.live).roles(), &LiveOutputRoles::noticeRaised);
        rig.outputs->onMainThreadRecovered();
        const QString notice =
            QStringLiteral("앱이 잠시 멈춰 커서를 되돌렸습니다 — 큰 파일을 넣는 중이었다면 끝날 때까지 기다려 주세요");
        // One recovery raises one notice, carried as the first argument of the signal.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        // It shows where a failed save shows, and a good save clears it.
        QCOMPARE(rig.live->saveFailure(), std::optional<QString>(notice));
    }

    void aWindowTheWindowManagerClosedEndsItsRole()
    {
        LiveRig rig(3);
        int positionChanges = 0;
        rig.live->onLivePositionChanged = [&positionChanges] { ++positionChanges; };
        rig.outputs->openOutputs = true;
        rig.live->startAudienceOutput(2);
        // Takes in the open flag, so that the output counts as live before the window closes.
        LiveParts(*rig.live).roles().refreshLiveOutput();
        QVERIFY(rig.live->hasLiveOutput());
        positionChanges = 0;

        // The window is already gone when the callback arrives, so the flag drops first; otherwise
        // the output would still look live.
        rig.outputs->openOutputs = false;
        rig.outputs->onWindowClosed(2);
        QCOMPARE(rig.live->activeScreenID(), std::nullopt);
        QVERIFY(!rig.live->hasLiveOutput());
        // The outputs are told to remove the display even though its window has closed already.
        QCOMPARE(rig.outputs->removed, QList<quint32>{2});
        // The session no longer names the display.
        QVERIFY(positionChanges > 0);
    }

    void roleLabels_data()
    {
        QTest::addColumn<OutputRole>("role");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::newRow("audience") << OutputRole::audience << "audience"
                                  << "회중 화면";
        QTest::newRow("stage") << OutputRole::stage << "stage"
                               << "스테이지 모니터";
        QTest::newRow("broadcast") << OutputRole::broadcast << "broadcast"
                                   << "방송";
    }

    void roleLabels()
    {
        QFETCH(OutputRole, role);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QCOMPARE(OutputRoles::table.word(role), raw);
        QCOMPARE(OutputRoles::table.fromWord(raw), role);
        QCOMPARE(OutputRoles::label(role), label);
        // The stored words are matched by case: "AUDIENCE" yields no role. A word must therefore
        // be written exactly as the table gives it.
        QVERIFY(!OutputRoles::table.fromWord(raw.toUpper()));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_LiveOutputRoles)

#include "tst_LiveOutputRoles.moc"
