/*
 * Turns a playlist into a flat list of sections, one per run of slides of the same group, and
 * tracks which song of it is open. loadRunningOrder() hands the songs to a background worker,
 * merges the result into m_parsedSongs, and buildRunningOrder() lays out the sections from there.
 * m_browseLoad is raised by each new parse or clear, and a result whose token no longer matches it
 * is thrown away. The open song comes from memory, and refreshRunningOrderSong() swaps just its
 * sections, which needs a built list and a known song index.
 */
#include "RunningOrder.h"

#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveKitLog.h>

#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Core/Error.h>
#include <Platform/Processes/ProcessPools.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace vesperon {

namespace {

// The first day of the year 1: the date a file counts with when its own
// cannot be read.
constexpr double kDistantPastSeconds = -62135769600.0;

// Cached songs are compared by this number with ==, which works because both sides come from the
// same milliseconds-to-seconds conversion.
double modifiedSeconds(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return kDistantPastSeconds;
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000.0 : kDistantPastSeconds;
}

// The run number keeps ids apart when a group comes back later in the same song: song 2, group g,
// third run gives "2-g-3".
QString sectionID(int songIndex, const QString& groupID, int number)
{
    return QString::number(songIndex) + QLatin1Char('-') + groupID + QLatin1Char('-') + QString::number(number);
}

// Appends (position, slide) to the song's last section when it shows the same
// group, else starts a new section.
void place(QList<BrowseSection>& sections, int songIndex, const QString& title, const QString& key, QSizeF size,
           const SlideGroupPtr& group, int position, const SlidePtr& slide, int& runs)
{
    // The song index is compared as well, so a song listed twice in a row does not merge into one
    // section.
    if (!sections.isEmpty() && sections.last().songIndex == songIndex && sections.last().group->uuid == group->uuid) {
        sections.last().entries.append({position, slide});
        return;
    }
    // The caller's counter must start at 0 for each song. Slides of groups A, A, B, A give run 1
    // with positions 0 and 1, run 2 with 2 and run 3 with 3; run 1 alone gets startsSong.
    ++runs;
    sections.append(
        {sectionID(songIndex, group->uuid, runs), songIndex, title, key, group, runs == 1, size, {{position, slide}}});
}

// The worker's part: parses every listed song that is not the open one and
// whose cached copy is older than its file. Reads no field of the controller.
RunningOrder::Cache parseSongs(const QStringList& paths, const QString& openPath, const RunningOrder::Cache& cache)
{
    RunningOrder::Cache fresh;
    for (const QString& path : paths) {
        if (path == openPath)
            continue;
        // Read before the parse: a file saved while it is being loaded is stored with the older
        // date, so the next comparison fails and it is parsed again.
        const double modified = modifiedSeconds(path);
        const auto cached = cache.constFind(path);
        if (cached != cache.cend() && cached->modified == modified)
            continue;
        try {
            // A song that throws Error gets no entry, and the loop goes on with the next path.
            fresh.insert(path, {modified, SongLoader::load(QUrl::fromLocalFile(path))});
        } catch (const Error& error) {
            qCDebug(lcLiveKit) << "RunningOrder: left out" << path << error.what();
        }
    }
    return fresh;
}

} // namespace

RunningOrder::RunningOrder(LiveController& live) : QObject(&live), m_live(live) {}

