/*
 * Checks the update controller against a fake framework, and the About tab against that
 * controller. Each fixture hands the controller a factory for the fake, an alert recorder and a
 * gate that reads two switches, live output and volunteer mode. A test flips the switches, then
 * either calls the controller as a user would or puts a question through the delegate the fake
 * received at start. The results are read from the fake's log, the recorded alerts and the
 * controller's status. The fake and its delegate exist only after the fixture's start has run with
 * a feed and outside the running-tests setting.
 */
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Updates/UpdateController.h>
#include <Vesperon/Settings/AboutSettingsView.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vesperon;

namespace {

// A framework that records what the controller asks of it and lets the test
// put the framework's own questions.
class FakeFramework final : public UpdateFramework {
public:
    // Kept outside the fake because the controller owns the fake; the counts stay readable
    // whatever the controller does with it.
    struct Log {
        int starts = 0;
        int userChecks = 0;
        int cycleResets = 0;
        QList<bool> automaticSettings;
    };

    // Holds the log by reference, so the log must outlive the fake. The failure text is handed
    // back by start; no value means that starting succeeds.
    FakeFramework(Log& log, std::optional<QString> startFailure) : m_log(log), m_startFailure(std::move(startFailure))
    {
    }

    // The attempt is counted and the delegate kept even when a failure is returned.
    std::optional<QString> start(Delegate answers) override
    {
        ++m_log.starts;
        delegate = std::move(answers);
        return m_startFailure;
    }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    // Logs each call, also one that repeats the current value, so tests can compare the exact
    // sequence of calls.
    void setAutomaticallyChecksForUpdates(bool checks) override
    {
        automatic = checks;
        m_log.automaticSettings << checks;
    }
    void checkForUpdates() override { ++m_log.userChecks; }
    void resetUpdateCycleAfterDelay() override { ++m_log.cycleResets; }

    // Filled in by start; its questions may be put only after that.
    Delegate delegate;
    std::optional<QDateTime> lastCheck;
    bool automatic = true;

private:
    Log& m_log;
    std::optional<QString> m_startFailure;
};

// One controller with switchable live output and volunteer mode.
struct Fixture {
    // The lambdas set up here capture this fixture's address, so a fixture must stay where it was
    // built and not be moved. Without a feed, both the address and the key keep their defaults.
    explicit Fixture(bool withFeed = true, std::optional<QString> startFailure = std::nullopt,
                     bool runningTests = false)
    {
        UpdateController::Configuration configuration;
        if (withFeed) {
            configuration.feedAddress = QStringLiteral("https://updates.example/feed.xml");
            configuration.publicKey = QStringLiteral("key");
        }
        configuration.isRunningTests = runningTests;
        // The raw pointer is taken before ownership passes to the controller, and it is valid only
        // while the controller keeps the fake. The failure text is captured by value because the
        // constructor's parameter is gone once construction ends.
        configuration.makeFramework = [this, startFailure](const QString&, const QString&) {
            auto made = std::make_unique<FakeFramework>(log, startFailure);
            framework = made.get();
            ++frameworksMade;
            return made;
        };
        controller = std::make_unique<UpdateController>(std::move(configuration));
        // Joins both parts of an alert with a bar, the same form that refusal() builds, so one
        // string comparison covers them both.
        controller->showAlert = [this](const QString& message, const QString& informative) {
            alerts << message + QLatin1Char('|') + informative;
        };
    }

    void start()
    {
        UpdateGate gate;
        // Both gate functions read the members at the moment they are called, so a test can flip a
        // switch after start and the next question sees it.
        gate.hasLiveOutput = [this] { return live; };
        gate.isVolunteerMode = [this] { return volunteer; };
        // Stores the controller's callback instead of calling it. Firing it is up to the test and
        // does not change the live switch, so the two can be made to disagree.
        controller->start(gate, [this](std::function<void()> callback) { liveOutputEnded = std::move(callback); });
    }

