// The start-up runs its steps in the one fixed order, and no failing step stops it.
#include <Platform/Error.h>
#include <ServiceKit/StartUpSequence.h>

#include <QTest>

using namespace vesperon;

namespace {

class StepFailed : public Error {
public:
    QString description() const override { return QStringLiteral("실패"); }
};

class RecordingSteps : public StartUpSteps {
public:
    QStringList done;
    QString failing;

    void record(const QString& step)
    {
        done << step;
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

class tst_StartUpSequence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsEveryStepInOrder_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("no failure") << QString();
        QTest::newRow("folders cannot be made") << QStringLiteral("folders");
        QTest::newRow("settings unreadable") << QStringLiteral("settings");
        QTest::newRow("session restore fails") << QStringLiteral("restore session");
    }

    void runsEveryStepInOrder()
    {
        QFETCH(QString, failing);
        RecordingSteps steps;
        steps.failing = failing;
        StartUpSequence::run(steps);
        QCOMPARE(steps.done, kOrder);
        QCOMPARE(StartUpSequence::stepNames().size(), kOrder.size());
    }
};

QTEST_GUILESS_MAIN(tst_StartUpSequence)
#include "tst_StartUpSequence.moc"
