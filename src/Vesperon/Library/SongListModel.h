#pragma once

#include <SongKit/Model/LibraryItem.h>

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace vesperon {

class LibraryStore;

// The rows of the song list: the library's filtered items, in order. Resets
// only when the filtered list changes; reads no file. Dragging a row offers
// its song file. Main thread.
class SongListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { itemRole = Qt::UserRole + 1, isOpenRole };

    explicit SongListModel(LibraryStore& library, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    LibraryItemPtr item(int row) const;
    // The open song's id; its row is marked.
    void setOpenID(const std::optional<QString>& id);
    const std::optional<QString>& openID() const { return m_openID; }

private:
    void refresh();
    int rowOf(const std::optional<QString>& id) const;

    LibraryStore& m_library;
    QList<LibraryItemPtr> m_items;
    std::optional<QString> m_openID;
};

} // namespace vesperon
