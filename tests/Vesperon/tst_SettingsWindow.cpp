// The settings window as the application opens it: one window at a time,
// kept away in volunteer mode together with the quit command, the About
// tab's way back to the welcome guide, and the session's background
// following a move of the media folder.
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Settings/MediaMove.h>
#include <ServiceKit/Session/SessionStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/WelcomeView.h>
#include <Vesperon/QuitController.h>
#include <Vesperon/Settings/AboutSettingsView.h>
#include <Vesperon/Settings/SettingsView.h>

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// Makes the application build recording outputs in place of its usual ones. The factory has to be
// in place before anything asks for outputs, which is why each test calls this straight after
// constructing the Application.
void useRecordingOutputs(Application& app)
{
    app.makeOutputs = [] { return LiveOutputs::of(std::make_unique<test::RecordingOutputs>()); };
}

} // namespace

// Each test runs a whole Application, which works on stored settings and on folders on disk, so
// init clears both before every test and data row.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        // Qt derives the location of settings and of its standard application folders from these
        // two names, so they are set before the first test runs.
        QCoreApplication::setApplicationName(QStringLiteral("SettingsWindow"));
    }
    void init()
    {
        m_settings.reset();
        // Files left by an earlier run could be loaded as a session or get in the way of a media
        // move. Both trees are removed first and then created again empty; the order cannot be
        // swapped.
        QDir(VesperonStore::support().toLocalFile()).removeRecursively();
        QDir(VesperonStore::root().toLocalFile()).removeRecursively();
        QVERIFY(VesperonStore::ensureExists());
    }

    void oneWindowBuiltAnewAfterClosing();
    void volunteerModeKeepsTheSettingsAndQuitAway();
    void aboutTabShowsTheWelcomeGuideAgain();
    void theSessionBackgroundFollowsAMediaMove_data();
    void theSessionBackgroundFollowsAMediaMove();
};

void SettingsWindowTest::oneWindowBuiltAnewAfterClosing()
{
    Application app;
    useRecordingOutputs(app);
    app.showSettings();
    // QPointer turns null when the window is deleted, which lets the test tell a closed window
    // that was destroyed from one that was merely hidden.
    QPointer<SettingsView> first = app.settingsWindow();
    QVERIFY(first);
    // Leaves the first tab on purpose. The index 0 checked at the end then shows that a new window
    // was built and the old one was not shown again.
    first->tabs().setCurrentIndex(3);
    app.showSettings();
    QCOMPARE(app.settingsWindow(), first.data());
    first->close();
    QTRY_VERIFY(!first);
    app.showSettings();
    QVERIFY(app.settingsWindow());
    QCOMPARE(app.settingsWindow()->tabs().currentIndex(), 0);
}

void SettingsWindowTest::volunteerModeKeepsTheSettingsAndQuitAway()
{
    Application app;
    useRecordingOutputs(app);
    ControlWindow& window = app.controlWindow();
    auto* settingsAction = window.findChild<QAction*>(QStringLiteral("openSettings"));
    auto* quitAction = window.findChild<QAction*>(QStringLiteral("quitCommand"));
    QVERIFY(settingsAction);
    QVERIFY(quitAction);
    QVERIFY(settingsAction->isEnabled());

    settingsAction->trigger();
    QPointer<SettingsView> open = app.settingsWindow();
    QVERIFY(open);
    app.volunteer().setOn(true);
    // Switching the mode on has to close a window that is already open, not just prevent a new
    // one. The deletion may come from the event loop, hence the polling.
    QTRY_VERIFY(!open);
    QVERIFY(!settingsAction->isEnabled());
    QVERIFY(!quitAction->isEnabled());
    // Calls the application directly, past the disabled action, so the refusal must also sit in
    // showSettings itself.
    app.showSettings();
    QVERIFY(!app.settingsWindow());

    app.volunteer().setOn(false);
    QVERIFY(settingsAction->isEnabled());
    QVERIFY(quitAction->isEnabled());
    app.showSettings();
    QVERIFY(app.settingsWindow());
}