    // Declared before the controller and so destroyed after it, which keeps the fake's reference
    // valid to the end.
    FakeFramework::Log log;
    FakeFramework* framework = nullptr;
    int frameworksMade = 0;
    std::unique_ptr<UpdateController> controller;
    std::function<void()> liveOutputEnded;
    QStringList alerts;
    bool live = false;
    bool volunteer = false;
};

QString refusal(UpdateController::RefusalReason reason)
{
    return UpdateController::refusalMessage() + QLatin1Char('|') + UpdateController::refusalText(reason);
}

} // namespace

class UpdateControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void startMakesAnUpdaterOnlyWhenItCan_data();
    void startMakesAnUpdaterOnlyWhenItCan();
    void startingTwiceRewiresButMakesOneUpdater();
    void manualCheck_data();
    void manualCheck();
    void scheduledCheckWaitsForTheEndOfLiveOutput();
    void endOfLiveOutputInVolunteerModeRetriesNothing();
    void promptsFollowTheGate();
    void updaterStateIsCopiedIntoTheStatus();
    void automaticChecksPassToTheFramework();

    void versionText_data();
    void versionText();
    void aboutTabFollowsTheUpdateStatus();
    void aboutTabBringsTheWelcomeGuideBack();
};

// An updater is expected only when all three conditions hold: a feed is configured, the framework
// starts, and no test host is running. Each failing row breaks exactly one of them.
void UpdateControllerTest::startMakesAnUpdaterOnlyWhenItCan_data()
{
    QTest::addColumn<bool>("withFeed");
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<bool>("runningTests");
    QTest::addColumn<bool>("available");
    QTest::newRow("feed and key") << true << false << false << true;
    QTest::newRow("build without feed (every build from source)") << false << false << false << false;
    QTest::newRow("framework fails to start") << true << true << false << false;
    QTest::newRow("under a test host") << true << false << true << false;
}

void UpdateControllerTest::startMakesAnUpdaterOnlyWhenItCan()
{
    QFETCH(bool, withFeed);
    QFETCH(bool, startFails);
    QFETCH(bool, runningTests);
    QFETCH(bool, available);
    Fixture f(withFeed, startFails ? std::optional(QStringLiteral("broken")) : std::nullopt, runningTests);
    f.start();
    QCOMPARE(f.controller->status().isAvailable(), available);
    QCOMPARE(f.controller->hasUpdater(), available);
    // Without an updater the manual check says so; nothing else is shown.
    f.controller->checkForUpdates();
    // The whole list is compared, so a failed start must not have raised an alert of its own
    // before the manual check.
    QCOMPARE(f.alerts, available ? QStringList() : QStringList{refusal(UpdateController::RefusalReason::noUpdater)});
    QCOMPARE(f.log.userChecks, available ? 1 : 0);
}

void UpdateControllerTest::startingTwiceRewiresButMakesOneUpdater()
{
    Fixture f;
    f.start();
    // Cleared so that the final check can pass only if the second start registered a callback
    // again, while the count shows that the first framework was kept.
    f.liveOutputEnded = nullptr;
    f.start();
    QCOMPARE(f.frameworksMade, 1);
    QVERIFY(f.liveOutputEnded);
}

void UpdateControllerTest::manualCheck_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("volunteer");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<int>("userChecks");
    // With both switches on, live output takes precedence over volunteer mode and a single reason
    // is given.
    QTest::newRow("live and volunteer: live is told")
        << true << true << refusal(UpdateController::RefusalReason::liveOutput) << 0;
    QTest::newRow("volunteer") << false << true << refusal(UpdateController::RefusalReason::volunteerMode) << 0;
    // An empty alert text stands for no alert at all; the test turns it into an empty list.
    QTest::newRow("quiet") << false << false << QString() << 1;
}

