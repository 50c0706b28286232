#pragma once

#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <ServiceKit/SlideGrid/SlideDragGhost.h>
#include <ServiceKit/SlideGrid/SlideFrameStore.h>
#include <ServiceKit/SlideGrid/SlideGridRules.h>
#include <ServiceKit/SlideGrid/SlideMarquee.h>
#include <ServiceKit/SlideGrid/SlideReflow.h>
#include <ServiceKit/SlideGrid/SlideSelection.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>

#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/SongTypes.h>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace vesperon {

class GroupPresetStore;
class LibraryStore;
class LiveController;
class TemplateStore;
struct GroupPreset;
struct TextTemplate;

// The slide grid's view state and everything a click, a menu, a key or a
// drop in the grid asks of the open song: the selection, the cell and block
// frames, the reflow and group-reorder engines, the drag ghost, the
// thumbnails, the cell width, the inline lyric edit. It keeps no model: it
// reads the live controller and changes the open song only through it, one
// undoable edit per action. The views (grid, header rows) draw from it and
// call it. What belongs to other panes (the playlist sidebar's selection,
// the settings window, the sheets, the song import) is reached through the
// callbacks below. Main thread only.
class SlideGridController : public QObject {
    Q_OBJECT
public:
    struct Stores {
        LibraryStore* library = nullptr;
        GroupPresetStore* presets = nullptr;
        TemplateStore* templates = nullptr;
        PlaylistStore* playlists = nullptr;
    };

    struct InlineEdit {
        std::optional<int> index;
        std::optional<QString> songID;
        std::optional<QString> text;
        bool focused = false;
    };

    // `thumbnails` may be given by tests; the program's own draws in the background.
    explicit SlideGridController(LiveController& live, std::unique_ptr<SlideThumbnailCache> thumbnails = nullptr,
                                 QObject* parent = nullptr);
    ~SlideGridController() override;

    void setStores(const Stores& stores);
    const Stores& stores() const { return m_stores; }
    LiveController& live() const { return m_live; }

    // MARK: seams to the rest of the window
    // The playlist sidebar's row selection cleared (its selectOnly with no item).
    std::function<void()> clearPlaylistSelection;
    // Opens a playlist's song item, then rebuilds the running order.
    std::function<void(const PlaylistStore::Item& item)> openPlaylistItem;
    std::function<void()> syncRunningOrder;
    std::function<void()> openSettingsWindow;
    std::function<void(const QList<QUrl>& urls)> importSongFiles;
    std::function<void()> showSlideEditor;
    std::function<void()> showTemplateEditor;
    // A finished library-wide resize: its summary under its own title.
    std::function<void(const QString& title, const QString& text)> showSummary;
    // A size was chosen for the whole library: ask before startLibraryResize.
    std::function<void()> confirmLibraryResize;
    // Ends text editing anywhere in the window (the first responder cleared).
    std::function<void()> endTextEditing;

    // MARK: view state
    SlideSelection& selection() { return m_selection; }
    SlideFrameStore& slideFrames() { return m_slideFrames; }
    GroupFrameStore& groupFrames() { return m_groupFrames; }
    SlideMarquee& marquee() { return m_marquee; }
    SlideReflow& reflow() { return m_reflow; }
    PanelReorder& groupReorder() { return *m_groupReorder; }
    // The gap that restacks group blocks, set before a group drag begins.
    void setGroupSpacing(double spacing);
    SlideDropFeedback& dropFeedback() { return m_dropFeedback; }
    SlideDragGhost& dragGhost() { return m_dragGhost; }
    SlideThumbnailCache& thumbnails() { return *m_thumbnails; }
    const SlideTheme& theme() const { return m_thumbnails->theme(); }

    // Stored under "slideCellWidth", kept between 120 and 420.
    double cellWidth() const { return m_cellWidth; }
    void setCellWidth(double width);
    void adjustCellWidth(SlideGridRules::CellWidthKey key);
    // The grid's width as last laid out; read, never observed.
    double gridWidth = 0;
    // Set while a drop is applied: what changes then is drawn at once, not animated.
    bool animationsDisabled = false;
    // The group drag's pointer, screen y; the grid writes it from its mouse events.
    double groupPointerY = 0;