void SettingsWindowTest::aboutTabShowsTheWelcomeGuideAgain()
{
    Application app;
    useRecordingOutputs(app);
    // Marks the guide as seen before the control window is shown. Otherwise the sheet could open
    // by itself and the button would prove nothing.
    QVERIFY(Settings::set(WelcomeGuide::seenKey(), true));
    ControlWindow& window = app.controlWindow();
    // The spy is attached before show(), so the signal is counted even if it comes during that
    // call.
    QSignalSpy configured(&app, &Application::mainWindowConfigured);
    window.show();
    QTRY_COMPARE(configured.count(), 1);
    QVERIFY(!window.findChild<QDialog*>(QStringLiteral("welcomeSheet")));

    app.showSettings();
    app.settingsWindow()->about()->findChild<QPushButton*>(QStringLiteral("showWelcomeAgain"))->click();
    QTRY_VERIFY(window.findChild<QDialog*>(QStringLiteral("welcomeSheet")));
    // The button also takes back the seen mark, and opening the sheet must not set it again.
    QCOMPARE(Settings::value(WelcomeGuide::seenKey()).toBool(), false);
}

void SettingsWindowTest::theSessionBackgroundFollowsAMediaMove_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<bool>("follows");
    QTest::newRow("under the media folder") << "배경/worship.mp4" << true;
    QTest::newRow("outside it") << "" << false;
}

void SettingsWindowTest::theSessionBackgroundFollowsAMediaMove()
{
    QFETCH(QString, background);
    QFETCH(bool, follows);
    QTemporaryDir external;
    QTemporaryDir elsewhere;
    // An empty background selects a file in a folder of its own, outside the media root. Otherwise
    // the relative path is placed under the root, as with 배경/worship.mp4.
    const QString oldPath = background.isEmpty() ? elsewhere.filePath(QStringLiteral("loose.mp4"))
                                                 : QDir(VesperonStore::mediaRoot().toLocalFile()).filePath(background);
    QVERIFY(test::writeFile(oldPath, "video"));

    Application app;
    useRecordingOutputs(app);
    SessionStore::Snapshot snapshot;
    snapshot.backgroundPath = oldPath;
    snapshot.audienceDisplayID = 7;
    snapshot.savedAt = QDateTime::currentDateTimeUtc();
    app.session().save(snapshot);
    // Saving goes through the background writer. Flushing it waits until the snapshot is written,
    // so the move starts from a known session file.
    QVERIFY(BackgroundWriter::shared().flush());
    QVERIFY(app.session().lastWritten());

    QSignalSpy finished(&app.mediaMove(), &MediaMove::finished);
    const QString target = external.filePath(QStringLiteral("Vesperon 미디어"));
    QCOMPARE(app.mediaMove().start(QUrl::fromLocalFile(target)), std::nullopt);
    // wait() reports a signal that arrives while it is waiting, so this relies on finished coming
    // through the event loop and not from inside start(). The limit is 30 seconds.
    QVERIFY(finished.wait(30000));

    // A file under the root keeps its relative path below the new folder, so the result is the
    // target followed by /배경/worship.mp4. The loose file keeps its old path and must still be
    // there.
    const QString expected = follows ? target + QLatin1Char('/') + background : oldPath;
    QVERIFY(QFileInfo::exists(expected));
    QCOMPARE(app.session().lastWritten()->backgroundPath, std::optional<QString>(expected));
    // lastWritten is the copy in memory. Decoding the file as well proves that the new path
    // reached the disk, and that the display number and the time of saving came through unchanged.
    QFile file(app.session().fileURL().toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<SessionStore::Snapshot> stored = SessionStore::decode(file.readAll());
    QVERIFY(stored);
    QCOMPARE(stored->backgroundPath, std::optional<QString>(expected));
    QCOMPARE(stored->audienceDisplayID, std::optional<quint32>(7));
    QCOMPARE(stored->savedAt, app.session().lastWritten()->savedAt);
}

QTEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
