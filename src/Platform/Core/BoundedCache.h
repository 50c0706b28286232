#pragma once

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <iterator>
#include <list>
#include <optional>

namespace vesperon {

// What a bounded cache gives up when storing an entry would break one of its limits.
enum class CacheEviction {
    // Entries leave one at a time in the order they were first stored until the
    // new one fits. Reading an entry or replacing its value never moves it, so
    // a picture used a moment ago goes as early as one never used.
    firstStoredFirst,
    // The whole cache is emptied before the entry is stored: cheaper than
    // keeping an order where entries are many, small and all alike.
    wholeCache,
};

struct CacheLimits {
    // Most entries kept; 0 keeps nothing.
    qsizetype maxCount = 0;
    // Most bytes the kept entries take together; negative: no byte limit.
    qsizetype maxBytes = -1;
    // An entry larger than this is not kept at all, so one giant cannot empty
    // the cache; negative: only maxBytes bounds an entry.
    qsizetype maxEntryBytes = -1;

    bool operator==(const CacheLimits&) const = default;
};

// A map from keys to values bounded in entries and in bytes, the size of each
// entry given by whoever stores it. Lookups hand out copies, so values should
// be cheap to copy (implicitly shared Qt values, small structs).
//
// Every method may be called from any thread; each takes the cache's one lock
// for a table look-up or change only, so callers make values outside it.
template <typename Key, typename Value> class BoundedCache {
public:
    BoundedCache(CacheEviction eviction, CacheLimits limits) : m_eviction(eviction), m_limits(limits) {}

    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    CacheEviction eviction() const { return m_eviction; }
    CacheLimits limits() const { return m_limits; }

    // The value stored under the key; none when it is not held. Changes no order.
    std::optional<Value> value(const Key& key) const
    {
        QMutexLocker lock(&m_lock);
        const auto found = m_entries.constFind(key);
        if (found == m_entries.cend())
            return std::nullopt;
        return found->value;
    }

    bool contains(const Key& key) const
    {
        QMutexLocker lock(&m_lock);
        return m_entries.contains(key);
    }

    // Stores the value under the key, replacing one stored before (which keeps
    // its place in the order), and evicts until every limit holds again. An
    // entry that could never fit is not kept and changes nothing. Returns
    // whether the value is now held.
    bool insert(const Key& key, const Value& value, qsizetype bytes = 0)
    {
        bytes = std::max<qsizetype>(bytes, 0);
        if (m_limits.maxCount <= 0 || tooLarge(bytes))
            return false;
        QMutexLocker lock(&m_lock);
        auto found = m_entries.find(key);
        const bool present = found != m_entries.end();
        const qsizetype countAfter = m_entries.size() + (present ? 0 : 1);
        const qsizetype bytesAfter = m_bytes + bytes - (present ? found->bytes : 0);
        if (!within(countAfter, bytesAfter)) {
            if (m_eviction == CacheEviction::wholeCache) {
                clearLocked();
            } else {
                evictOldestExcept(key, countAfter, bytesAfter);
            }
            found = m_entries.find(key);
        }
        if (found != m_entries.end()) {
            m_bytes += bytes - found->bytes;
            found->value = value;
            found->bytes = bytes;
        } else {
            m_order.push_back(key);
            m_entries.insert(key, Entry{value, bytes, std::prev(m_order.end())});
            m_bytes += bytes;
        }
        return true;
    }

    void clear()
    {
        QMutexLocker lock(&m_lock);
        clearLocked();
    }

    qsizetype count() const
    {
        QMutexLocker lock(&m_lock);
        return m_entries.size();
    }

    // The sum of the kept entries' sizes.
    qsizetype bytes() const
    {
        QMutexLocker lock(&m_lock);
        return m_bytes;
    }

    // The kept keys, first stored first.
    QList<Key> keys() const
    {
        QMutexLocker lock(&m_lock);
        return QList<Key>(m_order.cbegin(), m_order.cend());
    }

private:
    using Order = std::list<Key>;

    struct Entry {
        Value value;
        qsizetype bytes = 0;
        typename Order::iterator place;
    };

    bool tooLarge(qsizetype bytes) const
    {
        return (m_limits.maxBytes >= 0 && bytes > m_limits.maxBytes) ||
               (m_limits.maxEntryBytes >= 0 && bytes > m_limits.maxEntryBytes);
    }

    bool within(qsizetype count, qsizetype bytes) const
    {
        return count <= m_limits.maxCount && (m_limits.maxBytes < 0 || bytes <= m_limits.maxBytes);
    }

    // The entry being stored is passed over: it fits on its own, so the loop
    // always ends with the limits kept.
    void evictOldestExcept(const Key& kept, qsizetype count, qsizetype bytes)
    {
        auto it = m_order.begin();
        while (!within(count, bytes) && it != m_order.end()) {
            if (*it == kept) {
                ++it;
                continue;
            }
            const auto entry = m_entries.find(*it);
            bytes -= entry->bytes;
            m_bytes -= entry->bytes;
            --count;
            m_entries.erase(entry);
            it = m_order.erase(it);
        }
    }

    void clearLocked()
    {
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
    }

    const CacheEviction m_eviction;
    const CacheLimits m_limits;
    mutable QMutex m_lock;
    QHash<Key, Entry> m_entries;
    Order m_order;
    qsizetype m_bytes = 0;
};

} // namespace vesperon
