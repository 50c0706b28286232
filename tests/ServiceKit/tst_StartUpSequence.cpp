// The start-up runs its steps in the one fixed order, one per turn of the
// event loop, and no failing step stops it.
#include <Platform/Core/Error.h>
#include <ServiceKit/Session/StartUpSequence.h>

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

using namespace vesperon;

namespace {

// Thrown by a step that is told to fail. Its description is looked for in the logged warning,
// which shows that the reason for the failure gets that far.
class StepFailed : public Error {
public:
    QString description() const override { return QStringLiteral("실패"); }
};

// Stands in for the real start-up work: a step does nothing but pass its label to record().
// failing and during are keyed by these labels, not by method names, so a misspelt label silently
// has no effect.
class RecordingSteps : public StartUpSteps {
public:
    QStringList done;
    // Empty unless a test sets it, and then no label matches it, so nothing fails.
    QString failing;
    // Run by the step of that name, after it is recorded.
    QHash<QString, std::function<void()>> during;

    // The order is fixed: note the label, run the extra work, then throw. A failing step therefore
    // still appears in done, and so does one whose work deletes the sequence's context.
    void record(const QString& step)
    {
        done << step;
        // value() gives an empty function for a step without an entry, and that tests as false.
        if (const auto work = during.value(step))
            work();
        if (step == failing)
            throw StepFailed();
    }
    void activateAsRegularApplication() override { record("regular application"); }
    void scheduleBiblePreload() override { record("Bible in 5 s"); }
    void activate() override { record("activate"); }
    void handStageLayout() override { record("stage layout"); }
    void handStagePictureLayout() override { record("stage picture layout"); }
    void ensureFolders() override { record("folders"); }
    void startLibraryRescanAndWatch() override { record("library rescan and watch"); }
    void startSystemLoadMeter() override { record("load meter"); }
    void loadTemplates() override { record("templates"); }
    void loadGroupPresets() override { record("group presets"); }
    void loadMediaFolders() override { record("media library"); }
    void loadAudioDetails() override { record("audio details"); }
    void loadSettings() override { record("settings"); }
    void loadMediaSettings() override { record("media settings"); }
    void loadMediaPlaylists() override { record("media playlists"); }
    void loadPlaylists() override { record("playlists"); }
    void handMediaSettings() override { record("hand media settings"); }
    void handAudioDevice() override { record("hand audio device"); }
    void handLogo() override { record("hand logo"); }
    void handTemplate() override { record("hand template"); }
    void scheduleMainWindowSetup() override { record("main window set-up"); }
    void handQuitProtectionItsStores() override { record("quit protection"); }
    void startUpdateScheduler() override { record("update scheduler"); }
    void restoreSession() override { record("restore session"); }
    void installSessionSaving() override { record("session saving"); }
    void refreshBackupAccount() override { record("backup sign-in"); }
};

// The order the program starts in.
const QStringList kOrder{"regular application",
                         "Bible in 5 s",
                         "activate",
                         "stage layout",
                         "stage picture layout",
                         "folders",
                         "library rescan and watch",
                         "load meter",
                         "templates",
                         "group presets",
                         "media library",
                         "audio details",
                         "settings",
                         "media settings",
                         "media playlists",
                         "playlists",
                         "hand media settings",
                         "hand audio device",
                         "hand logo",
                         "hand template",
                         "main window set-up",
                         "quit protection",
                         "update scheduler",
                         "restore session",
                         "session saving",
                         "backup sign-in"};

} // namespace

