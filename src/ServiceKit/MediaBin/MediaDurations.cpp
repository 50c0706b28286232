/*
 * Answers how long a media item plays from memory, or reads it through the prober and remembers
 * the outcome. A request that finds no recorded outcome joins a waiting list for its key, and the
 * first one there starts the read. A landed read is recorded, announced, then handed to those
 * waiting. A prefetch is built on the same path: it requests one item, and the answer to that
 * request moves it to the next.
 */
#include "MediaDurations.h"

#include <MediaKit/Playback/FutureHandoff.h>

#include <QMetaObject>

namespace vesperon {

// An empty prober is replaced by one that calls item.duration().
MediaDurations::MediaDurations(Prober prober, QObject* parent)
    : QObject(parent)
    , m_prober(prober ? std::move(prober) : Prober([](const MediaItem& item) { return item.duration(); }))
{
}

std::optional<double> MediaDurations::knownDuration(const MediaItem& item) const
{
    if (item.kind == MediaCue::Kind::image)
        return std::nullopt;
    if (const auto found = m_known.constFind(item.cacheKey()); found != m_known.cend())
        return *found;
    // None covers an unread key, one being read and an unreadable one alike.
    return std::nullopt;
}

void MediaDurations::duration(const MediaItem& item, QObject* context, Answer answer)
{
    // The context is checked on delivery, not here, since it may be destroyed while the call is
    // queued. A null context therefore gets no answer.
    const auto later = [this, context = QPointer<QObject>(context), answer](std::optional<double> seconds) {
        QMetaObject::invokeMethod(
            this,
            [context, answer, seconds] {
                if (context)
                    answer(seconds);
            },
            Qt::QueuedConnection);
    };
    if (item.kind == MediaCue::Kind::image) {
        later(std::nullopt);
        return;
    }
    const QString key = item.cacheKey();
    if (const auto found = m_known.constFind(key); found != m_known.cend()) {
        later(*found);
        return;
    }
    if (m_unreadable.contains(key)) {
        later(std::nullopt);
        return;
    }
    // Tested before operator[] below creates the entry, which would make every request look like
    // one that joined a running read.
    const bool started = m_waiting.contains(key);
    m_waiting[key].append(Waiter{context, std::move(answer)});
    if (!started)
        startRead(item);
}

void MediaDurations::startRead(const MediaItem& item)
{
    whenFinished(this, m_prober(item),
                 [this, key = item.cacheKey()](std::optional<double> seconds) { readLanded(key, seconds); });
}

void MediaDurations::readLanded(const QString& key, std::optional<double> seconds)
{
    // Only a key in neither container is ever read, so no key ends up in both.
    if (seconds)
        m_known.insert(key, *seconds);
    else
        m_unreadable.insert(key);
    // The list is taken out before anyone is told, so a slot or answer that asks for this key
    // again finds the recorded outcome and cannot alter the list being walked.
    const QList<Waiter> waiters = m_waiting.take(key);
    emit durationRead(key);
    for (const Waiter& waiter : waiters)
        if (waiter.answer && waiter.context)
            waiter.answer(seconds);
}

void MediaDurations::prefetch(const QList<MediaItem>& items, std::function<void()> done)
{
    cancelPrefetch();
    // The new number makes a late answer to an earlier prefetch harmless to this one: the answer
    // carrying 1 returns at once when the current prefetch is 2.
    m_prefetch = Prefetch{++m_prefetchGeneration, items, 0, false, std::move(done)};
    prefetchStep(m_prefetchGeneration);
}

void MediaDurations::cancelPrefetch()
{
    if (m_prefetch)
        endPrefetch(false);
}

void MediaDurations::prefetchStep(quint64 generation)
{
    while (m_prefetch && m_prefetch->generation == generation && m_prefetch->next < m_prefetch->items.size()) {
        const MediaItem item = m_prefetch->items.at(m_prefetch->next++);
        if (item.kind == MediaCue::Kind::image)
            continue;
        const QString key = item.cacheKey();
        if (m_known.contains(key) || m_unreadable.contains(key))
            continue;
        // One file at a time: the next read starts when this one has landed.
        duration(item, this, [this, generation](std::optional<double> seconds) {
            if (!m_prefetch || m_prefetch->generation != generation)
                return;
            if (seconds)
                m_prefetch->learned = true;
            prefetchStep(generation);
        });
        return;
    }
    // Also reached when nothing needed reading, in which case `done` runs inside the call to
    // prefetch().
    if (m_prefetch && m_prefetch->generation == generation)
        endPrefetch(true);
}

void MediaDurations::endPrefetch(bool finished)
{
    // Both callers have checked that a prefetch exists. It is moved out and cleared first, so
    // `done` or a revision slot sees none running and may start another.
    Prefetch ended = std::move(*m_prefetch);
    m_prefetch.reset();
    // A stopped prefetch may already have learned durations that its
    // successor will skip as known: the list must still be sorted again.
    if (ended.learned)
        raiseRevision();
    if (finished && ended.done)
        ended.done();
}

void MediaDurations::raiseRevision()
{
    ++m_revision;
    emit revisionChanged();
}

} // namespace vesperon

#include "moc_MediaDurations.cpp"