    SlideGridRules::GridInputs gridInputs() const;
    QList<SlideGridRules::GridSection> gridSections() const;
    bool showsGrid() const;
    bool showsSectionHeaders() const;
    SlideGridRules::CellFlags cellFlags(const SlideGridRules::GridSection& section, int index) const;

    // MARK: clicks
    void handleSlideClick(int clickCount, Qt::KeyboardModifiers modifiers, const SlideGridRules::GridSection& section,
                          int index);
    void selectSlideClick(int index, Qt::KeyboardModifiers modifiers);
    void beginSlideEdit(int index);
    void openRunningOrderSong(std::optional<int> song, int index);
    bool ensureSongOpen(std::optional<int> song);
    // A click on grid space that no cell took; `point` in the grid's coordinates.
    void backgroundClick(const QPointF& point);
    void selectGroup(const SlideGridRules::GridSection& section);

    // MARK: the inline lyric edit
    const InlineEdit& inlineEdit() const { return m_inlineEdit; }
    // Puts an edit's state back as it was (the window's key handling and its tests).
    void restoreInlineEdit(const InlineEdit& edit) { setInlineEdit(edit); }
    // The cell of the open song edited in place, when it is this one.
    bool isEditedCell(const SlideGridRules::GridSection& section, int index) const;
    void setInlineEditText(const QString& text);
    void setInlineEditorFocused(bool focused);
    void commitInlineEdit();
    void cancelInlineEdit();
    // Before another song opens: the edit in progress is written to its own song.
    void commitPendingEdits();

    // MARK: menus
    QMenu* slideContextMenu(const SlideGridRules::GridSection& section, int index, QWidget* parent);
    void fillMoveToGroupMenu(QMenu& menu);
    void fillGroupStartMenu(QMenu& menu);
    void fillArrangementMenu(QMenu& menu);
    void fillSlideSizeMenu(QMenu& menu);
    void fillTemplateMenu(QMenu& menu);

    // MARK: group headers
    void renameGroup(const SlideGroupPtr& group, const QString& draft);
    void pickGroupColor(const SlideGroupPtr& group, const RVColor& color);
    bool canDeleteGroup() const;
    void deleteGroup(const SlideGroupPtr& group);
    bool canReorderGroups(const SlideGridRules::GridSection& section) const;

    // MARK: toolbar
    void deleteSelectedSlides();
    void moveSelectionToGroup(const SlideGroupPtr& group);
    void groupSelectionAsNew(const GroupPreset& preset);
    void startGroupHere(const GroupPreset& preset);
    void editCurrentSlide();
    enum class UndoStep { undo, redo };
    void applyUndoStep(UndoStep step);
    void resizeOpenSong(int width, int height);
    void chooseTemplate(const std::optional<TextTemplate>& chosen);
    // Asks first, then rewrites every song of the library at that size.
    std::optional<QSize> bulkResolution;
    void startLibraryResize();
    void libraryResizeSummary(const BulkResizeResult& result);

signals:
    // Anything the grid draws from changed: repaint.
    void changed();
    // The sections or their geometry changed: lay out again.
    void layoutChanged();
    void inlineEditChanged();
    // Anything of the group-reorder engine changed (it is remade with a new spacing).
    void groupReorderChanged();

private:
    // Sizes the cells without storing the width.
    void showCellWidth(double width);
    void makeGroupReorder(double spacing);
    void followOpenSong();
    void followTheme();
    void setInlineEdit(const InlineEdit& edit);
    std::optional<PlaylistStore::Item> runningOrderItem(int song) const;
    void openRunningOrderItem(const PlaylistStore::Item& item);

    LiveController& m_live;
    Stores m_stores;
    SlideSelection m_selection;
    SlideFrameStore m_slideFrames;
    GroupFrameStore m_groupFrames;
    SlideMarquee m_marquee;
    SlideReflow m_reflow;
    std::unique_ptr<PanelReorder> m_groupReorder;
    SlideDropFeedback m_dropFeedback;
    SlideDragGhost m_dragGhost;
    std::unique_ptr<SlideThumbnailCache> m_thumbnails;
    double m_cellWidth = SlideGridRules::defaultCellWidth;
    InlineEdit m_inlineEdit;
    std::optional<QString> m_openSongID;
};

} // namespace vesperon
