#pragma once

#include <LiveKit/Outputs/LiveOutputs.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace vesperon {

class ShortcutStore;
class WelcomeGuide;
class MediaMove;
class SettingsView;

class AudioDetails;
class AudioEngine;
class BackupService;
class BibleLibrary;
class ControlWindow;
class GroupPresetStore;
class LibraryStore;
class LiveController;
class LiveSession;
class MediaLibrary;
class MediaPlaylists;
class MediaSettings;
class OutputHostClient;
class OutputHostLauncher;
class OutputMonitoring;
class OutputWindowController;
class PhoneRemote;
class PlaylistStore;
class QuitController;
class SessionKeeper;
class SessionStore;
class SettingsStore;
class SongImporter;
class SongListView;
class StageLayoutStore;
class SystemLoadMeter;
class TemplateStore;
class ThumbnailCache;
class VolunteerMode;

// The root of the program: it creates every long-lived store once, lazily,
// on the first read, and owns them for the life of the process; it builds the
// control window, runs the start-up sequence the first time that window is
// shown, and routes every request to end the program to the one quit
// controller. It has no behaviour of its own beyond creating, wiring and
// handing over. Main thread only; every accessor checks that.
class Application : public QObject {
    Q_OBJECT

public:
    // How long an ending waits for the open song's last edits to be written:
    // inside the few seconds a shut-down leaves a program before it goes on.
    static constexpr int kQuitSaveLimitMs = 4000;

    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    // The stores, each made on its first read.
    LibraryStore& library();
    // Song files and decks brought into the library; made with the library.
    SongImporter& songImporter();
    // Made with the music player below, which it is handed at once.
    LiveController& live();
    // The output windows the live controller drives (made with it), where
    // they are in this process: the automation hook reaches the windows
    // here. None with the output host, and where makeOutputs was replaced.
    OutputWindowController* outputWindows();
    // What the control window's monitors need of the outputs, in this
    // process or in the output host (made with the live controller). None
    // where makeOutputs was replaced.
    OutputMonitoring* outputMonitoring();
    // The program's outputs from here on are shown by the output host
    // (vesperon-output), started or found when the live controller is made;
    // before then only. The shipped program does this; tests keep the
    // outputs in their own process.
    void useOutputHost();
    // The host's connection; none with outputs in this process.
    OutputHostLauncher* outputHost() const { return m_hostLauncher.get(); }
    // The program ends: the output host closes its windows and ends too
    // (waits up to two seconds, then kills it). Nothing with outputs here.
    void endOutputHost();
    // The music player of the control window and the media bin.
    AudioEngine& music();
    TemplateStore& templates();
    MediaLibrary& media();
    ThumbnailCache& mediaThumbnails();
    AudioDetails& audioDetails();
    SettingsStore& settings();
    GroupPresetStore& groupPresets();
    MediaSettings& mediaSettings();
    MediaPlaylists& mediaPlaylists();
    StageLayoutStore& stageLayouts();
    PlaylistStore& playlists();
    BackupService& backup();
    SessionStore& session();
    PhoneRemote& phoneRemote();
    VolunteerMode& volunteer();
    BibleLibrary& bible();
    SystemLoadMeter& loadMeter();
    QuitController& quit();
    SessionKeeper& sessionKeeper();

    // The single control window, made on first use with its menus and its
    // quit protection. Its first show runs startUp(); later shows do not.
    ControlWindow& controlWindow();
    ShortcutStore& shortcuts();
    // The start-up sequence, one step per turn of the event loop; returns
    // before the first step. Runs in full on every call; the control window
    // calls it once. startedUp() is emitted after the last step.
    void startUp();
    // A start-up sequence has run to its end.
    bool hasStartedUp() const { return m_startUpRuns > 0; }

    // The menu command of volunteer mode.
    void toggleVolunteerMode();
    // Asks the control window for a new song from the pasted lyrics.
    void requestLyricsImport();

    // Makes the live controller's outputs; replaced where output windows exist.
    std::function<LiveOutputs()> makeOutputs;
    // Seconds until the Bible preload; tests shorten it.
    int biblePreloadDelayMs = 5000;

    // MARK: settings window
    // Opens the settings window, built anew when it is not open, else raises
    // it. Refused in volunteer mode, which keeps the operator out of the
    // settings (and the quit controls) until the PIN lets them out.
    void showSettings();
    SettingsView* settingsWindow() const;
    // The one media folder move; it outlives the settings window.
    MediaMove& mediaMove();

signals:
    void importLyricsRequested();
    // The start-up sequence has run its last step.
    void startedUp();
    // The main-window set-up has run.
    void mainWindowConfigured();

private:
    // MARK: settings window
    void installSettingsMenu(ControlWindow& window);
    void followVolunteerMode();
    std::unique_ptr<MediaMove> m_mediaMove;
    QPointer<SettingsView> m_settingsWindow;

    class Steps;
    friend class Steps;
    class WindowGuard;

    void installMenus(ControlWindow& window);
    // Hands the window its stores and shows the welcome guide when it is due,
    // in steps that each run in a turn of the event loop of their own.
    enum class AttachStep { stores, liveController, volunteerOverlay, actionsAndSheets };
    void attachControlWindow(AttachStep step);
    void attachSongLibrary(ControlWindow& window, LiveController& liveController);

    std::unique_ptr<LibraryStore> m_library;
    // After the library, so that it stops its conversions before the library goes.
    std::unique_ptr<SongImporter> m_songImporter;
    // Before the live controller, which holds it: it goes after the controller.
    std::unique_ptr<AudioEngine> m_music;
    std::unique_ptr<LiveController> m_live;
    QPointer<OutputWindowController> m_outputWindows;
    // After the live controller, which shares the client: they go first.
    std::shared_ptr<OutputHostClient> m_hostClient;
    std::unique_ptr<OutputHostLauncher> m_hostLauncher;
    std::unique_ptr<OutputMonitoring> m_outputMonitoring;
    std::unique_ptr<TemplateStore> m_templates;
    std::unique_ptr<MediaLibrary> m_media;
    std::unique_ptr<ThumbnailCache> m_mediaThumbnails;
    std::unique_ptr<AudioDetails> m_audioDetails;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<GroupPresetStore> m_groupPresets;
    std::unique_ptr<MediaSettings> m_mediaSettings;
    std::unique_ptr<MediaPlaylists> m_mediaPlaylists;
    std::unique_ptr<StageLayoutStore> m_stageLayouts;
    std::unique_ptr<PlaylistStore> m_playlists;
    std::unique_ptr<BackupService> m_backup;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<PhoneRemote> m_phoneRemote;
    std::unique_ptr<VolunteerMode> m_volunteer;
    std::unique_ptr<BibleLibrary> m_bible;
    std::unique_ptr<SystemLoadMeter> m_loadMeter;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<LiveSession> m_liveSession;
    std::unique_ptr<SessionKeeper> m_sessionKeeper;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    std::unique_ptr<WelcomeGuide> m_welcome;
    std::unique_ptr<ControlWindow> m_controlWindow;
    // Owned by the control window's left column.
    QPointer<SongListView> m_songList;
    std::unique_ptr<WindowGuard> m_windowGuard;
    int m_startUpRuns = 0;
};

// Builds the application object and runs the event loop until the program
// quits. `prepare` sees the application object before its control window shows.
int runApplication(int argc, char* argv[], const std::function<void(Application&)>& prepare = {});

} // namespace vesperon
