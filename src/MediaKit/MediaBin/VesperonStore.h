#pragma once

#include "MigrationResult.h"

#include <QStringList>
#include <QUrl>

namespace vesperon {

// Where the program keeps its files: the support folder (JSON stores and
// caches), the data root (songs and song backups, always on the internal disk)
// and the media root (the four shelves and the slide images; the data root
// unless the operator moved it). The only persistent state is the user-defaults
// key "quorelMediaRoot", read afresh on every call.
// Stateless; any thread. moveMedia() blocks and belongs on a background thread.
namespace VesperonStore {

QUrl support();
QUrl root();
QUrl mediaRoot();
// False when the settings could not store the choice; the media root is then unchanged.
bool setMediaRoot(const QUrl& folder);
bool usesExternalMedia();
bool mediaRootIsMissing();
QUrl songs();
QUrl backups();
QUrl slideImages();

// The shelf folder names in shelf order: "배경", "영상", "이미지", "음악".
const QStringList& shelfFolderNames();

// Creates the folders that should exist; false at the first that cannot be made.
bool ensureExists();

// Moves the shelves and the slide images into `target` and makes it the media
// root. The new media root is stored first: when the settings cannot keep it,
// nothing moves (the media would otherwise sit where the next start does not
// look) and the one failure says so. Across disks every entry is copied and
// checked before its original is removed, so a failure never loses a file. A
// target inside the current media root is refused.
MigrationResult moveMedia(const QUrl& target);

} // namespace VesperonStore
} // namespace vesperon