// Gives the form in which paths are compared and used as cache keys: absolute, with "." and ".."
// removed. Symbolic links are not resolved, so a link and its target count as two songs.
QString RunningOrder::standardizedPath(const QUrl& url)
{
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

QStringList RunningOrder::runningOrderKeys(const QList<Entry>& songs)
{
    QStringList keys;
    for (const Entry& entry : songs) {
        const QString path = standardizedPath(entry.url);
        // The control character keeps path, title and date from running into each other, and the
        // shortest exact number format keeps dates that differ by a millisecond distinct.
        keys << path + QChar(0x0001) + entry.title + QChar(0x0001) +
                    QString::number(modifiedSeconds(path), 'g', QLocale::FloatingPointShortest);
    }
    return keys;
}

// Empty when no item is open; syncRunningOrderPosition() tests for that before it compares paths.
QString RunningOrder::openPath() const
{
    const LibraryItemPtr item = m_live.openItem();
    return item ? standardizedPath(item->info.url) : QString();
}

void RunningOrder::setBrowseSections(const QList<BrowseSection>& sections)
{
    if (m_browseSections == sections)
        return;
    m_browseSections = sections;
    emit changed();
}

void RunningOrder::setBrowseSongIndex(std::optional<int> index)
{
    if (m_browseSongIndex == index)
        return;
    m_browseSongIndex = index;
    emit changed();
}

void RunningOrder::setShowsRunningOrder(bool shows)
{
    if (m_showsRunningOrder == shows)
        return;
    m_showsRunningOrder = shows;
    emit changed();
}

// MARK: loading

void RunningOrder::loadRunningOrder(const QList<Entry>& songs)
{
    if (songs.size() < 2) {
        // A parse still running belongs to the list being dropped: it must
        // not publish its sections over the cleared running order.
        ++m_browseLoad;
        m_browseSongList.clear();
        m_browseKey.clear();
        setBrowseSections({});
        setBrowseSongIndex(std::nullopt);
        return;
    }
    m_browseSongList = songs;
    const QStringList keys = runningOrderKeys(songs);
    // An empty section list is never taken as up to date, so a list whose songs all failed to load
    // is tried again. On a match only the position can have moved.
    if (keys == m_browseKey && !m_browseSections.isEmpty()) {
        syncRunningOrderPosition(songs);
        return;
    }
    const quint64 token = ++m_browseLoad;
    QStringList paths;
    QSet<QString> seen;
    for (const Entry& entry : songs) {
        const QString path = standardizedPath(entry.url);
        // A song may be listed several times but is parsed once.
        if (!seen.contains(path)) {
            seen.insert(path);
            paths << path;
        }
    }
    m_loading = true;
    m_loadingToken = token;
    const QString open = openPath();
    // The worker gets its own copy, so m_parsedSongs can change on the main thread while the parse
    // runs.
    const Cache cache = m_parsedSongs;
    whenFinished(this, QtConcurrent::run(&ProcessPools::background(), parseSongs, paths, open, cache),
                 [this, token, songs](const Cache& fresh) {
                     if (token != m_browseLoad)
                         return;
                     m_loading = false;
                     // Merged, not replaced: the worker returns nothing for songs whose cached
                     // copy was still current.
                     for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
                         m_parsedSongs.insert(it.key(), it.value());
                     // The keys are taken again because a file may have changed during the parse;
                     // the keys from the request would then describe older dates.
                     buildRunningOrder(songs, runningOrderKeys(songs));
                 });
}

// Unlike loading a list of fewer than two songs, this also turns showsRunningOrder off. The parsed
// songs stay cached, so loading the same list again parses just the files that changed.
void RunningOrder::clearRunningOrder()
{
    // Raised so that a parse still running is dropped when it completes.
    ++m_browseLoad;
    m_loading = false;
    m_browseSongList.clear();
    m_browseKey.clear();
    setBrowseSections({});
    setBrowseSongIndex(std::nullopt);
    setShowsRunningOrder(false);
}

void RunningOrder::syncRunningOrderPosition()
{
    if (!m_browseSongList.isEmpty())
        syncRunningOrderPosition(m_browseSongList);
    else
        setBrowseSongIndex(std::nullopt);
}

void RunningOrder::syncRunningOrderPosition(const QList<Entry>& songs)
{
    const QString open = openPath();
    std::optional<int> index;
    if (!open.isEmpty()) {
        for (qsizetype i = 0; i < songs.size(); ++i) {
            // The first match wins, so a song listed at 1 and 4 is reported at 1.
            if (standardizedPath(songs.at(i).url) == open) {
                index = int(i);
                break;
            }
        }
    }
    setBrowseSongIndex(index);
}

// MARK: building

SongPtr RunningOrder::runningOrderSong(const QUrl& url)
{
    const QString path = standardizedPath(url);
    // Without an open document the code falls through to the cache and the file, even for the open
    // path.
    if (path == openPath() && m_live.openDocument())
        return m_live.openDocument();
    const double modified = modifiedSeconds(path);
    const auto cached = m_parsedSongs.constFind(path);
    if (cached != m_parsedSongs.cend() && cached->modified == modified)
        return cached->song;
    // Reached when the worker's result does not cover the song, for instance because it was the
    // open one when the parse began or its file changed since. The load then runs on the calling
    // thread.
    try {
        SongPtr song = SongLoader::load(QUrl::fromLocalFile(path));
        m_parsedSongs.insert(path, {modified, song});
        return song;
    } catch (const Error& error) {
        qCDebug(lcLiveKit) << "RunningOrder: left out" << path << error.what();
        return nullptr;
    }
}

void RunningOrder::buildRunningOrder(const QList<Entry>& songs, const QStringList& keys)
{
    ++m_browseBuildsForTesting;
    QList<BrowseSection> sections;
    QSet<QString> listed;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const QString key = standardizedPath(songs.at(i).url);
        // Noted before the song is fetched, so the cleanup below goes by the list and not by which
        // songs could be read.
        listed.insert(key);
        const SongPtr song = runningOrderSong(songs.at(i).url);
        if (!song)
            continue;
        // Both restart for each song, and position runs on across groups: after a group of 3
        // slides the next group begins at 3. A group without slides adds no section here.
        int runs = 0;
        int position = 0;
        for (const SlideGroupPtr& group : std::as_const(song->groups)) {
            for (const SlidePtr& slide : std::as_const(group->slides))
                place(sections, int(i), songs.at(i).title, key, song->authoredSize, group, position++, slide, runs);
        }
    }
    // Drops songs that are no longer listed, so the cache does not grow with each playlist
    // visited.
    m_parsedSongs.removeIf([&listed](const Cache::iterator& it) { return !listed.contains(it.key()); });
    m_browseKey = keys;
    // Sections go out before the index, so changed() may fire twice, and a listener at the first
    // signal still reads the previous index.
    setBrowseSections(sections);
    syncRunningOrderPosition(songs);
}

