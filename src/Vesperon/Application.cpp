#include "Application.h"

#include "AfterFirstPaint.h"
#include "MainWindowSetup.h"
#include "QuitController.h"
#include "StartupProbe.h"
#include "VesperonLog.h"

#include <Backup/BackupService.h>
#include <Backup/GoogleBackup.h>
#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/Probe/MediaProbe.h>
#include <MediaKit/MediaBin/MediaSettings.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <OutputHost/OutputHostClient.h>
#include <OutputHost/OutputHostLauncher.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/SceneGraphBackend.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <OutputKit/WebPages/WebPageProcess.h>
#include <Platform/Log/Assert.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Desktop/PictureLimits.h>
#include <Platform/Processes/ProcessPools.h>
#include <Platform/Desktop/ShaderDiskCache.h>
#include <Platform/Desktop/RuntimeFolder.h>
#include <Platform/Desktop/DesktopNotice.h>
#include <Platform/Desktop/SingleInstance.h>
#include <Platform/Log/FailureNotices.h>
#include <Platform/Desktop/WindowActivation.h>
#include <Platform/Processes/SystemEndings.h>
#include <RenderKit/Outputs/SystemLoadMeter.h>
#include <ServiceKit/Bible/BibleLibrary.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <Vesperon/Library/SongImportHooks.h>
#include <Vesperon/Library/SongListView.h>
#include <ServiceKit/Session/LiveSession.h>
#include <ServiceKit/Settings/MediaMove.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <RemoteKit/PhoneRemote.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Control/ServiceCheckSources.h>
#include <ServiceKit/Session/SessionKeeper.h>
#include <ServiceKit/Session/SessionStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <ServiceKit/Session/StartUpSequence.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Updates/UpdateController.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Vesperon/Volunteer/VolunteerOverlay.h>
#include <Vesperon/Bible/BibleView.h>
#include <Vesperon/NewSong/NewSongView.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/Templates/TemplateEditorView.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/OutputMonitoring.h>
#include <Vesperon/MediaBin/MediaBinView.h>
#include <Platform/Desktop/DesktopMotion.h>
#include <Vesperon/SlideGrid/SlideArea.h>
#include <Vesperon/SlideGrid/SlideGridView.h>
#include <Vesperon/Control/WelcomeView.h>
#include <Vesperon/Playlists/PlaylistOpening.h>
#include <Vesperon/Settings/AboutSettingsView.h>
#include <Vesperon/Settings/SettingsView.h>
#include <Vesperon/Widgets/QtTranslations.h>
#include <Vesperon/Widgets/ScreenKeeper.h>
#include <Vesperon/Widgets/WheelGuard.h>
#include <Vesperon/Widgets/WidgetDefaults.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSessionManager>
#include <QSettings>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <vector>