void UpdateControllerTest::manualCheck()
{
    QFETCH(bool, live);
    QFETCH(bool, volunteer);
    QFETCH(QString, alert);
    QFETCH(int, userChecks);
    Fixture f;
    f.start();
    // Set after start on purpose: the gate has to be asked at the time of the check, not once at
    // start.
    f.live = live;
    f.volunteer = volunteer;
    f.controller->checkForUpdates();
    QCOMPARE(f.alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
    QCOMPARE(f.log.userChecks, userChecks);
    // A refused manual check holds nothing back.
    QVERIFY(!f.controller->isHeldBack());
    QVERIFY(!f.controller->status().isWaitingForQuiet());
}

void UpdateControllerTest::scheduledCheckWaitsForTheEndOfLiveOutput()
{
    Fixture f;
    f.start();
    f.live = true;
    // The answer is a refusal text, or no value when the check may run. Asking is not a plain
    // query: a refusal also marks the check as held back, unlike a refused manual check.
    QCOMPARE(f.framework->delegate.mayPerformCheck(),
             std::optional(UpdateController::refusalText(UpdateController::RefusalReason::liveOutput)));
    QVERIFY(f.controller->status().isWaitingForQuiet());

    // Still live: the end callback may come from a single output closing.
    f.liveOutputEnded();
    QCOMPARE(f.log.cycleResets, 0);
    // The switch has to change before the callback fires, because the controller asks the gate
    // again inside it and retries only if it is now open.
    f.live = false;
    f.liveOutputEnded();
    QCOMPARE(f.log.cycleResets, 1);
    QVERIFY(!f.controller->status().isWaitingForQuiet());
    // Nothing held back any more: a further end retries nothing.
    f.liveOutputEnded();
    QCOMPARE(f.log.cycleResets, 1);
    QCOMPARE(f.framework->delegate.mayPerformCheck(), std::optional<QString>());
}

void UpdateControllerTest::endOfLiveOutputInVolunteerModeRetriesNothing()
{
    Fixture f;
    f.start();
    f.volunteer = true;
    // The other way to be held back: the framework reports an update that will not be shown,
    // rather than asking whether it may check.
    f.framework->delegate.willShowUpdate(false);
    QVERIFY(f.controller->status().isWaitingForQuiet());
    f.liveOutputEnded();
    QCOMPARE(f.log.cycleResets, 0);
    // Leaving volunteer mode alone does not retry; the next end of live output does.
    f.volunteer = false;
    QCOMPARE(f.log.cycleResets, 0);
    QVERIFY(f.controller->status().isWaitingForQuiet());
    f.liveOutputEnded();
    QCOMPARE(f.log.cycleResets, 1);
    // An update the interface will show holds nothing back.
    f.framework->delegate.willShowUpdate(true);
    QVERIFY(!f.controller->isHeldBack());
}

void UpdateControllerTest::promptsFollowTheGate()
{
    Fixture f;
    f.start();
    // A reference to the fake's own delegate, so the same functions are asked again after each
    // flip and must answer from the current switches.
    const UpdateFramework::Delegate& d = f.framework->delegate;
    QVERIFY(d.supportsGentleReminders());
    QVERIFY(d.shouldShowScheduledUpdateNow());
    QVERIFY(d.shouldAskPermissionToCheckAutomatically());
    f.live = true;
    QVERIFY(!d.shouldShowScheduledUpdateNow());
    QVERIFY(!d.shouldAskPermissionToCheckAutomatically());
    f.live = false;
    f.volunteer = true;
    QVERIFY(!d.shouldShowScheduledUpdateNow());
}

void UpdateControllerTest::updaterStateIsCopiedIntoTheStatus()
{
    Fixture f;
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    f.start();
    QCOMPARE(f.controller->status().checksAutomatically(), true);
    QCOMPARE(f.controller->status().lastCheck(), std::optional<QDateTime>());
    // Changing the fake's date alone tells the controller nothing; the end of the update cycle
    // makes it copy the value.
    f.framework->lastCheck = when;
    f.framework->delegate.didFinishUpdateCycle();
    QCOMPARE(f.controller->status().lastCheck(), std::optional(when));
    // Going back to no date shows that an absent value is copied too, instead of leaving the
    // earlier date in the status.
    f.framework->lastCheck.reset();
    f.framework->delegate.didFinishUpdateCycle();
    QCOMPARE(f.controller->status().lastCheck(), std::optional<QDateTime>());
}

void UpdateControllerTest::automaticChecksPassToTheFramework()
{
    Fixture f;
    f.start();
    f.controller->setChecksAutomatically(false);
    f.controller->setChecksAutomatically(true);
    QCOMPARE(f.log.automaticSettings, (QList<bool>{false, true}));

    // With no framework to pass the setting to, the call must still be harmless and the status
    // must still read true.
    Fixture bare(false);
    bare.start();
    bare.controller->setChecksAutomatically(true);
    QVERIFY(bare.controller->status().checksAutomatically());
}

// The two parts are handled separately: an empty version is replaced by a fixed text, and an empty
// build drops the parentheses. So "" with "57" keeps its "(57)", while "0.1" with "" stays bare.
void UpdateControllerTest::versionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numbered build") << "2.1"
                                    << "57"
                                    << "2.1 (57)";
    QTest::newRow("developer build") << "0.1"
                                     << ""
                                     << "0.1";
    QTest::newRow("no version") << ""
                                << "57"
                                << "개발 빌드 (57)";
    QTest::newRow("nothing") << ""
                             << ""
                             << "개발 빌드";
}

