#pragma once

#include <SongKit/Model/LibraryItem.h>

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;

namespace vesperon {

class ControlSheets;
class LibraryStore;
class PlaylistStore;
class SongListModel;

// The left column's song list: search, the new-song and Bible buttons, the
// category menu with the number shown, the songs of the library and a footer
// with the totals or a loading note. A click opens the song, a row's menu adds
// it to a playlist or trashes it, a row drags out as its file, and files
// dropped on the column go to the import. Keeps no state of its own beyond
// the drop hover. Main thread.
class SongListView : public QWidget {
    Q_OBJECT

public:
    // What the list asks of the rest of the window.
    struct Actions {
        // Leaves the running-order view and opens the song.
        std::function<void(const LibraryItemPtr&)> open;
        // Closes the song when open and moves its file to the trash; false on failure.
        std::function<bool(const LibraryItemPtr&)> deleteSong;
        std::function<void()> clearSlideSelection;
        // Appends the song to the playlist and saves it.
        std::function<void(const LibraryItemPtr&, const QUuid&)> addToPlaylist;
        std::function<void()> chooseSongFiles;
        std::function<void(const QList<QUrl>&)> acceptDroppedFiles;
    };

    SongListView(LibraryStore& library, const PlaylistStore* playlists, ControlSheets* sheets,
                 QWidget* parent = nullptr);
    ~SongListView() override;

    void setActions(Actions actions) { m_actions = std::move(actions); }
    // The open song's id, to mark its row.
    void setOpenID(const std::optional<QString>& id);

    SongListModel& model() const { return *m_model; }
    QListView* list() const { return m_list; }
    bool isDropTargeted() const { return m_dropTargeted; }

    // The row's context menu; the caller owns it.
    QMenu* rowMenu(const LibraryItemPtr& item, QWidget* parent);
    void openLibraryItem(const LibraryItemPtr& item);
    void addToPlaylist(const LibraryItemPtr& item, const QUuid& playlist);
    void trashSong(const LibraryItemPtr& item);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildControls();
    QWidget* buildFooter();
    void showCategories();
    void showCount();
    void showFooter();
    void setDropTargeted(bool targeted);

    LibraryStore& m_library;
    const PlaylistStore* m_playlists;
    ControlSheets* m_sheets;
    Actions m_actions;
    SongListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_outline = nullptr;
    bool m_dropTargeted = false;
};

} // namespace vesperon
