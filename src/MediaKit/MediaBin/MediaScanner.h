#pragma once

#include "MediaItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vesperon {

// The folder walks behind the media library's rescans. Pure functions of their
// inputs: the caller takes a ScanContext on the main thread and the walks run
// on a worker thread without touching any store.
namespace MediaScanner {

struct ScanContext {
    QString mediaRoot;
    // Folders whose contents never count as media: songs, slide images, backups.
    QStringList excludedFolders;
    bool operator==(const ScanContext&) const = default;
};

// The media root and the excluded folders as they are now.
ScanContext currentContext();

// Every media file of the folders, each listed once (first folder wins), sorted
// by name as a file browser sorts (numbers by value). Folders at or below the
// media root are walked whole; other folders one level deep. Hidden entries,
// excluded folders and what cannot be read are left out silently.
QList<MediaItem> scanFolders(const QList<QUrl>& folders, const ScanContext& context);

// Up to `limit` folders below the media root, a folder before its contents,
// leaving out hidden and excluded folders and everything below them.
QList<QUrl> storeSubfolders(int limit, const ScanContext& context);

// Orders items by name the way a file browser does; stable.
void sortByName(QList<MediaItem>& items);

} // namespace MediaScanner
} // namespace vesperon