namespace vesperon {

namespace {

void checkMainThread()
{
    [[maybe_unused]] const bool onMainThread =
        VESPERON_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

template <typename T, typename Make> T& lazily(std::unique_ptr<T>& slot, Make make)
{
    if (!slot) {
        checkMainThread();
        slot = make();
    }
    return *slot;
}

// One piece of work done in its own turn of the event loop.
struct Turn {
    const char* name;
    std::function<void()> work;
};

// Runs the turns one after another, each from the event loop and apart from
// what the one before set off (its widgets' queued shows and layouts), so that
// input waiting between them is handled: the window answers while it is being
// set up. Each turn's duration is logged; nothing more runs once `context` is gone.
void runInTurns(QObject* context, std::shared_ptr<std::vector<Turn>> turns, size_t next = 0)
{
    if (next >= turns->size())
        return;
    StartUpSequence::runAfterPending(context, [context, turns, next] {
        QElapsedTimer clock;
        clock.start();
        (*turns)[next].work();
        qCDebug(lcVesperon) << "main window set-up turn" << (*turns)[next].name << "took" << clock.elapsed() << "ms";
        runInTurns(context, turns, next + 1);
    });
}

const char* liveViewGroupName(ControlWindow::LiveViewGroup group)
{
    switch (group) {
    case ControlWindow::LiveViewGroup::monitors:
        return "monitors";
    case ControlWindow::LiveViewGroup::cards:
        return "cards";
    case ControlWindow::LiveViewGroup::outputBar:
        return "output bar";
    case ControlWindow::LiveViewGroup::slideArea:
        return "slide area";
    }
    return "live views";
}

// A save killed midway (power cut, SIGKILL, a crash) leaves its temporary file
// beside the file it was replacing. Those of earlier runs are removed from the
// folders the program writes, on a worker: listing a large songs folder must
// not hold up the start. Only files of the program's own temporary name go:
// the settings' own rare temporary ("Vesperon.conf." and six letters, where
// the file system makes no unnamed one) is left where it is, since a name
// alone cannot tell it from a person's "Vesperon.conf.backup".
void removeStaleTemporaryFiles()
{
    const QDateTime runStarted = QDateTime::currentDateTimeUtc();
    QStringList folders;
    for (const QUrl& folder : {VesperonStore::support(), VesperonStore::songs(), VesperonStore::backups(),
                               VesperonStore::slideImages(), ThumbnailCache::defaultDirectory()})
        folders.append(folder.toLocalFile());
    // The settings check leaves a link there when killed midway.
    folders.append(QFileInfo(QSettings().fileName()).absolutePath());
    (void)QtConcurrent::run(&ProcessPools::background(), [folders, runStarted] {
        for (const QString& folder : folders)
            FileIO::removeStaleTemporaryFiles(folder, runStarted);
    });
}

// A later start of the program asked for this one: its control window comes
// forward as the operator left it, only no longer minimised, and takes the
// keyboard focus. Starting the program again is the operator's own request
// to see it, so the focus is also asked for directly, as the start-up
// sequence does: Qt's activation names the time of the last event the
// program saw, which the X server ignores when the focus has moved since
// (with no window manager, or one that leaves focus to the clients). A
// window the window manager has iconified is not mapped yet; Qt's own
// request follows its mapping.
void bringForward(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    if (QWindow* handle = window.windowHandle(); handle && handle->isExposed())
        WindowActivation::requestWithoutWaiting(*handle);
    // A sheet open over the window keeps the focus, as a click on the window would leave it there.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() != &window) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace

// Runs start-up on the control window's first show, and turns its close
// button and window-manager close requests into quit requests, which are refused.
class Application::WindowGuard : public QObject {
public:
    explicit WindowGuard(Application& app) : m_app(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool onWindow = watched == m_app.m_controlWindow.get();
        if (onWindow && event->type() == QEvent::Show && !m_app.hasStartedUp() && !m_startUpPending) {
            // MARK: start-up after the first frame
            // After the window's first frame is on screen: the stores, the
            // live controller and its monitors are not what that frame shows.
            m_startUpPending = true;
            AfterFirstPaint::run(*m_app.m_controlWindow, [app = QPointer<Application>(&m_app)] {
                if (app && !app->hasStartedUp())
                    app->startUp();
            });
        } else if (onWindow && event->type() == QEvent::Close) {
            if (!m_app.quit().hasEnded()) {
                event->ignore();
                m_app.quit().request(QuitSource::closeButton);
                return true;
            }
        } else if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            // The desktop asks the application to quit (and the session manager at its end).
            QuitController& quit = m_app.quit();
            if (!quit.hasEnded())
                quit.request(quit.state().sessionEnding ? QuitSource::sessionManager : QuitSource::windowManager);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Application& m_app;
    bool m_startUpPending = false;
};

// The start-up steps as the application carries them out.
class Application::Steps : public StartUpSteps {
public:
    explicit Steps(Application& app) : m_app(app) {}

    // What the steps leave for after the last of them, in the order asked.
    std::vector<std::function<void()>> afterSteps;

    void activateAsRegularApplication() override
    {
        // A Linux program is a regular application with its windows in the task bar from the start.
    }
    void scheduleBiblePreload() override
    {
        QTimer::singleShot(m_app.biblePreloadDelayMs, &m_app, [app = &m_app] { app->bible().load(); });
    }
    void activate() override
    {
        if (!m_app.m_controlWindow)
            return;
        // In a turn of its own, after the steps.
        afterSteps.emplace_back([window = QPointer<ControlWindow>(m_app.m_controlWindow.get())] {
            if (window)
                QTimer::singleShot(0, window, [window] {
                    // A window manager usually focuses a new window itself.
                    if (window->isActiveWindow())
                        return;
                    // The offscreen platform of the tests and benches has no stacking order.
                    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
                        window->raise();
                    // Qt's activation waits for the X server to take in the first
                    // paint before it returns; the request alone does not.
                    if (!window->windowHandle() || !WindowActivation::requestWithoutWaiting(*window->windowHandle()))
                        window->activateWindow();
                });
        });
    }
    // Handed over as the program's own, not the operator's choice: a stage
    // window an earlier run left open keeps what it shows.
    void handStageLayout() override
    {
        const LiveController::PuttingBack handedOver(m_app.live());
        m_app.live().setStageLayout(m_app.stageLayouts().selected());
    }
    void handStagePictureLayout() override
    {
        const LiveController::PuttingBack handedOver(m_app.live());
        m_app.live().setStagePictureLayout(m_app.stageLayouts().pictureLayout());
    }
    void ensureFolders() override
    {
        if (!VesperonStore::ensureExists())
            qCInfo(lcVesperon) << "some of the program's folders could not be made";
    }
    void startLibraryRescanAndWatch() override
    {
        m_app.library().reload();
        m_app.library().startWatching();
    }
    void startSystemLoadMeter() override
    {
        SystemLoadMeter& meter = m_app.loadMeter();
        if (meter.isRunning())
            return;
        QPointer<LiveController> live(&m_app.live());
        meter.onReading = [live](const SystemLoad& load) {
            if (live)
                live->receiveSystemLoad(load);
        };
        meter.start();
    }
    void loadTemplates() override { m_app.templates().load(); }
    void loadGroupPresets() override { m_app.groupPresets().load(); }
    void loadMediaFolders() override { m_app.media().loadFolders(); }
    void loadAudioDetails() override { m_app.audioDetails().load(); }
    void loadSettings() override { m_app.settings().load(); }
    void loadMediaSettings() override { m_app.mediaSettings().load(); }
    void loadMediaPlaylists() override { m_app.mediaPlaylists().load(); }
    void loadPlaylists() override { m_app.playlists().load(); }
    void handMediaSettings() override { m_app.live().setMediaSettings(&m_app.mediaSettings()); }
    void handAudioDevice() override { m_app.live().setAudioOutputDeviceUID(m_app.settings().audioOutputDeviceUID()); }
    void handLogo() override { m_app.live().setLogo(m_app.settings().logoImage()); }
    void handTemplate() override { m_app.live().setTextTemplate(m_app.templates().active()); }
    void scheduleMainWindowSetup() override
    {
        // In turns, so that input is answered between them, after the steps.
        afterSteps.emplace_back([app = &m_app] { setUpMainWindow(app); });
    }
    static void setUpMainWindow(Application* app)
    {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        auto turns = std::make_shared<std::vector<Turn>>(std::vector<Turn>{
            {"size rules",
             [app] {
                 if (app->m_controlWindow)
                     MainWindowSetup::configure(*app->m_controlWindow);
             }},
            {"stores", [app] { app->attachControlWindow(AttachStep::stores); }},
            {"live controller", [app] { app->attachControlWindow(AttachStep::liveController); }},
        });
        // Each group of the live views in a turn of its own: together they
        // held input for longer than a keystroke may wait.
        for (ControlWindow::LiveViewGroup group : ControlWindow::liveViewGroups())
            turns->push_back({liveViewGroupName(group), [app, group] {
                                  if (app->m_controlWindow)
                                      app->m_controlWindow->placeLiveViewGroup(group);
                              }});
        turns->push_back({"volunteer overlay", [app] { app->attachControlWindow(AttachStep::volunteerOverlay); }});
        turns->push_back({"actions and sheets", [app] { app->attachControlWindow(AttachStep::actionsAndSheets); }});
        turns->push_back({"done", [app, clock] {
                              emit app->mainWindowConfigured();
                              qCDebug(lcVesperon) << "main window set up in" << clock->elapsed() << "ms";
                          }});
        runInTurns(app, std::move(turns));
    }
    void handQuitProtectionItsStores() override
    {
        QuitController& quit = m_app.quit();
        quit.setSession(&m_app.session());
        quit.savePendingEdits = [app = QPointer<Application>(&m_app)] {
            if (app)
                app->live().saveBeforeQuit(Application::kQuitSaveLimitMs);
        };
        BackupService* backup = &m_app.backup();
        quit.setBackup({[backup] {
                            return backup->plan().triggers.contains(BackupPlan::Trigger::onQuit) &&
                                   backup->isConnected();
                        },
                        [backup](std::function<void()> finished) {
                            backup->runIfTriggered(BackupPlan::Trigger::onQuit, std::move(finished));
                        }});
    }
    void startUpdateScheduler() override
    {
        // Builds from source carry no updater (updates come from the package
        // manager), but the manual check still answers, and refuses while live.
        const QPointer<Application> app(&m_app);
        UpdateGate gate;
        gate.hasLiveOutput = [app] { return app && app->live().hasLiveOutput(); };
        gate.isVolunteerMode = [app] { return app && app->volunteer().isOn(); };
        WidgetDefaults::install(UpdateController::shared());
        UpdateController::shared().start(gate, [app](std::function<void()> retry) {
            if (app)
                app->live().setOnLiveOutputEnded(std::move(retry));
        });
    }
    void restoreSession() override
    {
        m_app.session().load();
        m_app.sessionKeeper().restore();
    }
    void installSessionSaving() override
    {
        m_app.live().onLivePositionChanged = [app = QPointer<Application>(&m_app)] {
            if (app)
                app->sessionKeeper().save();
        };
    }
    void refreshBackupAccount() override { m_app.backup().refreshConnection(); }

private:
    Application& m_app;
};

Application::Application(QObject* parent) : QObject(parent)
{
    makeOutputs = [this] {
        std::shared_ptr<OutputWindowController> outputs = OutputWindowController::make();
        // MARK: web page host
        // Web pages are shown by a process of their own, started with the first page.
        outputs->setWebPageHost(std::make_unique<WebPageProcess>());
        m_outputWindows = outputs.get();
        m_outputMonitoring = OutputMonitoring::of(*outputs);
        return LiveOutputs::of(outputs);
    };
}

void Application::useOutputHost()
{
    makeOutputs = [this] {
        // The displays are read here too: the host draws on the same X server.
        auto client = std::make_shared<OutputHostClient>(std::make_unique<ScreenDisplays>());
        m_hostClient = client;
        m_hostLauncher = std::make_unique<OutputHostLauncher>(*client);
        m_outputMonitoring = OutputMonitoring::of(*client);
        m_hostLauncher->start();
        return LiveOutputs::of(client);
    };
}

void Application::endOutputHost()
{
    if (m_hostLauncher)
        m_hostLauncher->quit();
}

Application::~Application()
{
    // The windows go first: they hold references to the stores.
    delete m_settingsWindow.data();
    m_controlWindow.reset();
}

LibraryStore& Application::library()
{
    return lazily(m_library, [] { return std::make_unique<LibraryStore>(VesperonStore::songs()); });
}

SongImporter& Application::songImporter()
{
    return lazily(m_songImporter, [this] {
        return std::make_unique<SongImporter>(library(), [] { return VesperonStore::slideImages().toLocalFile(); });
    });
}

LiveController& Application::live()
{
    return lazily(m_live, [this] {
        auto controller = std::make_unique<LiveController>(makeOutputs());
        controller->setMusicPlayer(&music());
        controller->installCaptionTranslationWithKeyring();
        return controller;
    });
}

OutputWindowController* Application::outputWindows()
{
    live();
    return m_outputWindows.data();
}

OutputMonitoring* Application::outputMonitoring()
{
    live();
    return m_outputMonitoring.get();
}

AudioEngine& Application::music()
{
    return lazily(m_music, [] { return std::make_unique<AudioEngine>(); });
}

TemplateStore& Application::templates()
{
    return lazily(m_templates, [] { return std::make_unique<TemplateStore>(); });
}

MediaLibrary& Application::media()
{
    return lazily(m_media, [] { return std::make_unique<MediaLibrary>(); });
}

ThumbnailCache& Application::mediaThumbnails()
{
    return lazily(m_mediaThumbnails, [] { return std::make_unique<ThumbnailCache>(300); });
}

AudioDetails& Application::audioDetails()
{
    return lazily(m_audioDetails, [] { return std::make_unique<AudioDetails>(); });
}

SettingsStore& Application::settings()
{
    return lazily(m_settings, [] {
        auto settings = std::make_unique<SettingsStore>();
        WidgetDefaults::install(*settings);
        return settings;
    });
}

GroupPresetStore& Application::groupPresets()
{
    return lazily(m_groupPresets, [] { return std::make_unique<GroupPresetStore>(GroupPreset::standard()); });
}

MediaSettings& Application::mediaSettings()
{
    return lazily(m_mediaSettings, [] { return std::make_unique<MediaSettings>(); });
}

MediaPlaylists& Application::mediaPlaylists()
{
    return lazily(m_mediaPlaylists, [] { return std::make_unique<MediaPlaylists>(); });
}

StageLayoutStore& Application::stageLayouts()
{
    return lazily(m_stageLayouts, [] { return std::make_unique<StageLayoutStore>(); });
}

PlaylistStore& Application::playlists()
{
    return lazily(m_playlists, [] {
        auto store = std::make_unique<PlaylistStore>(std::nullopt, VesperonStore::songs());
        // The file is rewritten on every edit of a playlist, often during the service.
        store->setWriter(&BackgroundWriter::shared());
        return store;
    });
}

BackupService& Application::backup()
{
    return lazily(m_backup, [] { return makeGoogleBackupService(); });
}

SessionStore& Application::session()
{
    return lazily(m_session, [] { return std::make_unique<SessionStore>(); });
}

PhoneRemote& Application::phoneRemote()
{
    return lazily(m_phoneRemote, [this] {
        auto remote = std::make_unique<PhoneRemote>();
        // The stage page shows what the stage window would draw now.
        remote->setStageFeedSource([this](const StageLayout& layout, const std::optional<StageLayout>& pictureLayout) {
            OutputMonitoring* outputs = outputMonitoring();
            return outputs ? outputs->stageFeed(layout, pictureLayout)
                           : StageFeed{layout, {}, {}, {}, {}, {}, {}, false};
        });
        return remote;
    });
}

VolunteerMode& Application::volunteer()
{
    return lazily(m_volunteer, [] { return std::make_unique<VolunteerMode>(); });
}

BibleLibrary& Application::bible()
{
    return lazily(m_bible, [] { return std::make_unique<BibleLibrary>(); });
}

SystemLoadMeter& Application::loadMeter()
{
    return lazily(m_loadMeter, [] { return std::make_unique<SystemLoadMeter>(); });
}

QuitController& Application::quit()
{
    return lazily(m_quit, [] { return std::make_unique<QuitController>(); });
}

SessionKeeper& Application::sessionKeeper()
{
    if (!m_sessionKeeper) {
        checkMainThread();
        m_liveSession = std::make_unique<LiveSession>(live());
        m_sessionKeeper = std::make_unique<SessionKeeper>(session(), playlists(), library(), *m_liveSession);
    }
    return *m_sessionKeeper;
}

ShortcutStore& Application::shortcuts()
{
    return lazily(m_shortcuts, [] {
        auto store = std::make_unique<ShortcutStore>();
        store->load();
        return store;
    });
}

void Application::attachControlWindow(AttachStep step)
{
    if (!m_controlWindow)
        return;
    ControlWindow& window = *m_controlWindow;
    LiveController& liveController = live();
    switch (step) {
    case AttachStep::stores:
        // Before the live controller: the window builds its live views when
        // the controller comes, and with each of these once it has one.
        window.setShortcutStore(&shortcuts());
        window.setVolunteerMode(&volunteer());
        window.setOutputBarStores(&settings(), &phoneRemote());
        return;
    case AttachStep::liveController:
        window.setLiveController(&liveController, outputMonitoring(), ControlWindow::LiveViewBuild::byGroup);
        return;
    case AttachStep::volunteerOverlay:
        if (!window.findChild<VolunteerOverlay*>())
            new VolunteerOverlay(
                window, {&volunteer(), &liveController, &playlists(), &library(), outputMonitoring(), nullptr});
        return;
    case AttachStep::actionsAndSheets:
        break;
    }
    ControlWindow::EditActions actions;
    actions.deleteSlides = [&liveController](const std::set<int>& indices) {
        liveController.deleteSlides(QList<int>(indices.begin(), indices.end()));
    };
    actions.copySlides = [&liveController](const std::set<int>& indices) {
        liveController.copySlides(QList<int>(indices.begin(), indices.end()));
    };
    actions.canPasteSlides = [&liveController] { return liveController.canPasteSlides(); };
    actions.pasteSlides = [&liveController](std::optional<int> after) { liveController.pasteSlides(after); };
    actions.deleteSong = [&liveController](const LibraryItemPtr& item) { return liveController.deleteSong(item); };
    window.setEditActions(std::move(actions));
    if (SlideArea* area = window.slideArea()) {
        area->setStores({&library(), &groupPresets(), &templates(), &playlists()});
        DesktopMotion::ask(area, [area](bool reduced) { area->grid().motion().setReducedMotion(reduced); });
        PlaylistOpening::connectGrid(area->controller(), playlists(), library(), liveController);
        area->controller().openSettingsWindow = [this] { showSettings(); };
        // Song files and decks dropped on the slide area go to the one importer,
        // whose progress the area's title row shows.
        area->controller().importSongFiles = [this](const QList<QUrl>& urls) { songImporter().importSongFiles(urls); };
        const auto showImport = [this, area] { area->setImportProgress(songImporter().importProgress()); };
        connect(&songImporter(), &SongImporter::importProgressChanged, area, showImport);
        showImport();
    }
    // MARK: sheets and alerts
    ControlSheets& sheets = window.sheets();
    sheets.setLibrary(&library());
    attachSongLibrary(window, liveController);
    if (!window.findChild<MediaBinView*>()) {
        OutputMonitoring* monitoring = outputMonitoring();
        auto* bin = new MediaBinView(media(), liveController, mediaThumbnails(), audioDetails(), mediaPlaylists(),
                                     monitoring ? &monitoring->windowCapture() : nullptr);
        bin->reloadWebPage = [this] {
            if (OutputMonitoring* outputs = outputMonitoring())
                outputs->reloadWebPage();
        };
        window.setMediaBin(bin);
    }
    sheets.prepareServiceCheck = [this] {
        return ServiceCheckSources::prepare(live(), media(), playlists().selectedPlaylist());
    };
    connect(this, &Application::importLyricsRequested, &sheets, &ControlSheets::importLyrics, Qt::UniqueConnection);
    installBibleSheet(sheets, bible(), library(), templates(), liveController);
    installNewSongSheet(sheets, library(), templates());
    installSlideEditorSheet(sheets, liveController, groupPresets(), [this] { showSettings(); });
    installTemplateEditorSheet(sheets, templates(), liveController, library());
    if (!m_welcome) {
        m_welcome = std::make_unique<WelcomeGuide>(&window);
        m_welcome->openSettings = [this] { showSettings(); };
    }
    m_welcome->openNewSong = [&sheets] { sheets.openNewSong(); };
    m_welcome->refresh();
}

void Application::attachSongLibrary(ControlWindow& window, LiveController& liveController)
{
    if (m_songList)
        return;
    m_songList = new SongListView(library(), &playlists(), &window.sheets());
    SongListView::Actions actions;
    actions.open = [&liveController, &window](const LibraryItemPtr& item) {
        // An inline edit belongs to the song it was typed in: written before the switch.
        if (SlideArea* area = window.slideArea())
            area->controller().commitPendingEdits();
        liveController.setShowsRunningOrder(false);
        liveController.open(item);
    };
    actions.deleteSong = [&liveController](const LibraryItemPtr& item) { return liveController.deleteSong(item); };
    actions.clearSlideSelection = [&window] { window.clearSlideSelection(); };
    actions.addToPlaylist = [this](const LibraryItemPtr& item, const QUuid& playlist) {
        playlists().append(PlaylistOpening::songEntry(*item), playlist);
        playlists().setSelectedID(playlist);
    };
    SongImportHooks::attach(actions, songImporter(), window.sheets(), liveController, &window);
    m_songList->setActions(std::move(actions));
    const auto markOpen = [this, &liveController] {
        const LibraryItemPtr open = liveController.openItem();
        m_songList->setOpenID(open ? std::optional<QString>(open->info.id) : std::nullopt);
    };
    connect(&liveController, &LiveController::openSongChanged, m_songList, markOpen);
    markOpen();
    window.setSongLibrary(m_songList);
    PlaylistOpening::install(window, playlists(), library(), liveController, [this] { return &music(); });
}

ControlWindow& Application::controlWindow()
{
    if (!m_controlWindow) {
        checkMainThread();
        m_controlWindow = std::make_unique<ControlWindow>();
        m_controlWindow->setObjectName(QStringLiteral("control"));
        m_controlWindow->setWindowTitle(QStringLiteral("Vesperon"));
        m_controlWindow->setMinimumSize(MainWindowSetup::kMinimumSize);
        m_controlWindow->resize(MainWindowSetup::kDefaultSize);
        // Now, not in the set-up after the first paint, where it would hide
        // the window and paint it whole again (on Xvfb 170 to 420 ms).
        m_controlWindow->setWindowFlags(MainWindowSetup::wantedFlags(m_controlWindow->windowFlags()));
        m_windowGuard = std::make_unique<WindowGuard>(*this);
        // On the application, so that it also sees the desktop's quit requests.
        QCoreApplication::instance()->installEventFilter(m_windowGuard.get());
        ScreenKeeper::install(*m_controlWindow);
        WheelGuard::install(*m_controlWindow);
        installMenus(*m_controlWindow);
    }
    return *m_controlWindow;
}

void Application::installMenus(ControlWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = nullptr;
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == QStringLiteral("파일"))
            file = action->menu();
    if (!file)
        file = bar->addMenu(QStringLiteral("파일"));
    file->addSeparator();
    // The program's own group of the File menu (Linux has no application
    // menu): the update check, the settings, the quit command.
    QAction* updateAction = file->addAction(QStringLiteral("업데이트 확인…"));
    updateAction->setObjectName(QStringLiteral("checkForUpdates"));
    updateAction->setMenuRole(QAction::ApplicationSpecificRole);
    // The controller itself refuses while live or in volunteer mode, with its alert.
    connect(updateAction, &QAction::triggered, this, [] { UpdateController::shared().checkForUpdates(); });
    // No key equivalent: the operator's only ways to quit are this item and the settings window's button.
    QAction* quitAction = file->addAction(QStringLiteral("앱 종료…"));
    quitAction->setObjectName(QStringLiteral("quitCommand"));
    quitAction->setMenuRole(QAction::NoRole);
    connect(quitAction, &QAction::triggered, this, [this] { quit().quitFromCommand(); });

    installSettingsMenu(window);

    QMenu* view = bar->addMenu(QStringLiteral("보기"));
    QAction* volunteerAction = view->addAction(QString());
    volunteerAction->setObjectName(QStringLiteral("toggleVolunteerMode"));
    // Control-Command-V: Command is Ctrl on Linux, Control is Super.
    volunteerAction->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_V));
    volunteerAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(volunteerAction, &QAction::triggered, this, &Application::toggleVolunteerMode);
    const auto retitle = [this, volunteerAction] {
        volunteerAction->setText(volunteer().isOn() ? QStringLiteral("봉사자 모드 끝내기")
                                                    : QStringLiteral("봉사자 모드"));
    };
    retitle();
    connect(view, &QMenu::aboutToShow, volunteerAction, retitle);
    connect(&volunteer(), &VolunteerMode::changed, volunteerAction, retitle);

    // Ctrl+Q is a quit asked by accident: it is refused with the alert.
    auto* quitShortcut = new QShortcut(QKeySequence::Quit, &window);
    quitShortcut->setObjectName(QStringLiteral("refusedQuitShortcut"));
    quitShortcut->setContext(Qt::ApplicationShortcut);
    connect(quitShortcut, &QShortcut::activated, this, [this] { quit().request(QuitSource::quitShortcut); });
}

void Application::startUp()
{
    checkMainThread();
    // One step per turn of the event loop: the window, painted already,
    // answers input between them.
    auto steps = std::make_shared<Steps>(*this);
    StartUpSequence::run(steps, this, [this, steps] {
        for (const std::function<void()>& work : steps->afterSteps)
            work();
        ++m_startUpRuns;
        qCInfo(lcVesperon) << "started up";
        emit startedUp();
    });
}

void Application::toggleVolunteerMode()
{
    VolunteerMode& mode = volunteer();
    if (mode.isOn()) {
        mode.requestExit();
        return;
    }
    mode.setIsAskingPIN(false);
    mode.setOn(true);
}

void Application::requestLyricsImport()
{
    emit importLyricsRequested();
}

// MARK: settings window

MediaMove& Application::mediaMove()
{
    if (!m_mediaMove) {
        checkMainThread();
        const QPointer<Application> app(this);
        m_mediaMove = std::make_unique<MediaMove>(&media(), [app] { return app && app->live().hasLiveOutput(); });
        m_mediaMove->addReferences(mediaSettings(), mediaPlaylists(), audioDetails());
        SessionStore* sessionStore = &session();
        m_mediaMove->addReference({QStringLiteral("세션 기록"),
                                   [sessionStore](const MediaRelocation& r) { return sessionStore->relocate(r); }});
        // The live controller's own cues too, or the next snapshot would record the old paths again.
        LiveController* liveController = &live();
        m_mediaMove->addReference({QStringLiteral("송출 미디어"), [liveController](const MediaRelocation& r) {
                                       return liveController->relocateMedia(r);
                                   }});
    }
    return *m_mediaMove;
}

SettingsView* Application::settingsWindow() const
{
    return m_settingsWindow;
}

void Application::showSettings()
{
    checkMainThread();
    if (volunteer().isOn())
        return;
    if (!m_settingsWindow) {
        SettingsView::Stores stores;
        stores.settings = &settings();
        stores.live = &live();
        stores.library = &library();
        stores.importer = &songImporter();
        stores.media = &media();
        stores.mediaMove = &mediaMove();
        stores.stageLayouts = &stageLayouts();
        stores.shortcuts = &shortcuts();
        stores.groupPresets = &groupPresets();
        stores.updates = &UpdateController::shared();
        stores.backup = &backup();
        stores.onImportLyrics = [this] { requestLyricsImport(); };
        stores.onQuit = [this] { quit().quitFromCommand(); };
        auto* window = new SettingsView(stores);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowFlag(Qt::Window);
        // The stage tab's layout hand-over waits for the live controller's stage layouts.
        connect(window->about(), &AboutSettingsView::welcomeRequested, this, [this] {
            if (!m_welcome || !m_controlWindow)
                return;
            m_controlWindow->raise();
            m_controlWindow->activateWindow();
            m_welcome->refresh();
        });
        m_settingsWindow = window;
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void Application::installSettingsMenu(ControlWindow& window)
{
    QMenu* file = nullptr;
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() && action->text() == QStringLiteral("파일"))
            file = action->menu();
    if (!file)
        return;
    QAction* settingsAction = new QAction(QStringLiteral("설정…"), file);
    settingsAction->setObjectName(QStringLiteral("openSettings"));
    settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction->setShortcutContext(Qt::ApplicationShortcut);
    settingsAction->setMenuRole(QAction::PreferencesRole);
    const QList<QAction*> actions = file->actions();
    file->insertAction(actions.isEmpty() ? nullptr : actions.last(), settingsAction);
    connect(settingsAction, &QAction::triggered, this, &Application::showSettings);
    connect(&volunteer(), &VolunteerMode::changed, this, &Application::followVolunteerMode);
    followVolunteerMode();
}

void Application::followVolunteerMode()
{
    const bool on = volunteer().isOn();
    if (m_controlWindow) {
        for (const QString& name : {QStringLiteral("openSettings"), QStringLiteral("quitCommand")})
            if (auto* action = m_controlWindow->findChild<QAction*>(name))
                action->setEnabled(!on);
    }
    if (on && m_settingsWindow)
        m_settingsWindow->close();
}

int runApplication(int argc, char* argv[], const std::function<void(Application&)>& prepare)
{
    // MARK: one program per set of stores
    // Before anything reads, writes or removes a file of the program's or
    // speaks to the output host: two programs each wrote their stores whole
    // over the other's and took the outputs from each other. The lock lies
    // beside the stores, so that starts in different environments (the
    // desktop's, su's or cron's, without XDG_RUNTIME_DIR) exclude each other
    // all the same. A later start only asks the running program to come
    // forward, or says why it cannot and ends.
    SingleInstance instance(VesperonStore::support().toLocalFile());
    const SingleInstance::Claim claim = instance.claim();
    switch (claim) {
    case SingleInstance::Claim::first:
    case SingleInstance::Claim::unguarded:
        break;
    case SingleInstance::Claim::handedOver:
        qCInfo(lcVesperon) << "Vesperon already runs on these stores (process" << instance.holderPid()
                           << "); its window was brought forward and this start ends";
        return 0;
    case SingleInstance::Claim::notResponding:
    case SingleInstance::Claim::unreachable:
    case SingleInstance::Claim::stillEnding:
    case SingleInstance::Claim::lockRefused: {
        // Critical: the one line of this start that reaches the operator's terminal.
        qCritical().noquote() << instance.explanation();
        // A start from the desktop's menu has no terminal: the desktop says it too.
        const QCoreApplication notifying(argc, argv);
        DesktopNotice::show(QStringLiteral("Vesperon을 시작하지 않았습니다"), instance.explanation());
        return 1;
    }
    }

    // MARK: web page host
    // No shared OpenGL context: the web engine, which needs one, runs in the
    // web page process (vesperon-web), and creating it here cost every start
    // the load of the GL driver.
    // The drivers' shader caches on a full or unwritable disk would crash the
    // render thread; decided before Qt reads the attribute.
    ShaderDiskCache::applyAtStartUp();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesperon"));
    QApplication::setOrganizationName(QStringLiteral("Vesperon"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QtTranslations::install(qtApp);
    // Before the first Qt Quick window: a software rasteriser gets the software scene graph.
    SceneGraphBackend::chooseAtStartUp();

    // The song layer reads media headers through the media layer's probe.
    MediaProbe::install();
    // Before any picture is read: Qt's readers refuse what the program's own limit accepts.
    PictureLimits::applyToQt();

    // Only the lock's holder: what another program of the same stores is
    // writing at this moment is not an earlier run's.
    if (claim == SingleInstance::Claim::first)
        removeStaleTemporaryFiles();

    Application app;
    // The outputs live in a process of their own, so that a stalled or
    // crashed control window never reaches the projector; in this one only
    // when asked (diagnosis).
    // Without a private runtime folder the host could never listen: the
    // outputs stay in this process, and the operator is told why.
    if (qEnvironmentVariable("VESPERON_OUTPUTS") != QLatin1String("in-process")) {
        if (!OutputHostLauncher::defaultSocketPath().isEmpty()) {
            app.useOutputHost();
        } else {
            qCCritical(lcVesperon) << "no private runtime folder for the output host's socket; outputs in this process";
            FailureNotices::report(FailureNotices::Kind::runtimeFolderMissing);
        }
    }
    QuitController& quit = app.quit();
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&app] { bringForward(app.controlWindow()); });
    // While its files are written at the end, a later start waits for the lock rather than coming forward.
    QObject::connect(&quit, &QuitController::quitting, &instance, [&instance] { instance.stopListening(); });

    SystemEndings endings;
    endings.watchSignals();
    endings.watchShutdown();
    QObject::connect(&endings, &SystemEndings::terminationRequested, &quit, [&quit](int signalNumber) {
        quit.request(signalNumber == SIGINT ? QuitSource::interruptSignal : QuitSource::terminateSignal);
    });
    QObject::connect(&endings, &SystemEndings::shutdownPreparing, &quit,
                     [&quit] { quit.request(QuitSource::systemShutdown); });
    // The session manager announces the end of the session; the quit request that follows is let through.
    QObject::connect(&qtApp, &QGuiApplication::commitDataRequest, &quit,
                     [&quit](QSessionManager&) { quit.beginSessionEnding(); });

    // The look before the first window is made: given with the settings
    // after the first paint, it repainted the whole window in other colours.
    WidgetDefaults::applyTheme(app.settings().theme());

    // MARK: start-up measuring hook
    StartupProbe::watch(app.controlWindow());

    if (prepare)
        prepare(app);
    app.controlWindow().show();
    // Later starts are answered from the first turn of the event loop on:
    // until then they wait for this program to start, and after it a missing
    // answer means a frozen program.
    QTimer::singleShot(0, &instance,
                       [&instance] { instance.listen(RuntimeFolder::programFolder().value_or(QString())); });
    const int exitCode = qtApp.exec();
    // Quit ends both: the projector goes dark with the program.
    app.endOutputHost();
    return exitCode;
}

} // namespace vesperon

#include "moc_Application.cpp"
