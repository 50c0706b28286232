#pragma once

#include <MediaKit/MediaBin/MediaItem.h>

#include <QAbstractTableModel>
#include <QList>

namespace vesperon {

class AudioDetails;
class MediaBinState;

// The items the bin draws (in a reorder drag's preview order while one runs)
// as rows of five columns: the audio list shows them all under its header
// (state, "길이", "곡", "아티스트", "메모"), the grid the first. Reads only
// what the stores hold in memory; a duration not known yet is asked for and
// shows once it lands. Only the note column is editable, through AudioDetails.
// GUI thread only.
class MediaBinItemModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { stateColumn, durationColumn, titleColumn, artistColumn, noteColumn, columnCount_ };
    static constexpr int kItemRole = Qt::UserRole + 1;

    MediaBinItemModel(MediaBinState& state, AudioDetails& details, QObject* parent = nullptr);

    const QList<MediaItem>& items() const { return m_items; }
    std::optional<MediaItem> item(const QModelIndex& index) const;
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    MediaBinState& m_state;
    AudioDetails& m_details;
    QList<MediaItem> m_items;
};

} // namespace vesperon
