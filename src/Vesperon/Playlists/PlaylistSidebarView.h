#pragma once

#include <ServiceKit/Playlists/PlaylistStore.h>

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace vesperon {

class LibraryStore;
class PanelReorder;
class PanelSlot;
class PlaylistRowView;
class PlaylistSelection;
class StatusSymbol;

// The playlist column under the song list: the picker, new/import/rename/
// delete, the entries of the selected playlist and a status line. Every
// change goes through the playlist store and the row selection. A press on a
// row selects it; the entry opens when the press is released without having
// become a drag, so reordering never puts anything on air. Files dropped on
// the column become entries in the order they were dragged; a drop with
// nothing usable is refused. While the playlist file cannot be read or
// written, the status line says that changes are not being saved.
// Main thread only.
class PlaylistSidebarView : public QWidget {
    Q_OBJECT
public:
    PlaylistSidebarView(PlaylistStore& store, const LibraryStore& library, PlaylistSelection& selection,
                        QWidget* parent = nullptr);
    ~PlaylistSidebarView() override;

    // After every row press.
    std::function<void()> onSelect;
    // Opens an entry in the window.
    std::function<void(const PlaylistStore::Item&)> onOpen;
    // Shows the entry's file in the file manager; FileReveal by default.
    std::function<void(const QString& path)> onReveal;
    // The service-order import sheet's content; a named placeholder until given.
    std::function<QWidget*(QDialog* sheet)> makeServiceOrderImport;

    // The open song's file, to mark its entry.
    void setOpenPath(const std::optional<QString>& path);

    void startCreating();
    void commitCreate();
    void startRenaming();
    void commitRename();
    void deleteSelectedPlaylist();
    void openServiceOrderImport();

    // The name alert that is up, if any.
    QDialog* nameDialog() const { return m_nameDialog; }
    QDialog* importSheet() const { return m_importSheet; }
    bool isCreating() const { return m_isCreating; }
    const std::optional<QUuid>& renamingID() const { return m_renamingID; }
    QString newName() const;
    void setNewName(const QString& name);

    // The song and media files among `urls`, as entries in `urls` order.
    QList<PlaylistStore::Item> droppedEntries(const QList<QUrl>& urls) const;
    // Appends them to the playlist; false (nothing added) when none is usable.
    bool addDroppedFiles(const QList<QUrl>& urls, const QUuid& playlistID);
    QString songTitle(const QUrl& url) const;

    QList<PlaylistRowView*> rows() const;
    // The height that shows `rows` playlist rows with the header, its buttons
    // and the status line, in the fonts this system draws.
    int heightForRows(int rows) const;
    // The row's context menu; the caller owns it.
    QMenu* rowMenu(const PlaylistStore::Item& item, QWidget* parent);
    PanelReorder& rowReorder() const { return *m_reorder; }
    bool isDropTargeted() const { return m_dropTargeted; }

    // The one-line note while changes are not being saved; empty otherwise.
    static QString notSavingText(bool unreadable, bool saveFailed);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeaderRow();
    QWidget* buildEmptyState();
    QWidget* buildStatusLine();
    void showPlaylists();
    void showBody();
    void rebuildRows();
    void markRows();
    void showStatus();
    void rowPressed(PlaylistRowView* row, Qt::KeyboardModifiers modifiers);
    void rowReleased(PlaylistRowView* row);
    void rowMoved(const QUuid& itemID, bool ended);
    void showRowMenu(const PlaylistStore::Item& item, QPoint globalPosition);
    void openNameDialog(const QString& title, const QString& placeholder, const QString& commit);
    void setDropTargeted(bool targeted);
    bool acceptsDrop(const QMimeData* data) const;

    PlaylistStore& m_store;
    const LibraryStore& m_library;
    PlaylistSelection& m_selection;
    PanelReorder* m_reorder;
    std::optional<QString> m_openPath;

    QComboBox* m_picker = nullptr;
    QToolButton* m_menuButton = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_choose = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_rowsColumn = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_dropOutline = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_missing = nullptr;
    QLabel* m_missingText = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_notSaving = nullptr;

    // The entries the rows show, to tell a change of entries from a restyle.
    std::optional<PlaylistStore::Playlist> m_shown;
    QList<PanelSlot*> m_slots;
    // The row a plain press will open at its release, unless it becomes a drag.
    QPointer<PlaylistRowView> m_pendingOpen;

    QPointer<QDialog> m_nameDialog;
    QLineEdit* m_nameField = nullptr;
    QPointer<QDialog> m_importSheet;
    bool m_isCreating = false;
    std::optional<QUuid> m_renamingID;
    bool m_dropTargeted = false;
};

} // namespace vesperon
