/*
 * Remembers hand-made item orders per key, stores them as a JSON object of string arrays, and
 * applies them to item lists. load() replaces the orders in memory with those of the file,
 * setOrder() changes one key and writes all of them back, and apply() only reads. Loading is a
 * separate step after construction. The free functions at the end fit a reordered part of a list
 * back into the whole, and touch neither the store nor its file.
 */
#include "MediaOrderStore.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Json/JsonWriter.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vesperon {

// m_file is built from m_fileURL, so the URL must stay declared before it in the class.
MediaOrderStore::MediaOrderStore(const std::optional<QUrl>& fileURL, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL : defaultFileURL())
    , m_file(m_fileURL.toLocalFile(), QStringLiteral("미디어 순서"), StoreFormat())
{
}

QUrl MediaOrderStore::defaultFileURL()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/media-order.json"));
}

void MediaOrderStore::load()
{
    QHash<QString, QStringList> decoded;
    // One value of the wrong type rejects the whole document, not just its member. Decoding goes
    // to a local hash, so the orders in memory are not touched during the walk.
    const StoreFile::State state = m_file.load([&decoded](const JsonValue& document) {
        if (document.type() != JsonValue::Type::object)
            return false;
        for (const JsonValue::Member& member : document.object()) {
            if (member.value.type() != JsonValue::Type::array)
                return false;
            QStringList ids;
            for (const JsonValue& id : member.value.array()) {
                if (id.type() != JsonValue::Type::string)
                    return false;
                ids.append(id.string());
            }
            decoded.insert(QString::fromStdString(member.key), ids);
        }
        return true;
    });
    // Listeners hear of a load only if it changed something.
    if (state != StoreFile::State::present || decoded == m_orders)
        return;
    m_orders = decoded;
    emit ordersChanged();
}

void MediaOrderStore::setOrder(const QStringList& ids, const QString& key)
{
    if (const auto found = m_orders.constFind(key); found != m_orders.cend() && *found == ids)
        return;
    m_orders.insert(key, ids);
    // Announced before the write, so listeners follow the new order whether or not it reaches the
    // disk.
    emit ordersChanged();
    if (m_file.isUnreadable())
        return;
    // The first order ever saved makes the support folder if it is missing.
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    // Refused while the file is unreadable; a failed write is reported by the
    // store file, and the order holds for this run.
    m_file.save([this](JsonWriter& out) {
        QStringList keys = m_orders.keys();
        // A stable member order keeps the file's diffs readable.
        std::sort(keys.begin(), keys.end());
        out.beginObject();
        for (const QString& name : keys) {
            out.key(QStringView(name));
            out.beginArray();
            for (const QString& id : m_orders.value(name))
                out.value(id);
            out.endArray();
        }
        out.endObject();
    });
}

QList<MediaItem> MediaOrderStore::apply(const QList<MediaItem>& items, const QString& key,
                                        const std::function<QString(const MediaItem&)>& id) const
{
    const auto found = m_orders.constFind(key);
    // An empty list counts as no order at all.
    if (found == m_orders.cend() || found->isEmpty())
        return items;
    QHash<QString, int> rank;
    rank.reserve(found->size());
    // Walked backwards, so a repeated id keeps the place of its first occurrence.
    for (qsizetype i = found->size() - 1; i >= 0; --i)
        rank.insert(found->at(i), int(i));
    struct Ranked {
        int rank;
        int position;
    };
    std::vector<Ranked> order;
    order.reserve(std::size_t(items.size()));
    // An item the list does not name gets -1. With the stored ids b, x, a and the items a, c, b,
    // the ranks are 2, -1 and 0, and the result is b, a, c.
    for (qsizetype i = 0; i < items.size(); ++i)
        order.push_back(Ranked{rank.value(id(items.at(i)), -1), int(i)});
    // Named items come first, by rank; the rest, and items sharing an id, fall back to their
    // incoming position. Positions are unique, so no two elements tie and std::sort need not be
    // stable.
    std::sort(order.begin(), order.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank >= 0 && b.rank >= 0 && a.rank != b.rank)
            return a.rank < b.rank;
        if ((a.rank >= 0) != (b.rank >= 0))
            return a.rank >= 0;
        return a.position < b.position;
    });
    QList<MediaItem> result;
    result.reserve(items.size());
    for (const Ranked& r : order)
        result.append(items.at(r.position));
    return result;
}

QStringList spliceOrder(const QStringList& subset, const QStringList& full)
{
    return splicedOrder(subset, full).value_or(full);
}

// With `full` a, b, c, d and the subset d, b, the places are 1 and 3 and the result is a, d, c, b.
// An empty subset fits and gives `full` as it is.
std::optional<QStringList> splicedOrder(const QStringList& subset, const QStringList& full)
{
    const QSet<QString> members(subset.cbegin(), subset.cend());
    QList<qsizetype> places;
    for (qsizetype i = 0; i < full.size(); ++i)
        if (members.contains(full.at(i)))
            places.append(i);
    // For that same `full`, the subset b, b finds one place for two members and so does b, x,
    // where x is unknown; both give none.
    if (places.size() != subset.size())
        return std::nullopt;
    QStringList result = full;
    // The places were collected in ascending order, so the subset's first member lands on the
    // earliest of them.
    for (qsizetype k = 0; k < places.size(); ++k)
        result[places.at(k)] = subset.at(k);
    return result;
}

} // namespace vesperon

#include "moc_MediaOrderStore.cpp"
