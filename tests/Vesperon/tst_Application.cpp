// The application object: its stores made once, the start-up run once from
// the control window's first show, the window's size rules, the quit
// protection wired to the window and the menus, and a crashed service restored.
#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Storage/StoreHealth.h>
#include <RenderKit/Outputs/SystemLoadMeter.h>
#include <ServiceKit/Bible/BibleLibrary.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Session/SessionKeeper.h>
#include <ServiceKit/Session/SessionStore.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <ServiceKit/Updates/UpdateController.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestSupport.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/MainWindowSetup.h>
#include <Vesperon/QuitController.h>

#include <Platform/Settings/Settings.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace vesperon;

// Needed for the table column of grownSize_data() and for reading the source out of a recorded
// quitting signal.
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(vesperon::QuitSource)

namespace {

// Refusals and exits recorded instead of shown and carried out.
struct QuitRecord {
    int refusals = 0;
    QList<int> exits;
    // Replaces the controller's handlers, so that a refused quit is only counted and an allowed
    // one leaves its exit code here while the test process runs on. Both handlers point at this
    // record, so it must stay where it is once attached.
    void attach(QuitController& quit)
    {
        quit.onRefused = [this] { ++refusals; };
        quit.onExit = [this](int code) { exits << code; };
    }
};

// Waits until everything queued before this call has run.
// The events of the given types a widget receives, in order.
struct EventCounter : QObject {
    // Counting starts here, so a counter made before the first show() has that show in its list.
    EventCounter(QWidget& widget, QList<QEvent::Type> types) : types(std::move(types))
    {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (types.contains(event->type()))
            seen.append(event->type());
        // The base class answers false, so the event still reaches the widget.
        return QObject::eventFilter(watched, event);
    }
    QList<QEvent::Type> types;
    QList<QEvent::Type> seen;
};

// A zero timer fires only from the event loop, which QTRY_VERIFY keeps turning. A step that the
// code under test had already queued gets its chance to run before the caller checks that nothing
// more happened.
void settle()
{
    bool reached = false;
    QTimer::singleShot(0, [&] { reached = true; });
    QTRY_VERIFY(reached);
}

// Leaves the record a crashed run would have left, so it has to be called before the application
// starts up. It does not make the support folder: the callers do that first, as init() has removed
// it. A QVERIFY that fails here marks the test as failed but returns only from this helper.
void writeSnapshot(const SessionStore::Snapshot& snapshot)
{
    const QString path = QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("session.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(SessionStore::encode(snapshot));
}

} // namespace

class tst_Application : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt builds its per-application folders and settings from these two names, so they are set
        // before any test touches a store.
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Application"));
    }

    // QtTest calls this before each test function and each data row. Without it a snapshot or song
    // left by one test would be found by the next one's start-up. A test that lays out files
    // beforehand has to make the folders again.
    void init()
    {
        QDir(VesperonStore::support().toLocalFile()).removeRecursively();
        QDir(VesperonStore::root().toLocalFile()).removeRecursively();
        m_settings.reset();
    }

    // The addresses are compared: a getter that made a second object would give another one. No
    // window is shown, so the stores have to work before any start-up.
    void everyStoreIsMadeOnceOnItsFirstRead()
    {
        Application app;
        QCOMPARE(&app.library(), &app.library());
        QCOMPARE(&app.live(), &app.live());
        QCOMPARE(&app.session(), &app.session());
        QCOMPARE(&app.playlists(), &app.playlists());
        QCOMPARE(&app.backup(), &app.backup());
        QCOMPARE(&app.volunteer(), &app.volunteer());
        QCOMPARE(&app.quit(), &app.quit());
        QCOMPARE(app.settings().theme(), SettingsStore::Theme::stage);
        QCOMPARE(app.library().songsFolder(), VesperonStore::songs());
        QCOMPARE(app.session().fileURL().fileName(), QStringLiteral("session.json"));
    }

    void startUpRunsOnceFromTheFirstShow()
    {
        Application app;
        QuitRecord record;
        record.attach(app.quit());
        QSignalSpy started(&app, &Application::startedUp);
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_COMPARE(started.count(), 1);
        QTRY_COMPARE(configured.count(), 1);

        // Each of these changes the window's state or shows it again; a start-up tied to every
        // show would run a second time. settle() lets such a run arrive before the count is
        // checked.
        window.showMinimized();
        window.showNormal();
        window.hide();
        window.show();
        settle();
        QCOMPARE(started.count(), 1);
        // init() removed the folder, so it exists now only because this application made it.
        QVERIFY(QFileInfo::exists(VesperonStore::songs().toLocalFile()));
    }

    void startUpWaitsForTheWindowsFirstFrame()
    {
        Application app;
        QuitRecord record;
        record.attach(app.quit());
        ControlWindow& window = app.controlWindow();
        // The window's paints, counted as the start-up sees them.
        struct PaintCounter : QObject {
            int paints = 0;
            // Returning false lets the paint go on to the window.
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        // Qt asks the filter installed last first, so a paint is counted here before any filter
        // the window already had can act on it.
        window.installEventFilter(&counter);
        // Stays at -1 when the signal never comes, so the check below cannot pass by accident.
        int paintsAtStartUp = -1;
        // With the counter as context object the connection ends when the counter is destroyed,
        // which happens before the application goes.
        connect(&app, &Application::startedUp, &counter, [&] { paintsAtStartUp = counter.paints; });
        window.show();
        // Checked before the event loop turns again: a start-up run straight from show() would
        // already be done here.
        QVERIFY(!app.hasStartedUp());
        QTRY_VERIFY_WITH_TIMEOUT(app.hasStartedUp(), 20000);
        QVERIFY(paintsAtStartUp >= 1);
        window.removeEventFilter(&counter);
    }

    void theBibleIsRequestedAfterStartUpNotDuringIt()
    {
        Application app;
        QSignalSpy started(&app, &Application::startedUp);
        app.controlWindow().show();
        QTRY_COMPARE(started.count(), 1);
        // A load carried out within the start-up would have left either a text or an error by now.
        QVERIFY(!app.bible().isLoaded() && !app.bible().loadError());
        // The request is seen by the task it starts, or by the error it records
        // where no text ships.
        QTRY_VERIFY_WITH_TIMEOUT(app.bible().loadsStarted() > 0 || app.bible().loadError().has_value(), 20000);
    }

    void aSecondStartUpLeavesTheRunningLoadMeterAlone()
    {
        Application app;
        QSignalSpy started(&app, &Application::startedUp);
        // Called directly, so the test needs neither a window nor a first frame.
        app.startUp();
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(app.loadMeter().isRunning());
        int readings = 0;
        app.loadMeter().onReading = [&](const SystemLoad&) { ++readings; };
        app.startUp();
        // The signal comes again for the second call, so the count tells that the call is through,
        // not that the set-up was repeated.
        QTRY_COMPARE(started.count(), 2);
        QVERIFY(app.loadMeter().isRunning());
        // Still the callback set above: a reconfigured meter would have replaced it.
        QTRY_VERIFY_WITH_TIMEOUT(readings > 0, 10000);
    }

    // A frame under 1180 × 760 on either side grows to at least 1500 × 940, and a side already
    // larger is kept: 2000 × 700 becomes 2000 × 940. One short side is enough to grow both, so
    // 1179 × 900 becomes 1500 × 940 although 900 is above the minimum height. A frame at or over
    // the minimum gives no value, meaning that nothing needs resizing.
    void grownSize_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<std::optional<QSize>>("grown");
        QTest::newRow("too small both ways") << QSize(1200, 700) << std::optional<QSize>(QSize(1500, 940));
        QTest::newRow("large enough") << QSize(1600, 1000) << std::optional<QSize>();
        QTest::newRow("exactly the minimum") << QSize(1180, 760) << std::optional<QSize>();
        QTest::newRow("one point too narrow") << QSize(1179, 900) << std::optional<QSize>(QSize(1500, 940));
        QTest::newRow("wide but too low") << QSize(2000, 700) << std::optional<QSize>(QSize(2000, 940));
    }

    void grownSize()
    {
        QFETCH(QSize, frame);
        QFETCH(std::optional<QSize>, grown);
        QCOMPARE(MainWindowSetup::grownSize(frame), grown);
    }

    void theControlWindowKeepsItsSizeRulesAndHasNoCloseButton()
    {
        Application app;
        ControlWindow& window = app.controlWindow();
        QCOMPARE(window.windowTitle(), QStringLiteral("Vesperon"));
        // The size is right before the first show, so the window need not be resized in front of
        // the operator.
        QCOMPARE(window.size(), QSize(1500, 940));
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        window.show();
        QTRY_COMPARE(configured.count(), 1);
        QCOMPARE(window.minimumSize(), QSize(1180, 760));
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        // Qt holds resize() to the minimum size, so asking for 800 × 600 shows that the limits are
        // really in force.
        window.resize(800, 600);
        QVERIFY(window.width() >= 1180);
        QVERIFY(window.height() >= 760);
    }

    // The set-up after the first paint never hides the window to show it
    // again, which would paint the whole window a second time.
    void theSetUpNeverHidesTheShownWindow()
    {
        Application app;
        ControlWindow& window = app.controlWindow();
        EventCounter shows(window, {QEvent::Show, QEvent::Hide});
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        window.show();
        QTRY_COMPARE(configured.count(), 1);
        // A hide or show queued by the set-up would be delivered here and end up in the list.
        settle();
        // QWidget::setWindowFlags() hides a visible window. A set-up that dropped the close button
        // that way and showed the window again would add a Hide and a second Show to this list.
        QCOMPARE(shows.seen, QList<QEvent::Type>{QEvent::Show});
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void closingTheWindowOrAskingToQuitIsRefused()
    {
        Application app;
        QuitRecord record;
        record.attach(app.quit());
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_VERIFY(app.hasStartedUp());

        // close() answers false when the window ignores the close event.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(record.refusals, 1);

        auto* shortcut = window.findChild<QShortcut*>(QStringLiteral("refusedQuitShortcut"));
        QVERIFY(shortcut);
        QCOMPARE(shortcut->key(), QKeySequence(QKeySequence::Quit));
        // Emitting the signal tests the wiring without depending on keyboard focus, which a test
        // window may not get.
        emit shortcut->activated();
        QCOMPARE(record.refusals, 2);

        QEvent quitEvent(QEvent::Quit);
        // sendEvent() delivers the event before it returns, so the refusal can be counted at once.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quitEvent);
        QCOMPARE(record.refusals, 3);
        QVERIFY(record.exits.isEmpty());
        QVERIFY(!app.quit().hasEnded());
    }

    void theSessionManagersQuitIsLetThroughWhileTheSessionEnds()
    {
        Application app;
        QuitRecord record;
        record.attach(app.quit());
        QSignalSpy quitting(&app.quit(), &QuitController::quitting);
        app.controlWindow().show();
        QTRY_VERIFY(app.hasStartedUp());
        // This call makes the difference: the same quit event is refused in the test above, where
        // no session is ending.
        app.quit().beginSessionEnding();
        QEvent quitEvent(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quitEvent);
        QCOMPARE(record.exits, QList<int>{0});
        QCOMPARE(record.refusals, 0);
        QCOMPARE(quitting.count(), 1);
        // The first argument of the first emission: who asked for the quit.
        QCOMPARE(quitting.first().first().value<QuitSource>(), QuitSource::sessionManager);
        // The permission does not outlast the quit it was given for.
        QVERIFY(!app.quit().allowsQuit());
    }

    void theQuitCommandEndsTheProgramAndRemovesTheSnapshot()
    {
        Application app;
        QuitRecord record;
        record.attach(app.quit());
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_VERIFY(app.hasStartedUp());
        SessionStore::Snapshot snapshot;
        snapshot.backgroundPath = QStringLiteral("/b.png");
        snapshot.savedAt = QDateTime::currentDateTimeUtc();
        app.session().save(snapshot);
        // Waits for the writer thread, so that the file is on disk before its removal is tested;
        // otherwise the last check could pass because nothing had been written yet.
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(QFile::exists(app.session().fileURL().toLocalFile()));

        QAction* quitCommand = window.findChild<QAction*>(QStringLiteral("quitCommand"));
        QVERIFY(quitCommand);
        QCOMPARE(quitCommand->text(), QStringLiteral("앱 종료…"));
        // The standard quit key belongs to the shortcut that refuses, so this command must be
        // reached through the menu.
        QVERIFY(quitCommand->shortcut().isEmpty());
        quitCommand->trigger();
        QCOMPARE(record.exits, QList<int>{0});
        QCOMPARE(record.refusals, 0);
        // No waiting here: the snapshot has to be gone by the time the exit handler has been
        // called and trigger() returns.
        QVERIFY(!QFile::exists(app.session().fileURL().toLocalFile()));
    }

    // The crash-recovery record of a later release is refused, and still there
    // for that release after this one started and quit; the operator is told
    // nothing about it.
    void aLaterReleasesSnapshotOutlivesTheQuit()
    {
        QDir().mkpath(VesperonStore::support().toLocalFile());
        SessionStore::Snapshot snapshot;
        snapshot.backgroundPath = QStringLiteral("/b.png");
        snapshot.stageDisplayID = 7;
        // Only a minute old, so its age cannot be the reason it is refused.
        snapshot.savedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        QByteArray later = SessionStore::encode(snapshot);
        // Depends on encode() writing the key and number in exactly this spelling. If that
        // changed, nothing would be replaced and the record would be read as one of the current
        // format.
        later.replace("\"formatVersion\":1", "\"formatVersion\":2");
        const QString path = QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("session.json"));
        {
            // The inner scope closes the file, so all its bytes are written before the application
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(later), later.size());
        }
        // The store's health is shared by the whole process, so marks from earlier tests must go
        // before the last check can mean anything.
        StoreHealth::shared().reset();

        Application app;
        QuitRecord record;
        record.attach(app.quit());
        app.controlWindow().show();
        QTRY_VERIFY(app.hasStartedUp());
        // The result of recovered() is settled only once the keeper has finished with the
        // snapshot.
        QTRY_VERIFY(!app.sessionKeeper().isRestoring());
        QVERIFY(!app.session().recovered());
        QAction* quitCommand = app.controlWindow().findChild<QAction*>(QStringLiteral("quitCommand"));
        QVERIFY(quitCommand);
        quitCommand->trigger();
        QCOMPARE(record.exits, QList<int>{0});

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte: neither the start-up nor the quit may rewrite or remove the
        // record.
        QCOMPARE(file.readAll(), later);
        QVERIFY(!StoreHealth::shared().notSaved().contains(SessionStore::storeName()));
    }

    void theUpdateCommandAsksTheUpdateController()
    {
        Application app;
        QAction* check = app.controlWindow().findChild<QAction*>(QStringLiteral("checkForUpdates"));
        QVERIFY(check);
        QCOMPARE(check->text(), QStringLiteral("업데이트 확인…"));
        QVERIFY(check->shortcut().isEmpty());
        QVERIFY(check->isEnabled());
        // In the File menu before the settings and the quit command.
        QAction* settings = app.controlWindow().findChild<QAction*>(QStringLiteral("openSettings"));
        QAction* quit = app.controlWindow().findChild<QAction*>(QStringLiteral("quitCommand"));
        QVERIFY(settings && quit);
        QList<QAction*> order;
        // The menu is found by its title. When none matches, the list stays empty and the next
        // check fails.
        for (QAction* menu : app.controlWindow().menuBar()->actions())
            if (menu->menu() && menu->text() == QStringLiteral("파일"))
                order = menu->menu()->actions();
        // Needed besides the order checks: indexOf() gives -1 for an absent action, which would
        // count as standing before the settings.
        QVERIFY(order.indexOf(check) >= 0);
        QVERIFY(order.indexOf(check) < order.indexOf(settings));
        QVERIFY(order.indexOf(settings) < order.indexOf(quit));

        // A build from source has no updater: the check answers with the controller's alert.
        UpdateController& updates = UpdateController::shared();
        // The controller is shared by the process, so its handler is kept and put back before the
        // comparison. A failing QCOMPARE returns at once and would otherwise leave a handler that
        // writes to a list already destroyed.
        const auto shown = updates.showAlert;
        QStringList alerts;
        updates.showAlert = [&alerts](const QString& message, const QString& informative) {
            alerts << message << informative;
        };
        check->trigger();
        updates.showAlert = shown;
        QCOMPARE(alerts, (QStringList{UpdateController::refusalMessage(),
                                      UpdateController::refusalText(UpdateController::RefusalReason::noUpdater)}));
    }

    void theMusicPlayerIsMadeOnceAndHandedToTheLiveController()
    {
        Application app;
        QCOMPARE(app.live().musicPlayer(), &app.music());
        QCOMPARE(&app.music(), &app.music());

        // The output bar's music button plays what the media bin queues there.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("찬양.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The test needs a file that can become a media item, not sound that can be played.
        file.write(QByteArray(64, '\0'));
        file.close();
        ControlWindow& window = app.controlWindow();
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        window.show();
        QTRY_VERIFY(app.hasStartedUp());
        QTRY_VERIFY(configured.count() > 0);
        auto* music = window.findChild<QToolButton*>(QStringLiteral("musicButton"));
        QVERIFY(music);
        QVERIFY(!music->isEnabled());
        const std::optional<MediaItem> item = MediaItem::make(QUrl::fromLocalFile(path));
        QVERIFY(item);
        // Goes through the live controller's pointer, shown above to be the same player as
        // app.music(), so the button must follow that one object.
        app.live().musicPlayer()->setQueue({*item}, 0);
        QTRY_VERIFY(music->isEnabled());
        QCOMPARE(music->toolTip(), QStringLiteral("음악: ") + item->name);
    }

    void theVolunteerCommandFollowsTheMode()
    {
        Application app;
        QAction* toggle = app.controlWindow().findChild<QAction*>(QStringLiteral("toggleVolunteerMode"));
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), QStringLiteral("봉사자 모드"));
        QCOMPARE(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_V));
        // Only the action is triggered; the mode and the action's text both have to follow from
        // it.
        toggle->trigger();
        QVERIFY(app.volunteer().isOn());
        QCOMPARE(toggle->text(), QStringLiteral("봉사자 모드 끝내기"));
        toggle->trigger();
        QVERIFY(!app.volunteer().isOn());
    }

    void aCrashedServiceIsRestoredAndThenSaved()
    {
        // Stands first because it returns from the test when the corpus is absent, before any
        // folder or application is made.
        VESPERON_REQUIRE_CORPUS();
        QDir().mkpath(VesperonStore::songs().toLocalFile());
        const QString song = QDir(VesperonStore::songs().toLocalFile()).filePath(QStringLiteral("Amazing Grace.pro6"));
        QVERIFY(QFile::copy(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")), song));
        QDir().mkpath(VesperonStore::support().toLocalFile());
        SessionStore::Snapshot snapshot;
        snapshot.songPath = song;
        snapshot.liveIndex = 1;
        // Ten minutes old, which is recent enough to be restored; the twelve hours of the next
        // test are not.
        snapshot.savedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
        writeSnapshot(snapshot);

        Application app;
        QuitRecord record;
        record.attach(app.quit());
        QSignalSpy restored(&app.sessionKeeper(), &SessionKeeper::restored);
        app.controlWindow().show();
        // The wait is for the keeper's own signal, since the song is not yet open when the window
        // has just been shown.
        QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 20000);
        QVERIFY(app.live().openItem());
        QCOMPARE(app.live().openItem()->info.url.toLocalFile(), song);
        // The saved live index 1 comes back only as the preview. Nothing goes live by itself after
        // a crash: the operator has to send it out.
        QCOMPARE(app.live().previewIndex(), std::optional<int>(1));
        QVERIFY(!app.live().liveIndex());

        // From now on every change of the live position is written.
        app.live().goLive(0);
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(app.session().lastWritten());
        QCOMPARE(app.session().lastWritten()->liveIndex, std::optional<qint64>(0));
        QFile file(app.session().fileURL().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read back from the disk, so the check covers the file itself and shows that the song's
        // path is kept beside the new index.
        QCOMPARE(SessionStore::decode(file.readAll())->songPath, std::optional<QString>(song));
    }

    void aStaleSnapshotRestoresNothing()
    {
        QDir().mkpath(VesperonStore::songs().toLocalFile());
        const QString background = QDir(VesperonStore::root().toLocalFile()).filePath(QStringLiteral("b.png"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The picture really exists, so a missing file cannot be why nothing is restored.
        QVERIFY(picture.save(background, "PNG"));
        QDir().mkpath(VesperonStore::support().toLocalFile());
        SessionStore::Snapshot snapshot;
        snapshot.backgroundPath = background;
        // 12 × 3600 is 43,200 seconds, twelve hours.
        snapshot.savedAt = QDateTime::currentDateTimeUtc().addSecs(-12 * 3600);
        writeSnapshot(snapshot);

        Application app;
        app.controlWindow().show();
        QTRY_VERIFY(app.hasStartedUp());
        QVERIFY(!app.live().backgroundMedia());
        QVERIFY(!app.session().recovered());
    }

    // MARK: sheets and alerts
    void theSettingsRequestForPastedLyricsOpensTheNewSongSheet()
    {
        Application app;
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_COMPARE(configured.count(), 1);
        app.requestLyricsImport();
        QVERIFY(window.sheets().showsNewSong());
        QVERIFY(window.sheets().pastesClipboardIntoNewSong());
        // The request is recorded at once, but the dialog may appear only after the event loop has
        // turned, so this check waits.
        QTRY_VERIFY(window.findChild<QDialog*>(QStringLiteral("newSongSheet")));
    }

    void thePreServiceCheckReadsTheLiveStores()
    {
        Application app;
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_COMPARE(configured.count(), 1);
        window.sheets().runServiceCheck();
        // The check may finish later than the call, and its result has no value until then.
        QTRY_VERIFY(window.sheets().serviceCheck().has_value());
        // No playlist is selected in a fresh start: the check says so.
        bool namesPlaylist = false;
        // Other findings may stand beside this one, so the whole list is searched for the title
        // and neither its length nor its order is tested.
        for (const ServiceCheck::Finding& finding : window.sheets().serviceCheck()->findings)
            namesPlaylist = namesPlaylist || finding.title == QStringLiteral("플레이리스트가 선택되지 않았습니다");
        QVERIFY(namesPlaylist);
    }
};

// Supplies the QApplication that the widgets need. Each test makes its own Application inside this
// one process, so whatever is shared between them has to be reset or put back by the tests.
QTEST_MAIN(tst_Application)
#include "tst_Application.moc"
