#pragma once

#include <MediaKit/MediaBin/MediaItem.h>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// The media bin's cache of playing times, by MediaItem::cacheKey: each key is
// read at most once while the bin lives (a file that gave nothing is not read
// again until its modification date changes), and two askers of a key that
// is being read share one read. Reads run through the media probe off the
// GUI thread; results are recorded on the GUI thread. `revision`, the only
// observed value, rises once at the end of a prefetch that learned something,
// so a list sorted by length is sorted again once per batch, not per file.
// GUI thread only.
class MediaDurations : public QObject {
    Q_OBJECT

public:
    // Reads one file's playing time off the GUI thread; the probe by default.
    using Prober = std::function<QFuture<std::optional<double>>(const MediaItem& item)>;
    using Answer = std::function<void(std::optional<double> seconds)>;

    explicit MediaDurations(Prober prober = {}, QObject* parent = nullptr);

    quint64 revision() const { return m_revision; }
    const QHash<QString, double>& known() const { return m_known; }
    const QSet<QString>& unreadable() const { return m_unreadable; }
    bool isReading(const QString& cacheKey) const { return m_waiting.contains(cacheKey); }
    // What is known now, without reading: for painting.
    std::optional<double> knownDuration(const MediaItem& item) const;

    // Answers through the event loop, never inside the call: none for a
    // picture (nothing recorded), the known value or none for an unreadable
    // key, else after the one read of the key. `context` going away drops the
    // answer, not the read: it is still recorded.
    void duration(const MediaItem& item, QObject* context, Answer answer);

    // Reads the items not yet known nor unreadable, one file at a time, in
    // order; pictures are skipped. A new prefetch (or cancelPrefetch) stops
    // the previous one before its next file; a read already started still
    // lands. `done` runs once the prefetch finished, not when it was stopped.
    void prefetch(const QList<MediaItem>& items, std::function<void()> done = {});
    void cancelPrefetch();
    bool isPrefetching() const { return m_prefetch.has_value(); }

signals:
    void revisionChanged();
    // A key's read landed, with or without a value.
    void durationRead(const QString& cacheKey);

private:
    struct Waiter {
        QPointer<QObject> context;
        Answer answer;
    };
    struct Prefetch {
        quint64 generation = 0;
        QList<MediaItem> items;
        qsizetype next = 0;
        bool learned = false;
        std::function<void()> done;
    };

    void startRead(const MediaItem& item);
    void readLanded(const QString& key, std::optional<double> seconds);
    void prefetchStep(quint64 generation);
    void endPrefetch(bool finished);
    void raiseRevision();

    Prober m_prober;
    quint64 m_revision = 0;
    QHash<QString, double> m_known;
    QSet<QString> m_unreadable;
    QHash<QString, QList<Waiter>> m_waiting;
    std::optional<Prefetch> m_prefetch;
    quint64 m_prefetchGeneration = 0;
};

} // namespace vesperon
