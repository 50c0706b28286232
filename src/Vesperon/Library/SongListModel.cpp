/*
 * Serves a snapshot of the library's filtered items as flat rows and marks the open song. When the
 * library reports a new result, refresh swaps the snapshot inside a model reset, so views drop
 * their old indexes. The open song is kept by id, not by row, so its mark survives the swap.
 */
#include "SongListModel.h"

#include <ServiceKit/Library/LibraryStore.h>

#include <QMimeData>

namespace vesperon {

SongListModel::SongListModel(LibraryStore& library, QObject* parent) : QAbstractListModel(parent), m_library(library)
{
    m_items = m_library.filteredItems();
    connect(&m_library, &LibraryStore::filteredItemsChanged, this, &SongListModel::refresh);
}

void SongListModel::refresh()
{
    beginResetModel();
    m_items = m_library.filteredItems();
    endResetModel();
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

LibraryItemPtr SongListModel::item(int row) const
{
    // An invalid index has row -1 and so gives nullptr here, which data and mimeData check for.
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    const LibraryItemPtr item = this->item(index.row());
    if (!item || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return item->info.title;
    case Qt::ToolTipRole:
        return item->info.documentTitle.value_or(item->info.title);
    case isOpenRole:
        return m_openID && *m_openID == item->info.id;
    default:
        return {};
    }
}

Qt::ItemFlags SongListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList SongListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* SongListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes)
        if (const LibraryItemPtr item = this->item(index.row()))
            urls.append(item->info.url);
    // Without mime data the view starts no drag.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

int SongListModel::rowOf(const std::optional<QString>& id) const
{
    if (!id)
        return -1;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i)->info.id == *id)
            return int(i);
    return -1;
}

void SongListModel::setOpenID(const std::optional<QString>& id)
{
    if (m_openID == id)
        return;
    // The old row is looked up before m_openID changes, so that both the row losing the mark and
    // the one gaining it are repainted. A row of -1 means that song is not in the filtered list.
    const int before = rowOf(m_openID);
    m_openID = id;
    const int after = rowOf(m_openID);
    for (const int row : {before, after})
        if (row >= 0)
            emit dataChanged(index(row), index(row), {isOpenRole});
}

} // namespace vesperon

#include "moc_SongListModel.cpp"
