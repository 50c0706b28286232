#pragma once

#include "KeyDownFilter.h"

#include <Vesperon/SlideGrid/SlideGridController.h>

#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/SongTypes.h>

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QLabel;
class QSplitter;

namespace vesperon {

class ControlSheets;
class LiveController;
class MonitorColumn;
class OutputBar;
class OutputMonitoring;
class OutputWindowController;
class PhoneRemote;
class PlaylistSelection;
class PlaylistStore;
class SlideArea;
class SettingsStore;
class ShortcutStore;
class VolunteerMode;

// The operator's main window: a title row, three resizable columns (song
// list over playlists; slide area over media bin; monitors and cards) and the
// output bar, with the divider positions remembered across restarts. It owns
// no model: the application hands it the stores it works on. While on screen
// it holds the one application-wide key filter that turns key presses into
// calls on the live controller. Columns whose views arrive later hold named,
// empty panes; the slide area shows the open song's slide grid.
// Main thread only.
class ControlWindow : public QMainWindow, private KeyDownTarget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1500, 940};
    static constexpr QSize minimumWindowSize{1180, 760};

    // Slide and song editing that other parts of the program provide; a key
    // whose operation is missing here goes on to the window as usual.
    struct EditActions {
        std::function<void(const std::set<int>& indices)> deleteSlides;
        // True when the song was moved to the trash.
        std::function<bool(const LibraryItemPtr& item)> deleteSong;
        std::function<void(const std::set<int>& indices)> copySlides;
        std::function<bool()> canPasteSlides;
        std::function<void(std::optional<int> after)> pasteSlides;
    };

    explicit ControlWindow(QWidget* parent = nullptr);
    ~ControlWindow() override;

    // The stores the window works on, owned by the application object and
    // outliving the window. The key filter works from the shortcut store.
    // outputs: what the monitors need of the outputs the controller drives
    // (in this process or in the output host); none in tests that give the
    // controller recording outputs.
    // The live controller's views come in groups; `build` says whether they
    // are built here, all at once, or left for placeLiveViewGroup, one group
    // at a time (start-up builds each in a turn of the event loop of its own).
    enum class LiveViewGroup { monitors, cards, outputBar, slideArea };
    enum class LiveViewBuild { now, byGroup };
    static const QList<LiveViewGroup>& liveViewGroups();
    void setLiveController(LiveController* live, OutputMonitoring* outputs = nullptr,
                           LiveViewBuild build = LiveViewBuild::now);
    // The output windows in this process, seen through a monitoring of the window's own.
    void setLiveController(LiveController* live, OutputWindowController* outputs,
                           LiveViewBuild build = LiveViewBuild::now);
    // Builds (or builds again) one group of the live controller's views; nothing without a controller.
    void placeLiveViewGroup(LiveViewGroup group);
    void setShortcutStore(const ShortcutStore* shortcuts);
    void setEditActions(EditActions actions);
    // In volunteer mode the keys run the service but never edit it.
    void setVolunteerMode(const VolunteerMode* volunteer);

    // Opens the song at the path on the live controller, or shows its error in
    // the status line. The slide list shows whatever song the live controller
    // has open, however it was opened (a recovered session reopens one).
    void openSong(const QString& path);

    // The slide grid's inline lyric edit: open while its index is set.
    using InlineEdit = SlideGridController::InlineEdit;
    const InlineEdit& inlineEdit() const;
    void setInlineEdit(const InlineEdit& edit);
    // Ends the inline edit without writing it: focus first, then index, text and song.
    void closeInlineEdit();
    // The centre column's slide area; none before the live controller comes.
    SlideArea* slideArea() const { return m_slideArea; }

    // The slides chosen in the slide area, by index in the open song.
    std::set<int> slideSelection() const;
    void clearSlideSelection();
    // Puts the song list into the left column, in place of its empty pane.
    void setSongLibrary(QWidget* view);
    // Puts the playlist sidebar under it; Ctrl+A and the delete key then work
    // on the rows of the store's selected playlist.
    void setPlaylistSidebar(QWidget* view, PlaylistStore* store);
    // Puts the media bin under the slide area, in place of its empty pane.
    void setMediaBin(QWidget* view);
    // The selected playlist rows, shared by the sidebar, the keys and the slides.
    PlaylistSelection& playlistSelection() const { return *m_rowSelection; }

    bool isKeyFilterInstalled() const { return m_keys && m_keys->isInstalled(); }

    // MARK: sheets and alerts
    // The sheets presented over this window and the import-failure alert.
    ControlSheets& sheets() const { return *m_sheets; }

    // MARK: monitors and output bar
    // The monitors and the output bar arrive with the live controller; the
    // logo comes from the settings, the phone remote's state from its own object.
    void setOutputBarStores(SettingsStore* settings, PhoneRemote* phoneRemote);
    MonitorColumn* monitorColumn() const { return m_monitorColumn; }
    OutputBar* outputBar() const { return m_outputBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    KeyDownState keyDownState() const override;
    void perform(KeyCommand command) override;

    QWidget* buildTitleRow();
    QWidget* buildColumns();
    QWidget* buildSlideArea();
    QWidget* buildOutputBar();
    void chooseSong();
    void showSong(const SongPtr& song);
    void followOpenSong();
    void showFailure();

    QPointer<LiveController> m_live;
    QPointer<OutputMonitoring> m_outputWindows;
    std::unique_ptr<OutputMonitoring> m_ownMonitoring;
    const ShortcutStore* m_shortcuts = nullptr;
    QPointer<const VolunteerMode> m_volunteer;
    std::unique_ptr<KeyDownFilter> m_keys;
    EditActions m_editActions;
    PlaylistSelection* m_rowSelection;
    QPointer<PlaylistStore> m_playlistStore;

    SongPtr m_song;
    QWidget* m_slideHolder = nullptr;
    SlideArea* m_slideArea = nullptr;
    QWidget* m_songsPane = nullptr;
    QLabel* m_status = nullptr;
    // The open song's failed save, or a notice shown in its place; else the
    // latest failure away from any view (an output component missing …).
    QLabel* m_failure = nullptr;

    // MARK: sheets and alerts
    std::unique_ptr<ControlSheets> m_sheets;

    // MARK: monitors and output bar
    enum class LiveViews { all, outputBar };
    // Builds again the groups a store change concerns, those already built.
    void placeLiveViews(LiveViews views);
    void placeMonitors();
    void placeCards();
    void placeOutputBar();
    void placeSlideArea();
    QWidget* m_rightColumn = nullptr;
    QWidget* m_outputBarHolder = nullptr;
    MonitorColumn* m_monitorColumn = nullptr;
    OutputBar* m_outputBar = nullptr;
    SettingsStore* m_settingsForBar = nullptr;
    PhoneRemote* m_phoneRemoteForBar = nullptr;
};

} // namespace vesperon