void UpdateControllerTest::versionText()
{
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, expected);
    QCOMPARE(AboutSettingsView::versionText(version, build), expected);
}

void UpdateControllerTest::aboutTabFollowsTheUpdateStatus()
{
    Fixture f;
    AboutSettingsView unavailable(*f.controller);
    // Uses isHidden because the view is not shown here: isVisible would be false for every child,
    // whatever the view had set.
    QVERIFY(!unavailable.findChild<QLabel*>(QStringLiteral("noUpdater"))->isHidden());

    f.start();
    AboutSettingsView view(*f.controller);
    QVERIFY(view.findChild<QLabel*>(QStringLiteral("noUpdater"))->isHidden());
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("lastCheck"))->text(),
             QStringLiteral("마지막 확인: 아직 확인한 적 없음"));
    // The same widget is checked before and after each change, so the open view has to follow the
    // status without being rebuilt.
    auto* waiting = view.findChild<QWidget*>(QStringLiteral("waitingForQuiet"));
    QVERIFY(waiting->isHidden());
    f.live = true;
    // Passes when a refusal text comes back; the question is put for its effect of marking the
    // check as held back.
    QVERIFY(f.framework->delegate.mayPerformCheck());
    QVERIFY(!waiting->isHidden());
    f.live = false;
    f.liveOutputEnded();
    QVERIFY(waiting->isHidden());

    auto* toggle = view.findChild<QCheckBox*>(QStringLiteral("checksAutomatically"));
    QVERIFY(toggle->isChecked());
    // The box starts checked, so two clicks must reach the framework as false and then true.
    toggle->click();
    toggle->click();
    QCOMPARE(f.log.automaticSettings, (QList<bool>{false, true}));

    f.live = true;
    view.findChild<QPushButton*>(QStringLiteral("checkNow"))->click();
    // One alert in total: the scheduled check refused earlier in this test must have stayed
    // silent.
    QCOMPARE(f.alerts, QStringList{refusal(UpdateController::RefusalReason::liveOutput)});
}

void UpdateControllerTest::aboutTabBringsTheWelcomeGuideBack()
{
    Fixture f;
    // The controller is not started, so the button has to work without an updater.
    AboutSettingsView view(*f.controller);
    // Stored as true first, since a missing value would also read as false and the click would
    // prove nothing.
    QVERIFY(Settings::set(AboutSettingsView::welcomeKey(), true));
    view.findChild<QPushButton*>(QStringLiteral("showWelcomeAgain"))->click();
    QCOMPARE(Settings::value(AboutSettingsView::welcomeKey()).toBool(), false);
}

QTEST_MAIN(UpdateControllerTest)
#include "tst_UpdateController.moc"
