#pragma once

#include <MediaKit/MediaBin/MediaItem.h>
#include <Platform/Storage/StoreFile.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

// The operator's own order of the media bin's items, one list of item ids
// (file paths) per source and tab ("store|background", "/folder|audio"), kept
// in "media-order.json" in the support folder. A file that exists but cannot
// be read is never written over: orders made meanwhile live in memory only.
// Items a list does not name (new files) follow the named ones in their
// incoming order; names without an item are ignored until the next commit of
// that key rewrites its list. GUI thread; reads and writes the file there.
class MediaOrderStore : public QObject {
    Q_OBJECT

public:
    // No file given: "media-order.json" in the support folder. Reads nothing.
    explicit MediaOrderStore(const std::optional<QUrl>& fileURL = std::nullopt, QObject* parent = nullptr);

    const QHash<QString, QStringList>& orders() const { return m_orders; }
    const QUrl& fileURL() const { return m_fileURL; }
    bool isUnreadable() const { return m_file.isUnreadable(); }

    // A missing file keeps the orders in memory; an unreadable one keeps them
    // too and stops every write until a later load succeeds or finds no file.
    void load();
    // Records the key's order and saves, unless it is already stored as given.
    void setOrder(const QStringList& ids, const QString& key);
    QList<MediaItem> apply(const QList<MediaItem>& items, const QString& key,
                           const std::function<QString(const MediaItem&)>& id) const;

    static QUrl defaultFileURL();

signals:
    void ordersChanged();

private:
    QHash<QString, QStringList> m_orders;
    QUrl m_fileURL;
    StoreFile m_file;
};

// The subset's members re-dealt, in the subset's order, over the places they
// hold in `full`; every other element keeps its place. `full` unchanged when
// the subset does not fill exactly as many places as it has members (a
// repeated element, or one `full` lacks).
QStringList spliceOrder(const QStringList& subset, const QStringList& full);
// The same, but none where spliceOrder would hand `full` back unchanged
// because the subset does not fit.
std::optional<QStringList> splicedOrder(const QStringList& subset, const QStringList& full);

} // namespace vesperon
