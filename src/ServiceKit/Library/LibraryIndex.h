#pragma once

#include <SongKit/Model/LibraryItemInfo.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QThreadPool;

namespace vesperon {

// The song library's index: one record per song file of the songs folder,
// kept in "library-index-v2.json" so that a start with an unchanged folder
// reads no song at all. Also the folder listing and the scan that reuses the
// records of unchanged files and reads the rest in parallel. Pure functions
// over the file system; any thread, all of them block.
namespace LibraryIndex {

// Reads one song file into a record; none when the song cannot be loaded.
// Titles and categories are canonically composed.
std::optional<LibraryItemInfo> indexFile(const QUrl& url);

// The index file in the support folder (created when missing).
QString indexPath();

// The records as the index file holds them: compact, "/" escaped, absent
// optional keys left out.
QByteArray encode(const QList<LibraryItemInfo>& infos);
// The records of an index file; none when anything in it is not a record (a
// damaged index is discarded whole, so every file is read again). A large
// file is read in pieces on the global thread pool, split between records;
// `pieces` fixes their number (tests), 0 lets the size decide.
std::optional<QList<LibraryItemInfo>> decode(const QByteArray& bytes, int pieces = 0);

// No real library's index comes near this; a larger file is discarded unread.
inline constexpr qint64 maximumIndexBytes = 512LL * 1024 * 1024;

// The records by the path of their url, the first of two for one path;
// empty when the file is missing, too large or damaged.
QHash<QString, LibraryItemInfo> load(const QString& path);
// Replaces the file atomically; false when it could not be written (the old
// file then stays).
bool save(const QString& path, const QList<LibraryItemInfo>& infos);

// The song files directly in the folder (no subfolders, no hidden files), by
// file name in the file manager's order: digit runs as numbers, case ignored,
// stable for names that compare equal. Empty when the folder cannot be listed.
QList<QUrl> listSongFiles(const QString& folder);

using Indexer = std::function<std::optional<LibraryItemInfo>(const QUrl&)>;

// The records of the folder in listing order: the index's record where it is
// current for its file, else a fresh one from `indexer`; files that cannot be
// loaded are left out. Files are read on `pool`, each result placed by its
// position, so the order never depends on which read finished first. Blocks
// until every read is done; call it off the pool's threads.
QList<LibraryItemInfo> scan(const QString& folder, const QHash<QString, LibraryItemInfo>& index, QThreadPool& pool,
                            const Indexer& indexer = indexFile);

} // namespace LibraryIndex
} // namespace vesperon
