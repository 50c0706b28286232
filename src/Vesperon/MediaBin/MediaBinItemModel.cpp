/*
 * Serves the bin's items to the views as a table, with its own copy of the list that refresh()
 * takes from MediaBinState. data() puts a row together from that copy, the audio details, the
 * known durations and the music player, so signals from those three are turned into dataChanged
 * for the columns they affect. Rows change just in refresh(), inside a model reset.
 */
#include "MediaBinItemModel.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <ServiceKit/MediaBin/MediaBinState.h>

namespace vesperon {

MediaBinItemModel::MediaBinItemModel(MediaBinState& state, AudioDetails& details, QObject* parent)
    : QAbstractTableModel(parent), m_state(state), m_details(details)
{
    // An empty list has no last row to name, hence the check before each dataChanged here.
    connect(&m_details, &AudioDetails::generationChanged, this, [this] {
        if (!m_items.isEmpty())
            emit dataChanged(index(0, titleColumn), index(int(m_items.size()) - 1, artistColumn));
    });
    connect(&m_state.durations(), &MediaDurations::durationRead, this, [this] {
        if (!m_items.isEmpty())
            emit dataChanged(index(0, durationColumn), index(int(m_items.size()) - 1, durationColumn));
    });
    // There may be no music player; every row then keeps the plain note sign. The range runs from
    // the state column to the title column because the current item's title is also set in
    // semibold.
    if (AudioEngine* audio = m_state.live().musicPlayer()) {
        const auto states = [this] {
            if (!m_items.isEmpty())
                emit dataChanged(index(0, stateColumn), index(int(m_items.size()) - 1, titleColumn));
        };
        connect(audio, &AudioEngine::queueChanged, this, states);
        connect(audio, &AudioEngine::isPlayingChanged, this, states);
    }
}

// Looks at the row alone, so an index in any column finds the item. An invalid index or a row past
// the end gives nullopt, which callers use as "no item here".
std::optional<MediaItem> MediaBinItemModel::item(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return std::nullopt;
    return m_items.at(index.row());
}

void MediaBinItemModel::refresh()
{
    const QList<MediaItem> items = m_state.displayedItems();
    // A reset drops the views' selection and closes an open note editor, so an unchanged list must
    // not cause one.
    if (items == m_items)
        return;
    beginResetModel();
    m_items = items;
    endResetModel();
}

int MediaBinItemModel::rowCount(const QModelIndex& parent) const
{
    // A table row has no children; a tree view asks for them with a valid parent and must get 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

int MediaBinItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant MediaBinItemModel::data(const QModelIndex& index, int role) const
{
    const std::optional<MediaItem> found = item(index);
    if (!found)
        return {};
    const MediaItem& item = *found;
    if (role == kItemRole)
        return QVariant::fromValue(item.id);
    AudioEngine* audio = m_state.live().musicPlayer();
    const std::optional<MediaItem> current = audio ? audio->currentItem() : std::nullopt;
    const bool isCurrent = current && current->id == item.id;
    switch (index.column()) {
    case stateColumn:
        if (role == Qt::DisplayRole)
            return isCurrent ? (audio->isPlaying() ? QStringLiteral("🔊") : QStringLiteral("⏸")) : QStringLiteral("♪");
        break;
    case durationColumn:
        if (role == Qt::DisplayRole) {
            // A missing duration starts a read and the cell stays empty for now. The callback does
            // nothing because the result arrives through durationRead, which the constructor turns
            // into a repaint of this column.
            if (const std::optional<double> seconds = m_state.durations().knownDuration(item))
                return MediaItem::timecode(*seconds);
            // One read per file: a key being read or known to fail is not asked again.
            if (const QString key = item.cacheKey();
                !m_state.durations().unreadable().contains(key) && !m_state.durations().isReading(key))
                m_state.durations().duration(item, const_cast<MediaBinItemModel*>(this), [](std::optional<double>) {});
            return QString();
        }
        break;
    case titleColumn:
        if (role == Qt::DisplayRole)
            return m_details.details(item).title.value_or(item.name);
        if (role == Qt::FontRole && isCurrent) {
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        break;
    case artistColumn:
        if (role == Qt::DisplayRole)
            return m_details.details(item).artist.value_or(QStringLiteral("—"));
        break;
    case noteColumn:
        // The editor asks with EditRole; giving it the same text lets an edit start from the
        // present note instead of an empty field.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_details.entries().value(item.id).note;
        break;
    default:
        break;
    }
    if (role == Qt::DisplayRole && index.column() == 0)
        return item.name;
    return {};
}

bool MediaBinItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const std::optional<MediaItem> found = item(index);
    if (!found || index.column() != noteColumn || role != Qt::EditRole)
        return false;
    m_details.setNote(value.toString(), *found);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags MediaBinItemModel::flags(const QModelIndex& index) const
{
    // Dragging and dropping are added whatever the column, so a row can be picked up or dropped on
    // anywhere along its width.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == noteColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant MediaBinItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case durationColumn:
        return QStringLiteral("길이");
    case titleColumn:
        return QStringLiteral("곡");
    case artistColumn:
        return QStringLiteral("아티스트");
    case noteColumn:
        return QStringLiteral("메모");
    default:
        return QString();
    }
}

} // namespace vesperon

#include "moc_MediaBinItemModel.cpp"