// The tests hand recording steps to StartUpSequence::run() with a context object and a callback
// for the end, then let the event loop turn until the callback has run or the context is gone.
// What they compare is the list of labels in the recorder. Tests on timing add entries of their
// own to that list from queued calls and timers, so the position of such an entry shows what ran
// between two steps.
class tst_StartUpSequence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsEveryStepInOrder_data()
    {
        QTest::addColumn<QString>("failing");
        // The recorder's label and the name in the log differ: the step recorded as "folders" is
        // reported as ensureFolders.
        QTest::addColumn<QString>("stepName");
        QTest::newRow("no failure") << QString() << QString();
        // The failures are spread over the run, at steps 6, 13 and 24 of 26, and in each row the
        // full order is still expected.
        QTest::newRow("folders cannot be made") << QStringLiteral("folders") << QStringLiteral("ensureFolders");
        QTest::newRow("settings unreadable") << QStringLiteral("settings") << QStringLiteral("loadSettings");
        QTest::newRow("session restore fails") << QStringLiteral("restore session") << QStringLiteral("restoreSession");
    }

    void runsEveryStepInOrder()
    {
        QFETCH(QString, failing);
        QFETCH(QString, stepName);
        auto steps = std::make_shared<RecordingSteps>();
        steps->failing = failing;
        // Must be announced before the run. Qt Test also fails the test if the announced message
        // never arrives, so this checks that the failure is logged and not just that it does no
        // harm.
        if (!failing.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^start-up step %1 failed: .*실패").arg(stepName)));
        QObject context;
        int finished = 0;
        // A counter and not a flag, so that a second call of the callback can be told from the
        // first.
        StartUpSequence::run(steps, &context, [&finished] { ++finished; });
        // Nothing runs in the caller's turn.
        QVERIFY(steps->done.isEmpty());
        QTRY_COMPARE(finished, 1);
        QCOMPARE(steps->done, kOrder);
        // Catches a step that is added to the sequence without being added to kOrder, or the
        // reverse.
        QCOMPARE(StartUpSequence::stepNames().size(), kOrder.size());
    }

    // Each step is queued behind what waits when the one before it ends: an
    // event posted during a step is handled before the next step runs.
    void takesOneStepPerTurn_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("the first step") << QStringLiteral("regular application");
        QTest::newRow("a middle step") << QStringLiteral("media library");
        QTest::newRow("a failing step") << QStringLiteral("settings");
    }

    void takesOneStepPerTurn()
    {
        QFETCH(QString, step);
        auto steps = std::make_shared<RecordingSteps>();
        QObject context;
        if (step == u"settings") {
            steps->failing = step;
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^start-up step loadSettings failed")));
        }
        // A plain pointer, because the function is stored inside the steps object. Capturing the
        // shared pointer there would make the object own itself and never be freed.
        RecordingSteps* recording = steps.get();
        // The call is queued while the step is still running, so it waits ahead of whatever the
        // sequence queues once the step ends.
        steps->during.insert(step, [recording, &context] {
            QMetaObject::invokeMethod(
                &context, [recording] { recording->done << QStringLiteral("input"); }, Qt::QueuedConnection);
        });
        bool finished = false;
        StartUpSequence::run(steps, &context, [&finished] { finished = true; });
        QTRY_VERIFY(finished);

        QStringList expected = kOrder;
        // For "media library", at index 10, the entry goes in at 11, just before "audio details".
        // For the failing row it follows "settings", so a failed step gives up its turn like any
        // other.
        expected.insert(kOrder.indexOf(step) + 1, QStringLiteral("input"));
        QCOMPARE(steps->done, expected);
    }

    // What a step sets off runs in a turn apart from the next step: a timer
    // that fell due during the step fires between them, as input is answered
    // there. (Queued plainly, the next step shared the turn of the events the
    // step posted, and the timer waited for both.)
    void aDueTimerRunsBetweenAStepAndTheNext()
    {
        auto steps = std::make_shared<RecordingSteps>();
        QObject context;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        RecordingSteps* recording = steps.get();
        connect(&timer, &QTimer::timeout, &context, [recording] { recording->done << QStringLiteral("timer"); });
        steps->during.insert(QStringLiteral("media library"), [recording, &context, &timer] {
            // Started inside the step and due after 1 ms. The event loop does not run during the
            // sleep below, so the timer is overdue when the step returns but cannot have fired
            // yet.
            timer.start(1);
            QMetaObject::invokeMethod(
                &context, [recording] { recording->done << QStringLiteral("posted"); }, Qt::QueuedConnection);
            // Far longer than the timer's 1 ms, so the order checked below does not hang on a
            // close race.
            QThread::msleep(20);
        });
        bool finished = false;
        StartUpSequence::run(steps, &context, [&finished] { finished = true; });
        QTRY_VERIFY(finished);

        const qsizetype step = steps->done.indexOf(QStringLiteral("media library"));
        // Four entries from the step onwards: the step, the call it posted, the overdue timer, and
        // only then the next step.
        QCOMPARE(steps->done.mid(step, 4), (QStringList{QStringLiteral("media library"), QStringLiteral("posted"),
                                                        QStringLiteral("timer"), QStringLiteral("audio details")}));
    }

    // Once the object the sequence runs for is gone, no further step runs.
    void stopsWhenItsContextGoes()
    {
        auto steps = std::make_shared<RecordingSteps>();
        // On the heap because a step deletes it. The guard turns null at that moment and tells the
        // test when it has happened.
        auto* context = new QObject;
        QPointer<QObject> guard(context);
        // The context goes while the step is still running, so the sequence must find it gone
        // after the step returns and not use it to queue the next one.
        steps->during.insert(QStringLiteral("settings"), [context] { delete context; });
        bool finished = false;
        StartUpSequence::run(steps, context, [&finished] { finished = true; });
        QTRY_VERIFY(!guard);
        // Nothing signals that a step did not run, so the loop is given 50 ms in which a wrongly
        // queued one would show up.
        QTest::qWait(50);
        QVERIFY(!finished);
        // "settings" is at index 12, so 13 entries are expected, with the step that deleted the
        // context as the last.
        QCOMPARE(steps->done, kOrder.mid(0, kOrder.indexOf(QStringLiteral("settings")) + 1));
    }
};

// The steps are driven by the event loop, which needs an application object, though not a GUI.
QTEST_GUILESS_MAIN(tst_StartUpSequence)
#include "tst_StartUpSequence.moc"