// Rebuilds the open song's sections from the controller's current slides and leaves those of the
// other songs as they are. Parses nothing and does not touch the key or the load counter.
void RunningOrder::refreshRunningOrderSong()
{
    const SongPtr song = m_live.openDocument();
    if (!m_browseSongIndex || m_browseSections.isEmpty() || !song)
        return;
    const int s = *m_browseSongIndex;
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < m_browseSections.size(); ++i) {
        if (m_browseSections.at(i).songIndex == s) {
            insertAt = i;
            break;
        }
    }
    // A song without sections in the list has no place to put new ones.
    if (insertAt < 0)
        return;
    // Title and key are carried over from the old section, since the title comes from the playlist
    // entry and not from the song.
    const QString title = m_browseSections.at(insertAt).songTitle;
    const QString key = m_browseSections.at(insertAt).songKey;

    QList<BrowseSection> fresh;
    int runs = 0;
    const QList<DocumentSession::OpenSlide>& slides = m_live.openSlides();
    for (qsizetype p = 0; p < slides.size(); ++p)
        place(fresh, s, title, key, song->authoredSize, slides.at(p).group, int(p), slides.at(p).slide, runs);
    for (qsizetype g = 0; g < song->groups.size(); ++g) {
        const SlideGroupPtr& group = song->groups.at(g);
        if (!group->slides.isEmpty())
            continue;
        // The "-empty-" part keeps this id apart from the numbered runs of sectionID().
        const BrowseSection empty{QString::number(s) + QLatin1Char('-') + group->uuid + QStringLiteral("-empty-") +
                                      QString::number(g),
                                  s,
                                  title,
                                  key,
                                  group,
                                  fresh.isEmpty(),
                                  song->authoredSize,
                                  {}};
        // With groups A, B (empty) and C, fresh holds A and C, and B goes in at 1 between them.
        // The minimum keeps the index inside the list when there are fewer sections than groups.
        fresh.insert(std::min(g, fresh.size()), empty);
    }

    // Worked on as a copy, so that setBrowseSections() can compare it with the old list and stay
    // silent when nothing changed.
    QList<BrowseSection> sections = m_browseSections;
    sections.removeIf([s](const BrowseSection& section) { return section.songIndex == s; });
    // A song's sections lie together, so its first index still fits once they are gone: for songs
    // 0, 0, 1, 1, 2 and song 1 it is 2, just before song 2.
    insertAt = std::min(insertAt, sections.size());
    for (qsizetype k = 0; k < fresh.size(); ++k)
        sections.insert(insertAt + k, fresh.at(k));
    setBrowseSections(sections);
}

} // namespace vesperon

#include "moc_RunningOrder.cpp"
